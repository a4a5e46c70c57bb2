#!/bin/sh
# The library-only build (preset 'library') needs nothing but a C++ compiler,
# CMake and Ninja: configured with every optional package CMake could look
# for made unfindable, built, and installed component by component.
# Usage: library_only_test.sh SOURCE LIBDIR
# Environment: CMAKE.
set -eu
source=$1 libdir=$2
: "${CMAKE:=cmake}"

fail() { echo "library_only_test.sh: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$source"
"$CMAKE" --preset library -B "$work/build" \
    -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure failed"; }
"$CMAKE" --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "build failed"; }
for component in library development; do
    "$CMAKE" --install "$work/build" --prefix "$work/prefix" --component "$component" \
        >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install of $component failed"; }
done
for file in "$libdir/libQDX5100_IO.so.1" "$libdir/libinpoutx64.so" include/QDX5100_IO.h \
    "$libdir/pkgconfig/QDX5100_IO.pc" "$libdir/cmake/QDX5100_IO/QDX5100_IOConfig.cmake"; do
    [ -e "$work/prefix/$file" ] || fail "the install lacks $file"
done
echo "library_only_test.sh: built and installed with a compiler, CMake and Ninja alone"
