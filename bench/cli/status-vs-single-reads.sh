#!/bin/bash
# What the whole board state costs from a shell: one `qdx5100-io status`
# against one process per value, the way a script reads with a single-value
# tool. Runs on the simulated board.
#
#   bench/cli/status-vs-single-reads.sh [BUILD_DIR] [ROUNDS]
#
# BUILD_DIR defaults to build/release (cmake --preset release && cmake
# --build --preset release). The commands run alternately in one
# invocation, so that a machine busy with other work slows each of them
# alike; every ratio comes from runs next to each other, and the script
# prints their minimum, median and maximum. Goal: the median of status /
# single-value process below three.
set -eu
export LC_ALL=C # a point in $EPOCHREALTIME

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build/release}" && pwd)
rounds=${2:-40}
tool=$build/bin/qdx5100-io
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
single_reads() {
    for n in 1 2 3 4 5 6 7 8; do
        "$tool" gpio dir get $n
        "$tool" gpi get $n
        "$tool" gpo get $n
    done
    for n in 1 2; do
        "$tool" mcu gpi get $n
        "$tool" mcu gpo get $n
    done
    "$tool" panic get
    "$tool" ignition get
    "$tool" battery get
    "$tool" can link get
    "$tool" voltage mode get
}
values=$(single_reads | wc -l)

status() { "$tool" status; }
single() { "$tool" gpi get 1; }

# Microseconds one run of a function takes (bash's clock: no process to
# start for the timing itself).
micros() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null
    local end=$EPOCHREALTIME
    echo $(( (${end/./} - ${start/./}) ))
}

for warm in 1 2 3; do status >/dev/null; single >/dev/null; done

# One line a pair of runs next to each other, the order swapped every round:
# "status single" and, every fourth round, "status every".
pairs=$work/pairs
every_pairs=$work/every-pairs
: >"$pairs"
: >"$every_pairs"
for ((round = 0; round < rounds; round++)); do
    if ((round % 2 == 0)); then
        s=$(micros status); o=$(micros single)
    else
        o=$(micros single); s=$(micros status)
    fi
    echo "$s $o" >>"$pairs"
    if ((round % 4 == 0)); then
        e=$(micros single_reads); s=$(micros status)
        echo "$s $e" >>"$every_pairs"
    fi
done

# min, median and max of column 1 / column 2 of a file, and the medians of
# the columns themselves.
summary() {
    awk '{ print $1 / $2, $1, $2 }' "$1" | sort -g | awk '
        { r[NR] = $1; a[NR] = $2; b[NR] = $3 }
        function median(x, n,   i, j, t, y) {
            for (i = 1; i <= n; i++) y[i] = x[i]
            for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (y[j] < y[i]) { t = y[i]; y[i] = y[j]; y[j] = t }
            return n % 2 ? y[(n + 1) / 2] : (y[n / 2] + y[n / 2 + 1]) / 2
        }
        END { printf "%.2f %.2f %.2f %.2f %.2f %d\n", r[1], median(r, NR), r[NR], median(a, NR) / 1000, median(b, NR) / 1000, NR }'
}

read -r s_min s_med s_max t_status t_single n_pairs < <(summary "$pairs")
# every / status: the columns the other way round.
read -r e_min e_med e_max t_every t_status2 n_every < <(awk '{ print $2, $1 }' "$every_pairs" | summary /dev/stdin)

printf 'qdx5100-io status, one process (median):           %8.2f ms\n' "$t_status"
printf 'one single-value process, gpi get 1 (median):      %8.2f ms\n' "$t_single"
printf 'the same %d values, one process each (median):    %8.2f ms\n' "$values" "$t_every"
printf 'status / single-value process, %d pairs:  min %.2f  median %.2f  max %.2f  (goal: median below 3)\n' \
    "$n_pairs" "$s_min" "$s_med" "$s_max"
printf 'one process per value / status, %d pairs: min %.1f  median %.1f  max %.1f\n' \
    "$n_every" "$e_min" "$e_med" "$e_max"
awk -v m="$s_med" 'BEGIN { exit (m < 3) ? 0 : 1 }'
