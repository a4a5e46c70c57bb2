# Cross build for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64).
#
# The POSIX threads variant of the compiler: its libstdc++ has std::mutex and
# std::thread, which the test drivers and GoogleTest use. Everything from the
# compiler's runtime (libgcc, libstdc++, winpthread) is linked in statically,
# so the DLLs and programs need nothing but the system DLLs of Windows.
#
# Programs built here run under Wine (see wine-run.sh), which makes try_run(),
# gtest_discover_tests() and CTest work as on a native build.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QDX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QDX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QDX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QDX_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QDX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wine-prefix)
endif()
