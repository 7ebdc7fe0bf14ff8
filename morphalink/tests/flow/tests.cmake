# Tests of the conversion flow and of Step3D's options. In-process: the
# client is a recording IJTransMessage of the test's own and the kernel and
# translator libraries are the stand-ins, so their journals can be read.
qz_add_test(morphalink_flow_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FlowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StepOptionsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FlowTestSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StepSamples.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../core/RecordingSink.cpp
  LIBS morphalink_flow kqstep_p21
  DEPENDS Quillbank)
target_include_directories(morphalink_flow_test PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/../core)

# Through the running server: the client of the module's tests. Holds the
# server lock, since a test that waits for the server to end shares it.
if(TARGET morphalink_test_client)
  qz_add_test(morphalink_server_flow_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/ServerFlowTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/StepSamples.cpp
    LIBS morphalink_test_client kqstep_p21 wexley2
    DEPENDS Morphalink Quillbank kqstep
    RESOURCE_LOCK morphalink_server)
  target_include_directories(morphalink_server_flow_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endif()
