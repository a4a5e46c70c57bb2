#!/bin/sh
# Compares a list of installed files (paths below the prefix, one a line, on
# standard input) with what contents.txt gives the named packages: every file
# must be expected, every expected file there.
# Usage: check_contents.sh install|deb LIBDIR PACKAGE... < LIST
#   install  a 'cmake --install' of the packages' components
#   deb      the files of one Debian package: below /usr, or /absolute
set -euf # the patterns are matched, never expanded to file names
mode=$1 libdir=$2
shift 2
case $mode in
install) unitdir=lib/systemd/system udevdir=lib/udev/rules.d mangz= ;;
deb) unitdir=/lib/systemd/system udevdir=/lib/udev/rules.d mangz=.gz ;;
*) echo "check_contents.sh: mode install or deb, not '$mode'" >&2; exit 2 ;;
esac

patterns=$(for package in "$@"; do
    sed -e '/^#/d' -e '/^$/d' "$(dirname "$0")/contents.txt" |
        while read -r owner pattern only; do
            [ "$owner" = "$package" ] || [ "$owner" = "*" ] || continue
            [ "$only" != deb ] || [ "$mode" = deb ] || continue
            echo "$pattern" | sed -e "s|@LIBDIR@|$libdir|" -e "s|@UNITDIR@|$unitdir|" \
                -e "s|@UDEVDIR@|$udevdir|" -e "s|@MANGZ@|$mangz|" -e "s|@PACKAGE@|$package|"
        done
done)
files=$(cat)

status=0
for file in $files; do
    found=
    for pattern in $patterns; do
        # shellcheck disable=SC2254 # a pattern on purpose
        case $file in $pattern) found=1 ;; esac
    done
    [ -n "$found" ] || { echo "not expected in $*: $file" >&2; status=1; }
done
for pattern in $patterns; do
    found=
    for file in $files; do
        # shellcheck disable=SC2254
        case $file in $pattern) found=1 ;; esac
    done
    [ -n "$found" ] || { echo "missing from $*: $pattern" >&2; status=1; }
done
exit $status
