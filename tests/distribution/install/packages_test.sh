#!/bin/sh
# Builds the Debian packages of the build, checks each one's files and
# dependencies, unpacks them all into a temporary root (dpkg -x: nothing is
# installed on this machine) and runs what they hold on the simulated board.
# Usage: packages_test.sh BUILD LIBDIR VERSION PACKAGE...
#   VERSION     the project's version, e.g. 1.9
#   PACKAGE...  the packages the build makes, the library's first
# Environment: CPACK, and as run_installed.sh.
set -eu
build=$1 libdir=$2 version=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
: "${CPACK:=cpack}"

fail() { echo "packages_test.sh: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$CPACK" --config "$build/CPackConfig.cmake" -G DEB -B "$work/debs" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack failed"; }

# The Depends field of $package has the dependency (with any version).
requires() {
    case ", $depends," in
    *", $1,"* | *", $1 ("*) ;;
    *) fail "$package depends on '$depends', lacks $1" ;;
    esac
}

library=$1 packages=$*
set -- "$work/debs"/*.deb
[ $# -eq "$(echo "$packages" | wc -w)" ] || fail "expected $packages, got: $*"
for package in $packages; do
    deb=$(ls "$work/debs/${package}_"*.deb) || fail "no package $package"
    echo "-- $package"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "$package has version $(dpkg-deb -f "$deb" Version)"
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' |
        "$here/check_contents.sh" "$libdir" "$package"

    depends=$(dpkg-deb -f "$deb" Depends)
    case $package in
    "$library") requires libc6 ;;
    *-dev) requires "$library (= $version-1)" ;;
    *-utility) requires "$library (>= $version)" && requires libqt6widgets6 ;;
    *) requires "$library (>= $version)" ;;
    esac
    dpkg -x "$deb" "$work/root"
done

# The board's own driver must never run here.
rm "$work/root/usr/$libdir/libinpoutx64.so"
mkdir "$work/run"
"$here/run_installed.sh" "$work/root/usr" "$libdir" "$work/run"
