# Installs the utility as a desktop program: the program, its menu entry and
# its icon in the hicolor theme. The Windows program is shipped as a portable
# ZIP instead (cmake/WindowsZip.cmake).
if(WIN32)
    return()
endif()
set_target_properties(QDX5100_IO_Utility PROPERTIES
    INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
install(TARGETS QDX5100_IO_Utility RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT utility)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/QDX5100_IO_Utility.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT utility)

set(qdx_utility_icons ${CMAKE_CURRENT_LIST_DIR}/resources/icons)
foreach(size 16 24 32 48 256)
    install(FILES ${qdx_utility_icons}/qdx5100_io_utility_${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME qdx5100_io_utility.png COMPONENT utility)
endforeach()
install(FILES ${qdx_utility_icons}/qdx5100_io_utility.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT utility)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/QDX5100_IO_Utility.1
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT utility)
