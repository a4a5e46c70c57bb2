#!/bin/sh
# Runs a Windows program under Wine, in a Wine prefix of its own.
#
#   wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
#
# The prefix is created on first use, which takes a while; concurrent first
# runs wait for each other. Wine's own diagnostics stay off unless WINEDEBUG
# is set. The program's exit status is passed on.
set -eu

if [ $# -lt 2 ]; then
    echo "usage: $0 PREFIX PROGRAM.exe [ARGUMENTS...]" >&2
    exit 2
fi

WINEPREFIX=$(realpath -m "$1")
shift
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: nothing here needs them, and without a display Wine
# would stall asking to install them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
mkdir -p "$WINEPREFIX"

# Wine's server and its background services outlive the program that
# started them and hold its standard output and error open, so whoever reads
# those (CTest) would wait for them. Start them here, detached from our
# output, and keep them for a few seconds after the last program ends, which
# also spares the next program their start-up. Exit status 2: a server is
# running already.
started=0
if wineserver -p10 </dev/null >/dev/null 2>&1; then
    started=1
elif [ $? -ne 2 ]; then
    echo "$0: cannot start wineserver for $WINEPREFIX" >&2
    exit 1
fi

if [ ! -e "$WINEPREFIX/.initialised" ]; then
    (
        flock 9
        if [ ! -e "$WINEPREFIX/.initialised" ]; then
            wineboot --init </dev/null >/dev/null 2>&1
            touch "$WINEPREFIX/.initialised"
        fi
    ) 9>"$WINEPREFIX.lock"
elif [ $started -eq 1 ]; then
    wineboot </dev/null >/dev/null 2>&1
fi

exec wine "$@"
