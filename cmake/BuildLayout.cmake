# The build tree holds the installed programs and the library as an
# installation does, in bin/ and LIBDIR/, so that a program's RUNPATH
# ($ORIGIN/../LIBDIR) is the same in the build tree as installed. One that
# CMake rewrote at install would carry a trailing ':' in the build tree: an
# empty entry, by which the loader searches the current directory.
#
# The drivers keep folders of their own (drivers/sim/, drivers/hw/): nothing
# sits beside the library in the build tree, so a program there loads a
# driver only when LD_LIBRARY_PATH names its folder. Included once every
# target exists; Windows finds DLLs differently and keeps CMake's layout.
if(WIN32)
    return()
endif()

set_target_properties(QDX5100_IO PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})
foreach(program qdx5100-io QDX5100_IO_Utility)
    if(TARGET ${program})
        set_target_properties(${program} PROPERTIES
            RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_BINDIR}
            BUILD_WITH_INSTALL_RPATH ON)
    endif()
endforeach()
