#!/bin/sh
# Compares a list of installed files (paths below the prefix, one a line, on
# standard input) with what contents.txt gives the named packages: every file
# must be expected, every expected file there.
# Usage: check_contents.sh LIBDIR PACKAGE... < LIST
set -euf # the patterns are matched, never expanded to file names
libdir=$1
shift
packages=" $* "

patterns=$(sed -e '/^#/d' -e "s|@LIBDIR@|$libdir|" "$(dirname "$0")/contents.txt" |
    while read -r package pattern; do
        case $packages in *" $package "*) echo "$pattern" ;; esac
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
