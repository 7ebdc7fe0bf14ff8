# Server module, classes and registration of the translation server.
# Targets:
#   morphalink_module  everything of the server but the entry point
#   Morphalink         the local server

# Registrar scripts: the application identity and one per class.
configure_file(${CMAKE_CURRENT_LIST_DIR}/res/Morphalink.rgs.in ${MORPHALINK_GEN_DIR}/Morphalink.rgs @ONLY)
foreach(CLASS Catia3D Iges3D ProE3D Step3D)
  set(CLASS_CLSID ${MORPHALINK_CLSID_${CLASS}})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/res/Class.rgs.in ${MORPHALINK_GEN_DIR}/${CLASS}.rgs @ONLY)
endforeach()

add_library(morphalink_module STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/module/CommandLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/module/CommandLineScan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/module/ExeModule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/module/PureCall.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/module/TranslatorClasses.cpp)
target_include_directories(morphalink_module PUBLIC ${CMAKE_CURRENT_LIST_DIR}/src/module)
target_link_libraries(morphalink_module PUBLIC morphalink_flow morphalink_core morphalink_idl classlib wexley user32)

# The local server.
add_executable(Morphalink WIN32
  ${CMAKE_CURRENT_LIST_DIR}/src/module/WinMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/res/Morphalink.rc)
target_link_options(Morphalink PRIVATE -municode)
target_link_libraries(Morphalink PRIVATE morphalink_module)
target_include_directories(Morphalink PRIVATE ${CMAKE_CURRENT_LIST_DIR}/res)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/res/Morphalink.rc PROPERTIES OBJECT_DEPENDS
  "${MORPHALINK_GEN_DIR}/Morphalink.tlb;${MORPHALINK_GEN_DIR}/Morphalink.rgs;${MORPHALINK_GEN_DIR}/Catia3D.rgs;${MORPHALINK_GEN_DIR}/Iges3D.rgs;${MORPHALINK_GEN_DIR}/ProE3D.rgs;${MORPHALINK_GEN_DIR}/Step3D.rgs;${CMAKE_CURRENT_LIST_DIR}/res/Morphalink.exe.manifest")
add_dependencies(Morphalink Quillbank)
