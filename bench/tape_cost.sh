#!/usr/bin/env bash
# What recording a tape costs: headless runs of the meadow with and without --record, for a
# short and a long run, so the cost at the start (the data set's hash) and the cost of a pass
# come apart.  A headless pass is the cheapest there is (no window to present to), so its
# share is the largest a pass can pay.  Prints one table.
#
#   bench/tape_cost.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/ (it needs plombira and plombira-tool), RUNS to 7 of each kind
# (the medians are shown).  It is a benchmark: ./test never runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-7}
game="$build/plombira"
[ -x "$game" ] || { echo "tape_cost: no $game (build first)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
data="$tmp/data"
"$build/plombira-tool" build content "$data" >/dev/null

short=100
long=20000
# Milliseconds of one run: plain or rec, and its passes.
once() {
    local record=()
    [ "$1" = rec ] && record=(--record "$tmp/run.tape")
    local start end
    start=$(date +%s%N)
    "$game" --headless --data "$data" --config-dir "$tmp/cfg" --project STAGE02.PRJ \
        --passes "$2" "${record[@]}" >/dev/null 2>&1
    end=$(date +%s%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", (b - a) / 1e6 }'
}
median() {
    local kind=$1 passes=$2
    for _ in $(seq "$runs"); do once "$kind" "$passes"; done | sort -n |
        awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

plainShort=$(median plain "$short")
recShort=$(median rec "$short")
plainLong=$(median plain "$long")
recLong=$(median rec "$long")
bytes=$(stat -c %s "$tmp/run.tape")

awk -v ps="$plainShort" -v rs="$recShort" -v pl="$plainLong" -v rl="$recLong" \
    -v n=$((long - short)) -v bytes="$bytes" -v long="$long" 'BEGIN {
    pass = (pl - ps) / n * 1000
    taped = ((rl - rs) - (pl - ps)) / n * 1000
    printf "%-40s %12s\n", "measure", "value"
    printf "%-40s %12.1f\n", "start of a recorded run (ms more)", rs - ps
    printf "%-40s %12.2f\n", "headless pass, not recorded (us)", pass
    printf "%-40s %12.2f\n", "recording, per pass (us more)", taped
    printf "%-40s %12.1f\n", "recording, share of a headless pass (%)", 100 * taped / pass
    printf "%-40s %12.0f\n", "tape bytes per pass (meadow, no keys)", bytes / long
}'
