# The Windows utility as a portable ZIP, QDX5100_IO_Utility-<version>-win64.zip:
# the program and QDX5100_IO.dll side by side, the README and the licence, and
# the simulated board's inpoutx64.dll in a folder of its own with a note on
# its use. Never beside the program, where Windows would load it before the
# board's real driver. Built by CPack (cpack in the mingw64 build folder).

set(qdx_zip_component windows_zip)
install(TARGETS QDX5100_IO_Utility RUNTIME DESTINATION . COMPONENT ${qdx_zip_component})
install(FILES $<TARGET_FILE:QDX5100_IO> DESTINATION . COMPONENT ${qdx_zip_component})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . COMPONENT ${qdx_zip_component})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT ${qdx_zip_component} OPTIONAL)
install(FILES $<TARGET_FILE:qdx5100_sim_driver> DESTINATION simulated-board COMPONENT ${qdx_zip_component})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/windows/simulated-board-README.txt
    DESTINATION simulated-board RENAME README.txt COMPONENT ${qdx_zip_component})

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME QDX5100_IO_Utility)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME QDX5100_IO_Utility-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
# Only the ZIP's own component: the library's development files stay out.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};${qdx_zip_component};/")
include(CPack)
