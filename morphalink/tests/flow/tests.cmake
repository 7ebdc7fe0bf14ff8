# Tests of the conversion flow and of Step3D's options. In-process: the
# client is a recording IJTransMessage of the test's own and the kernel and
# translator libraries are the stand-ins, so their journals can be read.
qz_add_test(morphalink_flow_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FlowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StepOptionsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClassOptionsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OptionDumpTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClassFlowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IgesFiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DumpFiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FlowTestSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StepSamples.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StepShapes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../core/RecordingSink.cpp
  LIBS morphalink_flow kqstep_p21 kqiges_core kqstep_test_files
  DEPENDS Quillbank)
target_include_directories(morphalink_flow_test PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/../core)

# Through the running server: the client of the module's tests. Holds the
# server lock, since a test that waits for the server to end shares it, and
# the per-user state lock: the option dumps' flag and c:\temp are the
# prefix's own.
if(TARGET morphalink_test_client)
  qz_add_test(morphalink_server_flow_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/ServerFlowTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/ServerClassesTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/ServerDumpTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/ForeignFilesTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/ServerTexts.cpp
      ${CMAKE_CURRENT_LIST_DIR}/DumpFiles.cpp
      ${CMAKE_CURRENT_LIST_DIR}/IgesFiles.cpp
      ${CMAKE_CURRENT_LIST_DIR}/StepSamples.cpp
      ${CMAKE_CURRENT_LIST_DIR}/StepShapes.cpp
    LIBS morphalink_test_client kqstep_p21 kqstep_test_files wexley2
    DEPENDS Morphalink Quillbank kqstep kqiges kqcatiav4 kqproe
    RESOURCE_LOCK morphalink_server ${QZ_PER_USER_STATE_LOCK})
  target_include_directories(morphalink_server_flow_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endif()

# Paths that name devices and pipes through every class of the server; waits
# for the server to end, so holds the server lock (and the per-user state
# lock, as the server reads the option dumps' flag).
if(TARGET morphalink_test_client)
  qz_add_test(morphalink_server_devices_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/ServerDevicesTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/ServerTexts.cpp
      ${CMAKE_CURRENT_LIST_DIR}/IgesFiles.cpp
      ${CMAKE_CURRENT_LIST_DIR}/StepSamples.cpp
      ${CMAKE_CURRENT_LIST_DIR}/StepShapes.cpp
    LIBS morphalink_test_client kqstep_p21 wexley2
    DEPENDS Morphalink Quillbank kqstep kqiges kqcatiav4 kqproe
    RESOURCE_LOCK morphalink_server ${QZ_PER_USER_STATE_LOCK})
  target_include_directories(morphalink_server_devices_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endif()

# The demo's client and the benchmark (run by hand: scripts/bench).
if(TARGET morphalink_client)
  add_executable(step_demo_client ${CMAKE_CURRENT_LIST_DIR}/StepDemoClient.cpp ${CMAKE_CURRENT_LIST_DIR}/StepSamples.cpp)
  qz_test_binary(step_demo_client)
  target_link_options(step_demo_client PRIVATE -municode)
  target_include_directories(step_demo_client PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(step_demo_client PRIVATE morphalink_client common_files testkit_text)
  add_dependencies(step_demo_client Morphalink Quillbank kqstep)
endif()
if(TARGET morphalink_test_client)
  add_executable(morphalink_step_import_bench ${CMAKE_CURRENT_LIST_DIR}/StepImportBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StepSamples.cpp)
  qz_test_binary(morphalink_step_import_bench)
  target_link_options(morphalink_step_import_bench PRIVATE -municode)
  target_include_directories(morphalink_step_import_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(morphalink_step_import_bench PRIVATE morphalink_flow morphalink_test_client psapi)
  add_dependencies(morphalink_step_import_bench Morphalink Quillbank)
endif()
if(TARGET morphalink_test_client)
  add_executable(morphalink_iges_import_bench ${CMAKE_CURRENT_LIST_DIR}/IgesImportBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IgesFiles.cpp)
  qz_test_binary(morphalink_iges_import_bench)
  target_link_options(morphalink_iges_import_bench PRIVATE -municode)
  target_include_directories(morphalink_iges_import_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(morphalink_iges_import_bench PRIVATE morphalink_flow morphalink_test_client)
  add_dependencies(morphalink_iges_import_bench Morphalink Quillbank)
endif()
