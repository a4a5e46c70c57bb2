#!/bin/sh
# What the whole board state costs from a shell: one `qdx5100-io status`
# against one process per value, the way a script reads with a single-value
# tool. Runs on the simulated board, with hyperfine when it is installed.
#
#   bench/cli/status-vs-single-reads.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build/release (cmake --preset release && cmake
# --build --preset release). Goal: the whole status in one process costs
# less than three single-value processes.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build/release}" && pwd)
tool=$build/tools/qdx5100-io/qdx5100-io
sim=$build/drivers/sim/qdx5100-sim
for file in "$tool" "$sim" "$build/drivers/sim/libinpoutx64.so"; do
    [ -e "$file" ] || { echo "$0: $file is missing; build qdx5100-io and the simulated board" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QDX5100_SIM_STATE="$work/board.state"
export LD_LIBRARY_PATH="$build/drivers/sim"
unset QDX5100_SIM_TRACE
"$sim" reset

# The values `status` reads, one process each.
single_reads=$work/single-reads.sh
{
    echo '#!/bin/sh'
    for n in 1 2 3 4 5 6 7 8; do
        echo "\"$tool\" gpio dir get $n >/dev/null"
        echo "\"$tool\" gpi get $n >/dev/null"
        echo "\"$tool\" gpo get $n >/dev/null"
    done
    for n in 1 2; do
        echo "\"$tool\" mcu gpi get $n >/dev/null"
        echo "\"$tool\" mcu gpo get $n >/dev/null"
    done
    for read in "panic get" "ignition get" "battery get" "can link get" "voltage mode get"; do
        echo "\"$tool\" $read >/dev/null"
    done
} >"$single_reads"
chmod +x "$single_reads"
values=$(grep -c "$tool" "$single_reads")

status="\"$tool\" status"
single="\"$tool\" gpi get 1"
every="\"$single_reads\""

# Mean seconds of one run of a command.
if command -v hyperfine >/dev/null 2>&1; then
    hyperfine --warmup 5 --min-runs 30 -N --export-json "$work/status.json" "$tool status" >&2
    hyperfine --warmup 5 --min-runs 30 -N --export-json "$work/single.json" "$tool gpi get 1" >&2
    hyperfine --warmup 2 --min-runs 10 --export-json "$work/every.json" "$single_reads" >&2
    mean() { sed -n 's/.*"mean": *\([0-9.e+-]*\).*/\1/p' "$work/$1.json" | head -n 1; }
    t_status=$(mean status)
    t_single=$(mean single)
    t_every=$(mean every)
else
    runs=50
    mean_of() {
        start=$(date +%s%N)
        i=0
        while [ $i -lt "$2" ]; do sh -c "$1" >/dev/null; i=$((i + 1)); done
        end=$(date +%s%N)
        awk -v d=$((end - start)) -v n="$2" 'BEGIN { printf "%.6f", d / n / 1e9 }'
    }
    t_status=$(mean_of "$status" $runs)
    t_single=$(mean_of "$single" $runs)
    t_every=$(mean_of "$every" 10)
fi

awk -v s="$t_status" -v o="$t_single" -v e="$t_every" -v n="$values" 'BEGIN {
    printf "qdx5100-io status, one process:          %8.2f ms\n", s * 1000
    printf "one single-value process (gpi get 1):    %8.2f ms\n", o * 1000
    printf "the same %d values, one process each:    %8.2f ms\n", n, e * 1000
    printf "status / single-value process:           %8.2f (goal: below 3)\n", s / o
    printf "one process per value / status:          %8.1f x\n", e / s
    exit (s < 3 * o) ? 0 : 1
}'
