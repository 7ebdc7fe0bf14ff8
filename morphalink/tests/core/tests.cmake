# Tests of the server's core services, in-process: the client is a recording
# IJTransMessage of the test's own; the kernel and translator libraries are
# the stand-ins.
qz_add_test(morphalink_core_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ClientMessagesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConversionServicesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileMachineReportTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KernelExchangeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OptionLookupTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OptionFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RecordingSink.cpp
  LIBS morphalink_core)
