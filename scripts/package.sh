#!/bin/sh
# Builds the Debian packages from an optimised build, into build/package/ or
# the folder given. The build has a folder of its own, configured for the
# prefix /usr that the packages install into (so the library goes to the
# multiarch folder, e.g. /usr/lib/x86_64-linux-gnu), and without tests or
# benchmarks. Check them with: lintian BUILD/*.deb
# Usage: package.sh [BUILD]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/package}

cmake --preset release -B "$build" -DCMAKE_INSTALL_PREFIX=/usr \
    -DQDX_BUILD_TESTS=OFF -DQDX_BUILD_BENCHMARKS=OFF
cmake --build "$build"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB)

for deb in "$build"/*.deb; do
    echo "$deb:"
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print "    " substr($6, 2) ($7 ? " " $7 " " $8 : "") }'
done
