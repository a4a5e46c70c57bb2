#!/bin/sh
# Installs everything the project needs to build, run and test on Debian 12.
# Run as root (or through sudo). Safe to run again. (The real-kernel test
# fetches Debian's kernel package itself, with apt-get download.)
set -eu

SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends \
    build-essential cmake ninja-build pkg-config file dpkg-dev binutils \
    libcap-dev systemd \
    libgtest-dev libgmock-dev libbenchmark-dev \
    qt6-base-dev qt6-svg-dev libqt6svg6 libgl-dev \
    xvfb xauth x11-utils imagemagick hyperfine \
    prometheus-node-exporter faketime \
    g++-mingw-w64-x86-64 wine wine64 \
    qemu-system-x86 busybox-static libcap2-bin \
    lintian mmdebstrap
