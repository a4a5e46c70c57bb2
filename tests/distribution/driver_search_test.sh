#!/bin/sh
# Where the library looks for its driver on Linux: LD_LIBRARY_PATH, its own
# folder and the system folders, never the current directory, from which
# anyone who can drop a file there could have their code loaded with the
# program's port access.
#
# A good driver sits only in the current directory; the library of the build
# tree and an installed copy of it, each used through qdx5100-io, must both
# say it is not found.
#
# Every program and library the build tree installs has a RUNPATH of
# absolute or $ORIGIN-based folders only, without an empty entry.
#
# Usage: driver_search_test.sh BUILD LIBDIR PROGRAM LIBRARY DRIVER [FILE...]
#   BUILD    the build tree, installed into a temporary prefix
#   LIBDIR   the library folder below the prefix: lib, lib/x86_64-linux-gnu, ...
#   PROGRAM  the build tree's qdx5100-io
#   LIBRARY  the build tree's libQDX5100_IO.so
#   DRIVER   a working driver file (the recording driver)
#   FILE     the build tree's other programs and drivers
# Environment: CMAKE.
set -eu
build=$1 libdir=$2 program=$3 library=$4 driver=$5
shift 5
: "${CMAKE:=cmake}"

fail() { echo "driver_search_test.sh: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset LD_LIBRARY_PATH LD_PRELOAD
mkdir "$work/cwd"
cp "$driver" "$work/cwd/libinpoutx64.so"
cd "$work/cwd"

# An empty entry (a leading or trailing ':', or '::') stands for the current
# directory, and a relative one is taken from it.
check_runpath() {
    [ -f "$1" ] || fail "no file $1"
    for tag in RUNPATH RPATH; do
        readelf -d "$1" | grep -q "($tag)" || continue
        path=$(readelf -d "$1" | sed -n "s/.*($tag).*\\[\\(.*\\)\\]\$/\\1/p")
        case ":$path:" in
        *::*) fail "$1 has $tag '$path': its empty entry searches the current directory" ;;
        esac
        old_ifs=$IFS IFS=:
        for entry in $path; do
            case $entry in
            /* | '$ORIGIN' | '$ORIGIN/'*) ;;
            *) fail "$1 has $tag '$path': '$entry' is relative to the current directory" ;;
            esac
        done
        IFS=$old_ifs
    done
}

# $1 run with the current directory holding the only driver.
refuses_driver_here() {
    status=0
    "$1" gpi get 1 >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] && grep -q 'libinpoutx64.so not found' "$work/err" ||
        fail "$1 with a driver only in the current directory: exit $status, $(cat "$work/out" "$work/err")"
}

echo "-- the file is a working driver, found when asked for by path"
[ "$(LD_LIBRARY_PATH="$work/cwd" "$program" gpi get 1)" = low ] ||
    fail "the driver in $work/cwd does not work; the test proves nothing"

echo "-- build tree"
for file in "$library" "$program" "$@"; do
    check_runpath "$file"
done
refuses_driver_here "$program"

echo "-- installed"
"$CMAKE" --install "$build" --prefix "$work/prefix" --component library >/dev/null
"$CMAKE" --install "$build" --prefix "$work/prefix" --component tools >/dev/null
# The board's own driver must never run here.
rm "$work/prefix/$libdir/libinpoutx64.so"
check_runpath "$work/prefix/$libdir/libQDX5100_IO.so.1"
check_runpath "$work/prefix/bin/qdx5100-io"
refuses_driver_here "$work/prefix/bin/qdx5100-io"
