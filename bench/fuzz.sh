#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for SECONDS each, at most PLOMBIRA_FUZZ_JOBS at a
# time (default 6) and under nice, then prints a table of executions, coverage and findings.
#
#   bench/fuzz.sh [SECONDS] [TARGET...]        e.g. bench/fuzz.sh 600, bench/fuzz.sh 60 wave_fuzz
#
# Each target starts from its seeds in fuzz/seeds/TARGET (only read) and keeps what it finds
# in build-fuzz/fuzz-runs/TARGET/corpus; crashes, leaks, timeouts and out-of-memory inputs land
# beside it and are counted as findings.  Exits non-zero when any target has one.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
shift || true
jobs="${PLOMBIRA_FUZZ_JOBS:-6}"

targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
    for source in fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${PLOMBIRA_JOBS:-4}" --target "${targets[@]}" >/dev/null

runs=build-fuzz/fuzz-runs
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run_one() {
    local name="$1" dir="$runs/$1"
    rm -rf "$dir"
    mkdir -p "$dir/corpus" "$dir/findings"
    local seeds=()
    [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
    # -fork would restart after a finding; one process stops at the first, which is reported.
    nice -n 10 "build-fuzz/fuzz/$name" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 \
        -print_final_stats=1 -artifact_prefix="$dir/findings/" "$dir/corpus" "${seeds[@]}" \
        >"$dir/log" 2>&1 || true
}

running=0
for name in "${targets[@]}"; do
    run_one "$name" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

status=0
printf '| %-18s | %12s | %8s | %7s | %8s | %8s |\n' target executions exec/s cov features findings
printf '|%s|%s|%s|%s|%s|%s|\n' "--------------------" "--------------" "----------" "---------" \
    "----------" "----------"
for name in "${targets[@]}"; do
    log="$runs/$name/log"
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    findings=$(find "$runs/$name/findings" -type f | wc -l)
    [ "$findings" -eq 0 ] || status=1
    printf '| %-18s | %12s | %8s | %7s | %8s | %8s |\n' "$name" "${execs:--}" "${rate:--}" \
        "${cov:--}" "${ft:--}" "$findings"
done
exit "$status"
