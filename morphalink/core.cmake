# Client messages, the locale message library, option lookup, kernel file
# exchange and the file and machine report of the translation server.
# Target:
#   morphalink_core  static library the flow and the server link
add_library(morphalink_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/core/ClientMessages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/core/ConversionServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/core/FileMachineReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/core/KernelExchange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/core/MessageResources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/core/OptionLookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/core/OptionRows.cpp)
target_include_directories(morphalink_core PUBLIC ${CMAKE_CURRENT_LIST_DIR}/src/core)
# wexley brings GUserText from wexley2.dll (imported).
target_link_libraries(morphalink_core PUBLIC morphalink_idl wexley kqkernel kqinterop kqxlatorbase common_files
  ole32 oleaut32 advapi32)
