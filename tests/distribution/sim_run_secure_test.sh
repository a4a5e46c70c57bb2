#!/bin/sh
# 'qdx5100-sim run' never lets a program reach the real board unawares: the
# loader ignores LD_LIBRARY_PATH for a program with file capabilities or
# set-user-ID or set-group-ID (secure-execution mode), so run refuses it and
# names the cause and the way out. A copy without them runs on the simulated
# board. The capability case needs root (setcap); as another user it is left
# out.
#
# Usage: sim_run_secure_test.sh SIM PROGRAM LIBRARY
#   SIM      the build tree's qdx5100-sim
#   PROGRAM  the build tree's qdx5100-io
#   LIBRARY  the build tree's libQDX5100_IO.so
set -eu
sim=$1 program=$2 library=$3

fail() { echo "sim_run_secure_test.sh: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset LD_LIBRARY_PATH
export QDX5100_SIM_STATE="$work/board.state"
"$sim" reset >/dev/null

# copy NAME: qdx5100-io as WORK/NAME/bin/qdx5100-io, with the library where
# its RUNPATH ($ORIGIN/../LIBDIR) finds it.
libdir_from_bin=$(readelf -d "$program" | sed -n 's/.*(RUNPATH).*\[\$ORIGIN\/\.\.\/\(.*\)\]$/\1/p')
[ -n "$libdir_from_bin" ] || fail "$program has no RUNPATH \$ORIGIN/../LIBDIR"
copy() {
    mkdir -p "$work/$1/bin" "$(dirname "$work/$1/$libdir_from_bin")"
    cp "$program" "$work/$1/bin/qdx5100-io"
    ln -s "$(dirname "$(realpath "$library")")" "$work/$1/$libdir_from_bin"
    echo "$work/$1/bin/qdx5100-io"
}

# refused FILE CAUSE REMOVAL [RUN_AS...]: run refuses FILE, found by name in
# PATH, with exit 126 and a message naming CAUSE, a copy and REMOVAL.
refused() {
    file=$1 cause=$2 removal=$3
    status=0
    PATH="$(dirname "$file"):$PATH" "$sim" run -- qdx5100-io --version >"$work/out" 2>&1 || status=$?
    [ "$status" -eq 126 ] || fail "run of $file ($cause): exit $status, $(cat "$work/out")"
    for text in "$file" "$cause" "LD_LIBRARY_PATH" "cp $file" "$removal"; do
        grep -qF -- "$text" "$work/out" || fail "run of $file: no '$text' in: $(cat "$work/out")"
    done
}

echo "-- a plain copy runs on the simulated board"
plain=$(copy plain)
"$sim" gpi 2 high
[ "$("$sim" run -- "$plain" gpi get 2)" = high ] || fail "$plain does not read the simulated board"

echo "-- set-user-ID and set-group-ID are refused"
setuid=$(copy setuid)
chmod u+s "$setuid"
refused "$setuid" "set-user-ID" "chmod u-s $setuid"
setgid=$(copy setgid)
chmod g+s "$setgid"
refused "$setgid" "set-group-ID" "chmod g-s $setgid"

if [ "$(id -u)" -ne 0 ] || ! command -v setcap >/dev/null; then
    echo "-- file capabilities: skipped, setcap needs root"
    exit 0
fi
echo "-- a file capability is refused, and named"
capable=$(copy capable)
setcap cap_sys_rawio+ep "$capable"
refused "$capable" "cap_sys_rawio=ep" "setcap -r $capable"
setcap -r "$capable"
[ "$("$sim" run -- "$capable" gpi get 2)" = high ] || fail "$capable without the capability does not run"
