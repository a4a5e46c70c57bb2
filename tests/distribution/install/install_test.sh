#!/bin/sh
# Installs the build into a temporary prefix, checks that every file went to
# its place and nothing else was installed, and runs what it holds on the
# simulated board.
# Usage: install_test.sh BUILD LIBDIR PACKAGE...
#   PACKAGE...  the packages whose files the build installs (contents.txt)
# Environment: as run_installed.sh.
set -eu
build=$1 libdir=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
: "${CMAKE:=cmake}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

unset DESTDIR
"$CMAKE" --install "$build" --prefix "$prefix" >"$work/install.log"
(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort) | "$here/check_contents.sh" install "$libdir" "$@"

# The board's own driver must never run here.
rm "$prefix/$libdir/libinpoutx64.so"
mkdir "$work/run"
"$here/run_installed.sh" "$prefix" "$libdir" "$work/run"
