#!/bin/sh
# Runs a Windows program with windows under Wine, headless: in a prefix of
# its own whose graphics driver is Wine's null driver, so that no display
# server is needed, with Tahoma and Marlett in its Fonts folder, so that
# "MS Shell Dlg" has the metrics of Windows (6 x 13 base units at 96 DPI).
#
#   wine-gui-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
#
# The driver must be chosen before the prefix first starts; an existing
# prefix is used as it is.
set -eu

if [ $# -lt 2 ]; then
    echo "usage: $0 PREFIX PROGRAM.exe [ARGUMENTS...]" >&2
    exit 2
fi
prefix=$(realpath -m "$1")
shift

if [ ! -e "$prefix/.initialised" ]; then
    mkdir -p "$prefix"
    if [ ! -e "$prefix/user.reg" ]; then
        printf '%s\n' 'WINE REGISTRY Version 2' ';; All keys relative to \\User\\Current' '' \
            '[Software\\Wine\\Drivers]' '"Graphics"="null"' >"$prefix/user.reg"
    fi
fi

fonts=/usr/share/wine/fonts
for font in tahoma.ttf tahomabd.ttf marlett.ttf; do
    if [ ! -e "$fonts/$font" ]; then
        echo "$0: $fonts/$font is missing; run scripts/install-deps.sh (fonts-wine)" >&2
        exit 1
    fi
done

here=$(dirname "$0")
# Creates the prefix on first use, then the fonts go in and the program runs.
"$here/../../../cmake/toolchains/wine-run.sh" "$prefix" cmd /c exit
mkdir -p "$prefix/drive_c/windows/Fonts"
for font in tahoma.ttf tahomabd.ttf marlett.ttf; do
    cmp -s "$fonts/$font" "$prefix/drive_c/windows/Fonts/$font" || cp "$fonts/$font" "$prefix/drive_c/windows/Fonts/"
done
exec "$here/../../../cmake/toolchains/wine-run.sh" "$prefix" "$@"
