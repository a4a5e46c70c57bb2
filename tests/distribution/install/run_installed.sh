#!/bin/sh
# Runs what an installation holds on its simulated board: the installed
# programs, a consumer built against the installed library, once as a
# CMake project through find_package and once with plain cc through
# pkg-config, the examples and the Python package qdx5100.
#
# Usage: run_installed.sh PREFIX LIBDIR WORK
#   PREFIX  the installation, holding bin/, include/ and LIBDIR/
#   LIBDIR  the library folder below PREFIX: lib, lib/x86_64-linux-gnu, ...
#   WORK    an empty folder for the builds and the board's state
# Environment: CMAKE, CC, and CFLAGS for both builds (e.g. sanitizers).
set -eu
prefix=$1 libdir=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
: "${CMAKE:=cmake}" "${CC:=cc}" "${CFLAGS:=}"
export CFLAGS

fail() { echo "run_installed.sh: $*" >&2; exit 1; }

# Tests never reach real ports: the caller has taken the board's driver out,
# or runs this without the capability that port access needs (CAP_SYS_RAWIO,
# bit 17), not even in its bounding set.
if [ -e "$prefix/$libdir/libinpoutx64.so" ]; then
    bounding=$(sed -n 's/^CapBnd:[[:space:]]*//p' /proc/self/status)
    [ $((0x$bounding >> 17 & 1)) -eq 0 ] ||
        fail "$prefix/$libdir/libinpoutx64.so is the hardware driver; remove it or drop CAP_SYS_RAWIO first"
fi

unset LD_LIBRARY_PATH
export QDX5100_SIM_STATE="$work/board.state"
sim="$prefix/bin/qdx5100-sim"

echo "-- installed programs"
# They find the installed library from their own folder.
library=$(realpath "$prefix/$libdir/libQDX5100_IO.so.1")
for program in qdx5100-io QDX5100_IO_Utility; do
    [ -e "$prefix/bin/$program" ] || continue
    loaded=$(ldd "$prefix/bin/$program" | sed -n 's/^.*libQDX5100_IO\.so\.1 => \(.*\) (0x.*$/\1/p')
    [ -n "$loaded" ] || fail "$program finds no libQDX5100_IO.so.1"
    [ "$(realpath "$loaded")" = "$library" ] || fail "$program loads $loaded, not $library"
done
"$sim" reset
"$sim" gpi 3 high
level=$("$sim" run -- "$prefix/bin/qdx5100-io" gpi get 3) || fail "qdx5100-io gpi get 3 failed"
[ "$level" = high ] || fail "qdx5100-io read GPI 3 as '$level', the simulated board has it high"
status=$("$sim" run -- "$prefix/bin/qdx5100-io" status) || fail "qdx5100-io status failed"
echo "$status" | grep -Eq '^gpi +low +low +high +low ' ||
    fail "qdx5100-io status does not show GPI 3 high:
$status"

# Runs the consumer on a fresh simulated board and checks that GPO 3 ended up
# high on that board, so that no other driver can have served its calls.
consume() {
    how=$1
    shift
    "$sim" reset
    "$@"
    "$sim" show | grep -q 'REG_GPO  *0x04 ' || fail "the consumer built with $how left GPO 3 low"
}

echo "-- consumer through find_package(QDX5100_IO)"
CMAKE_PREFIX_PATH="$prefix" "$CMAKE" -S "$here/consumer" -B "$work/cmake" -G Ninja \
    -DCMAKE_C_COMPILER="$CC" >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; fail "configure failed"; }
grep -qx "QDX5100_IO_DIR:PATH=$prefix/$libdir/cmake/QDX5100_IO" "$work/cmake/CMakeCache.txt" ||
    fail "find_package took $(grep QDX5100_IO_DIR: "$work/cmake/CMakeCache.txt"), not the one in $prefix"
"$CMAKE" --build "$work/cmake" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "build failed"; }
consume find_package "$sim" run -- "$work/cmake/consumer"

