#!/bin/sh
# What `qdx5100-io watch` costs the processor per poll, on the simulated
# board (every read goes through its state file) and on the recording test
# driver (every read is a memory access, as near as this machine gets to the
# real board's port reads). Nothing changes on the board, so this is the
# steady cost: the 14 reads, the comparison and the wait.
#
#   bench/cli/watch-cpu-per-poll.sh [BUILD_DIR] [SECONDS]
#
# BUILD_DIR defaults to build/release. The processor time is the kernel's
# count for the process (/proc/PID/schedstat, in ns), taken after a warm-up,
# divided by the polls in that time at a 10 ms interval.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build/release}" && pwd)
seconds=${2:-5}
tool=$build/bin/qdx5100-io
sim=$build/drivers/sim/qdx5100-sim
recording=$build/tests/support/recording
for file in "$tool" "$sim" "$build/drivers/sim/libinpoutx64.so" "$recording/libinpoutx64.so"; do
    [ -e "$file" ] || { echo "$0: $file is missing; build qdx5100-io, the simulated board and the recording driver" >&2; exit 2; }
done

work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
export QDX5100_SIM_STATE="$work/board.state"
unset QDX5100_SIM_TRACE QDX_RECORDING_TRACE QDX_RECORDING_PRESET
"$sim" reset

interval_ms=10
cpu_ns() { cut -d' ' -f1 "/proc/$1/schedstat"; }

# Prints the mean processor time per poll, in microseconds: driver folder,
# then the command and its arguments.
measure() {
    folder=$1
    shift
    LD_LIBRARY_PATH=$folder "$tool" "$@" >/dev/null &
    pid=$!
    sleep 1
    start_ns=$(cpu_ns $pid)
    start_wall=$(date +%s%N)
    sleep "$seconds"
    end_ns=$(cpu_ns $pid)
    end_wall=$(date +%s%N)
    kill -TERM $pid
    wait $pid
    pid=
    awk -v cpu=$((end_ns - start_ns)) -v wall=$((end_wall - start_wall)) -v interval=$interval_ms 'BEGIN {
        polls = wall / (interval * 1e6)
        printf "%.1f", cpu / polls / 1000
    }'
}

sim_us=$(measure "$build/drivers/sim" watch --interval ${interval_ms}ms)
recording_us=$(measure "$recording" watch --interval ${interval_ms}ms)
# The floor of any poll: waking up at the interval and one read
# (the watchdog keep-alive's restart), on the recording driver.
wake_us=$(measure "$recording" wdt keepalive --timeout 1s --interval ${interval_ms}ms)
awk -v s="$sim_us" -v r="$recording_us" -v w="$wake_us" 'BEGIN {
    printf "processor time per poll of watch (14 reads), at --interval 10ms\n"
    printf "  simulated board:   %8.1f us   at the default 100 ms: %.3f %% of one core\n", s, s / 1000
    printf "  recording driver:  %8.1f us   at the default 100 ms: %.3f %% of one core\n", r, r / 1000
    printf "  of which waking up (keep-alive, 1 read): %.1f us\n", w
}'
