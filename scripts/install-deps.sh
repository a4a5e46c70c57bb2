#!/bin/sh
# Installs the Debian 12 packages the project needs. Run as root (or through
# sudo). Safe to run again: apt-get runs only when a package is missing.
# Usage: install-deps.sh [run|all]
#   run  building and running the library, the utility, qdx5100-io and the
#        simulated board (scripts/run.sh)
#   all  that, and what the tests, the benchmarks, the API reference, the
#        Windows cross build, the real-kernel test and the packages need
#        (scripts/test.sh; the default). The real-kernel test fetches
#        Debian's kernel package itself, with apt-get download.
set -eu

run_packages="build-essential cmake ninja-build pkg-config libcap-dev
    qt6-base-dev qt6-svg-dev libqt6svg6 libgl-dev"
test_packages="file dpkg-dev binutils systemd doxygen
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth x11-utils imagemagick hyperfine
    prometheus-node-exporter
    g++-mingw-w64-x86-64 wine wine64 fonts-wine
    qemu-system-x86 busybox-static libcap2-bin
    lintian mmdebstrap faketime
    python3 python3-pytest mypy"

case ${1:-all} in
run) wanted=$run_packages ;;
all) wanted="$run_packages $test_packages" ;;
*) echo "Usage: $0 [run|all]" >&2; exit 2 ;;
esac

missing=
for package in $wanted; do
    status=$(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = installed ] || missing="$missing $package"
done
[ -n "$missing" ] || exit 0

SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
echo "install-deps.sh: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086 # a list of names
$SUDO apt-get install -y -q --no-install-recommends $missing
