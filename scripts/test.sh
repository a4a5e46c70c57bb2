#!/bin/sh
# Sets everything up on a fresh Debian machine, builds, and runs every test:
# a debug build, the same under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the Windows DLLs cross-built with MinGW-w64 and tested under Wine.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh all

for preset in default asan; do
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    ctest --preset "$preset" --parallel "$(nproc)"
done

./scripts/test-windows.sh
