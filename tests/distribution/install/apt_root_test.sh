#!/bin/sh
# Installs the Debian packages with apt into a throw-away Debian root, made by
# mmdebstrap from this machine's Debian archive, and runs in_root.sh there:
# install, what the installation did, the programs and a consumer on the
# simulated board, purge, and nothing left behind. Needs root (for chroot).
# Usage: apt_root_test.sh DEBS LIBDIR CACHE PACKAGE...
#   DEBS   the folder holding the .deb files
#   CACHE  a folder kept between runs: the base root's tarball and apt's
#          downloads. Delete it to start from a fresh base.
set -eu
debs=$1 libdir=$2 cache=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "apt_root_test.sh: $*" >&2; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
    echo "apt_root_test.sh: skipped: a throw-away root needs root (chroot, mounts)"
    exit 77
fi
command -v mmdebstrap >/dev/null || fail "mmdebstrap is not installed (scripts/install-deps.sh installs it)"

# The base: Debian's essential packages, apt, and what the consumers need.
# Made once from the release and archive this machine uses.
# shellcheck disable=SC1091 # the machine's own
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$codename" ] || fail "no VERSION_CODENAME in /etc/os-release"
# What the consumers' builds and the Python example need; a base made with
# another list is made again.
includes=gcc,libc6-dev,pkgconf,cmake,ninja-build,python3
base=$cache/base-$codename-$(echo "$includes" | cksum | cut -d' ' -f1).tar
if [ ! -f "$base" ]; then
    # One "deb URI SUITE COMPONENTS" line for each of this release's suites in
    # apt's sources, one-line or deb822.
    sources=$(
        { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
            sed -e 's/\[[^]]*\]//' | awk -v c="$codename" '$1 == "deb" && index($3, c) == 1 { print }'
        for file in /etc/apt/sources.list.d/*.sources; do
            [ -f "$file" ] && cat "$file" && echo
        done | awk -v c="$codename" '
            function flush(  u, s, nu, ns, i, j, uris, suites) {
                if (types ~ /(^| )deb( |$)/ && enabled != "no") {
                    nu = split(uri, uris, " "); ns = split(suite, suites, " ")
                    for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++)
                        if (index(suites[j], c) == 1) print "deb " uris[i] " " suites[j] " " comps
                }
                types = uri = suite = comps = enabled = ""
            }
            /^[[:space:]]*$/ { flush(); next }
            /^Types:/ { sub(/^Types:[[:space:]]*/, ""); types = $0 }
            /^URIs:/ { sub(/^URIs:[[:space:]]*/, ""); uri = $0 }
            /^Suites:/ { sub(/^Suites:[[:space:]]*/, ""); suite = $0 }
            /^Components:/ { sub(/^Components:[[:space:]]*/, ""); comps = $0 }
            /^Enabled:/ { sub(/^Enabled:[[:space:]]*/, ""); enabled = $0 }
            END { flush() }')
    [ -n "$sources" ] || fail "apt's sources name no suite of $codename"
    echo "-- base root of $codename from:"
    echo "$sources" | sed 's/^/   /'
    mkdir -p "$cache"
    # Each source line is one argument.
    set -f
    old_ifs=$IFS IFS='
'
    # shellcheck disable=SC2086
    mmdebstrap --quiet --variant=apt --include="$includes" \
        "$codename" "$cache/partial-$codename.tar" $sources || fail "mmdebstrap failed"
    IFS=$old_ifs
    set +f
    mv "$cache/partial-$codename.tar" "$base"
fi

root=$(mktemp -d)
trap 'rm -rf --one-file-system "$root"' EXIT
tar -xf "$base" -C "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir "$root/tmp/debs" "$root/tmp/install"
cp "$debs"/*.deb "$root/tmp/debs/"
cp -r "$here/in_root.sh" "$here/run_installed.sh" "$here/consumer" "$root/tmp/install/"
mkdir -p "$cache/archives/partial"

# A mount namespace of its own: /proc and the download cache are mounted for
# the root alone, and go away with it.
# shellcheck disable=SC2016 # expanded by the inner shell
unshare --mount --fork -- sh -euc '
    root=$1 archives=$2
    shift 2
    mount -t proc proc "$root/proc"
    mount --bind "$archives" "$root/var/cache/apt/archives"
    exec env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 \
        chroot "$root" /tmp/install/in_root.sh /tmp/debs "$@"
' sh "$root" "$cache/archives" "$libdir" "$@"
