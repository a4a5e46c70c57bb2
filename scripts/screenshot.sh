#!/bin/sh
# Makes docs/utility.png and docs/utility-1024x600.png: the real utility on a
# simulated board, shown on a virtual X display and captured from there, once
# on a desktop-sized screen and once on a 1024 x 600 in-vehicle panel, where
# the window fits the screen and scrolls its panels. Then docs/utility-windows.png:
# QDX5100_IO_Utility.exe of the mingw64 preset under Wine, on the same board.
#
# Builds with the default preset, or in the build folder given as $1, and with
# the mingw64 preset. Needs the packages of scripts/install-deps.sh (Xvfb,
# xwininfo, ImageMagick's import, Wine with fonts-wine).
set -eu
cd "$(dirname "$0")/.."

build=${1:-build/default}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset default
fi
cmake --build "$build" --target QDX5100_IO_Utility qdx5100_sim_driver qdx5100-sim

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QDX5100_SIM_STATE="$work/board.state"

# A board with something to show: the 12 V mode with its threshold list,
# some inputs high and a CAN data link.
sim="$build/drivers/sim/qdx5100-sim"
"$sim" reset
"$sim" voltage-mode 3
"$sim" gpi 1 high
"$sim" gpi 4 high
"$sim" can-link on

mkdir -p docs

# capture <screen size> <picture>: the utility's window on a virtual screen.
capture() {
    xvfb-run --auto-servernum --server-args="-screen 0 ${1}x24" sh -c '
        LD_LIBRARY_PATH="$1/drivers/sim" "$1/bin/QDX5100_IO_Utility" &
        utility=$!
        # Wait for the window, then give it a moment to paint.
        window=
        for attempt in $(seq 1 50); do
            window=$(xwininfo -name QDX5100_IO_Utility 2>/dev/null | sed -n "s/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p")
            test -n "$window" && break
            sleep 0.2
        done
        sleep 1
        test -n "$window" && import -window "$window" "$2"
        kill "$utility"
        wait "$utility" 2>/dev/null || true
        test -s "$2"
    ' capture "$build" "$work/$2"
    cp "$work/$2" "docs/$2"
    echo "docs/$2"
}

capture 1600x900 utility.png
capture 1024x600 utility-1024x600.png

# The Windows program under Wine, drawn by Wine's X11 driver on the virtual
# screen, in a prefix of its own kept in the build tree.
if [ ! -f build/mingw64/CMakeCache.txt ]; then
    cmake --preset mingw64
fi
cmake --build --preset mingw64 --target utility_exe_staging
prefix=$(realpath -m build/mingw64/wine-x11-prefix)
trap 'WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
xvfb-run --auto-servernum --server-args="-screen 0 1600x900x24" sh -c '
    prefix=$1
    cmake/toolchains/wine-run.sh "$prefix" cmd /c exit
    mkdir -p "$prefix/drive_c/windows/Fonts"
    cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf /usr/share/wine/fonts/marlett.ttf \
        "$prefix/drive_c/windows/Fonts/"
    QDX5100_SIM_STATE="Z:$2" cmake/toolchains/wine-run.sh "$prefix" \
        build/mingw64/tests/utility/board-run/QDX5100_IO_Utility.exe &
    window=
    for attempt in $(seq 1 100); do
        window=$(xwininfo -name QDX5100_IO_Utility 2>/dev/null | sed -n "s/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p")
        test -n "$window" && break
        sleep 0.2
    done
    sleep 2
    test -n "$window" && import -window "$window" "$3"
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    test -s "$3"
' capture "$prefix" "$QDX5100_SIM_STATE" "$work/utility-windows.png"
cp "$work/utility-windows.png" docs/utility-windows.png
echo docs/utility-windows.png
