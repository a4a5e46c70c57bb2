#!/bin/sh
# Checks the Debian packages that scripts/package.sh built: each one's files,
# version and dependencies, and that lintian, Debian's package checker, finds
# no error and no warning in any of them (overrides, each with its reason, are
# in cmake/debian/).
# Usage: packages_test.sh DEBS LIBDIR VERSION PACKAGE...
#   DEBS        the folder holding the .deb files
#   LIBDIR      the packages' library folder below /usr, e.g. lib/x86_64-linux-gnu
#   VERSION     the project's version, e.g. 1.9
#   PACKAGE...  the packages the build makes, the library's first
set -eu
debs=$1 libdir=$2 version=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "packages_test.sh: $*" >&2; exit 1; }

# The Depends field of $package has the dependency (with any version).
requires() {
    case ", $depends," in
    *", $1,"* | *", $1 ("*) ;;
    *) fail "$package depends on '$depends', lacks $1" ;;
    esac
}

library=$1 packages=$*
set -- "$debs"/*.deb
[ $# -eq "$(echo "$packages" | wc -w)" ] || fail "expected $packages, got: $*"
for package in $packages; do
    deb=$(ls "$debs/${package}_"*.deb) || fail "no package $package"
    echo "-- $package"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "$package has version $(dpkg-deb -f "$deb" Version)"
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed -e 's|^\./usr/||' -e 's|^\./|/|' |
        "$here/check_contents.sh" deb "$libdir" "$package"

    # The licence: the MIT licence (Expat in Debian's terms) for every file.
    licences=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/doc/$package/copyright" |
        sed -n 's/^License: *//p' | sort -u)
    [ "$licences" = Expat ] || fail "$package's copyright names the licences '$licences', not Expat alone"

    depends=$(dpkg-deb -f "$deb" Depends)
    case $package in
    "$library") requires libc6 && requires adduser ;;
    *-dev) requires "$library (= $version-1)" ;;
    *-utility) requires "$library (>= $version)" && requires libqt6widgets6 ;;
    *-tools) requires "$library (>= $version)" && requires libcap2-bin && requires adduser ;;
    python3-*) requires "$library (>= $version)" && requires python3:any ;;
    *) requires "$library (>= $version)" ;;
    esac
done

echo "-- lintian"
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps.sh installs it)"
# Errors and warnings fail the test.
status=0
report=$(lintian --no-cfg --fail-on error,warning "$debs"/*.deb 2>&1) || status=$?
echo "$report" | grep -v 'running with root privileges' || true
[ "$status" -eq 0 ] || fail "lintian found errors or warnings (status $status)"