echo "-- consumer through pkg-config QDX5100_IO"
export PKG_CONFIG_LIBDIR="$prefix/$libdir/pkgconfig"
[ "$(pkg-config --modversion QDX5100_IO)" = 1.9 ] || fail "pkg-config finds no QDX5100_IO 1.9"
# Its folders as plain paths: each the folder itself, no '..' or '//'.
for flag in $(pkg-config --cflags --libs QDX5100_IO); do
    case $flag in
    -I* | -L*)
        folder=${flag#-?}
        [ -d "$folder" ] && [ "$(realpath "$folder")" = "$folder" ] ||
            fail "pkg-config gives $flag, not a plain path of an installed folder"
        ;;
    esac
done
# The flags are word lists: split on purpose.
# shellcheck disable=SC2046,SC2086
"$CC" $CFLAGS -Wall -Wextra -Werror $(pkg-config --cflags QDX5100_IO) \
    -o "$work/consumer-pc" "$here/consumer/consumer.c" $(pkg-config --libs QDX5100_IO)
consume pkg-config env LD_LIBRARY_PATH="$prefix/$libdir/qdx5100/sim:$prefix/$libdir" "$work/consumer-pc"

echo "-- the examples of the development files"
examples="$prefix/share/doc/libqdx5100-io-dev/examples"
# shellcheck disable=SC2046,SC2086 # word lists
"$CC" $CFLAGS -Wall -Wextra -Werror $(pkg-config --cflags QDX5100_IO) \
    -o "$work/example" "$examples/inputs_and_outputs.c" $(pkg-config --libs QDX5100_IO)
run_examples="$work/example"
# A sanitized library loads only into programs built with the sanitizer.
case $CFLAGS in
*-fsanitize*) echo "   (the Python example needs a library built without sanitizers: left out)" ;;
*) run_examples="$run_examples python3:$examples/inputs_and_outputs.py
    python3:$prefix/share/doc/python3-qdx5100/examples/inputs_and_outputs.py" ;;
esac
# The package qdx5100 where an installation puts it; /usr's is python3's own.
export PYTHONPATH="$prefix/lib/python3/dist-packages"
for example in $run_examples; do
    case $example in python3:*) set -- python3 "${example#python3:}" ;; *) set -- "$example" ;; esac
    "$sim" reset
    "$sim" gpi 5 high
    out=$(LD_LIBRARY_PATH="$prefix/$libdir" "$sim" run -- "$@") || fail "$* on the simulated board failed"
    echo "$out" | grep -qx 'GPI 5 high' && echo "$out" | grep -qx 'GPO 1 low' ||
        fail "$* on the simulated board printed: $out"
    # Without the simulated board: no driver here, or the board's own one
    # without the capability; either way the example names the cause.
    status=0
    LD_LIBRARY_PATH="$prefix/$libdir" "$@" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] && grep -q 'cannot reach the board: ...' "$work/err" &&
        ! grep -q 'gives no cause' "$work/err" ||
        fail "$* without a board: exit $status, $(cat "$work/out" "$work/err")"
done

case $CFLAGS in
*-fsanitize*) ;;
*)
    echo "-- the Python package qdx5100"
    "$sim" reset
    "$sim" gpi 2 high
    # A library outside the loader's folders is found through LD_LIBRARY_PATH,
    # as for the examples.
    out=$(LD_LIBRARY_PATH="$prefix/$libdir" "$sim" run -- python3 -c "import qdx5100
with qdx5100.Board() as board:
    board.gpo[4] = True
    print(board.gpi[2], board.gpo[4], board.voltage_mode.value)") || fail "import qdx5100 on the simulated board failed"
    [ "$out" = "True True 9V-36V" ] || fail "qdx5100 on the simulated board printed: $out"
    "$sim" show | grep -q 'REG_GPO  *0x08 ' || fail "qdx5100 left GPO 4 low"
    status=$(LD_LIBRARY_PATH="$prefix/$libdir" "$sim" run -- python3 -m qdx5100) || fail "python3 -m qdx5100 failed"
    echo "$status" | grep -q '^gpi  *low high low ' || fail "python3 -m qdx5100 does not show GPI 2 high: $status"
    ;;
esac

echo "-- the API reference"
reference="$prefix/share/doc/libqdx5100-io-dev/html"
# Every function of the header is in it, and no page loads a script (none
# is installed).
for function in $(sed -n 's/^QDX5100_IO_API [^(]* \**\([A-Za-z0-9_]*\)(.*/\1/p' "$prefix/include/QDX5100_IO.h"); do
    grep -qw "$function" "$reference"/group__*.html || fail "the API reference lacks $function"
done
! grep -l '<script' "$reference"/*.html || fail "pages of the API reference load scripts"
