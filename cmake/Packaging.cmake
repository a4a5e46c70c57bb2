# Debian packages, one per install component:
#   libqdx5100-io1      the library and, beside it, the board's port driver
#   libqdx5100-io-dev   the header, the CMake package and the pkg-config file
#   qdx5100-io-tools    qdx5100-io, its man page and its systemd units
#   qdx5100-io-utility  the desktop utility and its man page
#   qdx5100-sim         the simulated board's driver, qdx5100-sim and its man page
#   python3-qdx5100     the Python package qdx5100
# scripts/package.sh builds them. Included last, once every target exists.
# cmake/debian/ holds what makes them Debian packages: the copyright file,
# the changelog, maintainer scripts and lintian overrides, put in place by
# cmake/debian/stage.cmake.

set(QDX_PACKAGE_MAINTAINER "QDX5100_IO maintainers <maintainers@users.noreply.c-seed-460d9f93.example>"
    CACHE STRING "Maintainer field of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qdx5100-io)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QDX_PACKAGE_MAINTAINER})
# Each package's description below starts with a summary line of its own.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL library development tools simulator python)
if(TARGET QDX5100_IO_Utility)
    list(APPEND CPACK_COMPONENTS_ALL utility)
endif()

set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SOURCE qdx5100-io)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/stage.cmake)
set(CPACK_QDX_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/cmake/debian)

# Every package carries the changelog, whose latest entry must be this
# version: a new version without its entry stops here, not in a user's hands.
file(STRINGS ${CPACK_QDX_DEBIAN_DIR}/changelog qdx_changelog_top LIMIT_COUNT 1)
set(qdx_debian_version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
if(NOT qdx_changelog_top MATCHES "^${CPACK_DEBIAN_PACKAGE_SOURCE} \\(${qdx_debian_version}\\) ")
    message(FATAL_ERROR "cmake/debian/changelog starts with '${qdx_changelog_top}', "
        "not an entry for ${CPACK_DEBIAN_PACKAGE_SOURCE} ${qdx_debian_version}")
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# System libraries (C++ runtime, Qt) come from dpkg-shlibdeps. Our own library
# is found in the build tree but belongs to no installed package, so the
# dependencies on it are written out below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})

set(library_package libqdx5100-io${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${library_package})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
# Its postinst creates the technicians' group with addgroup.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS adduser)
# A shlibs file, so that other packages built against the library depend on
# it. (CPack warns that the drivers have no SONAME version: they are loaded by
# file name, never linked.)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION
"on-board I/O library of the QDX5100 in-vehicle computer
QDX5100_IO reads and switches the board's inputs and outputs, watchdog,
power and wake-up settings through a flat C interface. The board's port
driver libinpoutx64.so is installed beside the library, so programs reach
the real I/O ports; they need the capability CAP_SYS_RAWIO to do so.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libqdx5100-io-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "${library_package} (= ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
"development files of the QDX5100 on-board I/O library
The header QDX5100_IO.h, a CMake package (find_package(QDX5100_IO) gives
the target QDX5100_IO::QDX5100_IO) and a pkg-config file (QDX5100_IO).")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME qdx5100-io-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
# Its postinst gives qdx5100-io the capability for the ports with setcap, and
# to the group qdx5100 alone (addgroup, where that group has gone).
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS
    "${library_package} (>= ${PROJECT_VERSION}), libcap2-bin, adduser")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
"command-line tool for the on-board I/O of the QDX5100 board
qdx5100-io gives every function of the board from a shell, a script or a
service, among them a watchdog keep-alive. Only members of the group
qdx5100 may run it; it holds the capability CAP_SYS_RAWIO for the board's
ports, and drops it once it has bound the port driver. Its systemd units
are installed but neither enabled nor started: 'systemctl enable --now
UNIT' does that.")

set(CPACK_DEBIAN_UTILITY_PACKAGE_NAME qdx5100-io-utility)
set(CPACK_DEBIAN_UTILITY_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_UTILITY_PACKAGE_DEPENDS "${library_package} (>= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_UTILITY_DESCRIPTION
"dialog program to test the on-board I/O of the QDX5100 board
QDX5100_IO_Utility shows one window with a panel per hardware function:
set, read and get each of them with a click.")

set(CPACK_DEBIAN_SIMULATOR_PACKAGE_NAME qdx5100-sim)
set(CPACK_DEBIAN_SIMULATOR_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_SIMULATOR_PACKAGE_DEPENDS "${library_package} (>= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_SIMULATOR_DESCRIPTION
"simulated QDX5100 board for the on-board I/O library
A port driver that keeps a simulated board in a file, and the control tool
qdx5100-sim that shows the board and sets its inputs. 'qdx5100-sim run
PROGRAM' runs a program on the simulated board instead of the real one.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-qdx5100)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
# Pure Python over the library through ctypes: Debian's python3 alone. Its
# postinst byte-compiles the modules with py3compile, its prerm removes them.
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3:any, ${library_package} (>= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION
"Python package for the on-board I/O of the QDX5100 board
The package qdx5100 gives the board's inputs, outputs, watchdog, power
and wake-up settings in Python's terms: a Board context manager, levels
as bool, delays as timedelta, errors as exceptions that carry the port
driver's cause, and watch() iterators of input changes for plain and
asyncio code. 'python3 -m qdx5100' prints the board's status.")

include(CPack)
