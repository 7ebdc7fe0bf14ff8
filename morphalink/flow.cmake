# Conversion flow of the translator classes and the classes' options.
# Target:
#   morphalink_flow  static library the server links (implements the
#                    conversion seam of the module)
add_library(morphalink_flow STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/flow/ConversionFlow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/flow/FlowProfiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/flow/PendingDump.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/flow/StepOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/flow/StepSession.cpp)
target_include_directories(morphalink_flow PUBLIC ${CMAKE_CURRENT_LIST_DIR}/src/flow ${CMAKE_CURRENT_LIST_DIR}/src/module)
target_link_libraries(morphalink_flow PUBLIC morphalink_core kqstep kqkernel kqxlatorbase wexley wexley2)
# The module calls the flow, the flow takes the module's message library.
if(TARGET morphalink_module)
  target_link_libraries(morphalink_flow PUBLIC morphalink_module)
endif()

if(QZ_BUILD_TESTS)
  include(${CMAKE_CURRENT_LIST_DIR}/tests/flow/tests.cmake)
endif()
