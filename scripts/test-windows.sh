#!/bin/sh
# Cross-builds the library, the recording test driver, the utility and the
# tests for 64-bit Windows with MinGW-w64, and runs the tests under Wine: the
# Windows loader finds QDX5100_IO.dll and inpoutx64.dll by bare name in each
# test program's folder. The utility's tester drives QDX5100_IO_Utility.exe
# headless, in a prefix of its own with Wine's null graphics driver. Needs
# what scripts/install-deps.sh installs.
set -eu
cd "$(dirname "$0")/.."

for tool in x86_64-w64-mingw32-g++-posix wine wineserver; do
    if ! command -v "$tool" >/dev/null; then
        echo "$0: $tool is missing; run scripts/install-deps.sh" >&2
        exit 1
    fi
done

cmake --preset mingw64
cmake --build --preset mingw64

# Create the Wine prefix once, before the tests: Wine's first start in a new
# prefix takes a while. Stop its server when done rather than let it linger.
prefix=build/mingw64/wine-prefix
gui_prefix=build/mingw64/wine-gui-prefix
trap 'for p in "$prefix" "$gui_prefix"; do WINEPREFIX=$(realpath -m "$p") wineserver -k 2>/dev/null || true; done' EXIT
cmake/toolchains/wine-run.sh "$prefix" cmd /c exit
tests/utility/windows/wine-gui-run.sh "$gui_prefix" cmd /c exit

ctest --preset mingw64 --parallel "$(nproc)"
