#!/usr/bin/env bash
# What the whole game costs while it plays in a window: CPU of the process, presents per second
# and their intervals, peak memory, for a title phase and a stage phase, under a private Xvfb
# server.  Also the headless pass rate and the drawing benchmark's ratios.  Prints one table.
#
#   bench/cpu_window.sh [BUILD_DIR] [SECONDS] [-- EXTRA GAME OPTIONS]
#
# BUILD_DIR defaults to build/ (it needs plombira, plombira-tool and bench/render_bench),
# SECONDS to 20 per phase.  It is a benchmark: ./test never runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-20}
shift $(($# < 2 ? $# : 2))
[ "${1:-}" = "--" ] && shift
extra=("$@")
warmup=3
game="$build/plombira"
[ -x "$game" ] || { echo "cpu_window: no $game (build first)" >&2; exit 1; }

tmp=$(mktemp -d)
xvfb=""
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

data="$tmp/data"
"$build/plombira-tool" build content "$data" >/dev/null

# The server picks a free display and writes its number on the descriptor given.
Xvfb -displayfd 5 -screen 0 1600x1200x24 -nolisten tcp 5>"$tmp/display" 2>"$tmp/xvfb.err" &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "cpu_window: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display")"
hz=$(getconf CLK_TCK)
# Music plays only with an audio device; a machine without a sound card gets SDL's dummy
# device, which plays in real time, so the synthesiser's cost and memory are counted too.
[ -e /dev/snd ] || export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# A build from before the frame log (to measure a "before") gets CPU and memory only.
framelog=no
"$game" --help 2>&1 | grep -q -- --frame-log && framelog=yes

# Runs the game for warmup + SECONDS and prints: cpu% presents/s p50 p99 max(ms) peakRSS(MB)
phase() {
    local name=$1
    shift
    local log="$tmp/$name.frames"
    mkdir -p "$tmp/cfg-$name"
    local logopt=()
    [ "$framelog" = yes ] && logopt=(--frame-log "$log")
    "$game" --data "$data" --config-dir "$tmp/cfg-$name" --windowed --scale 2 --verbose \
        "${logopt[@]}" "${extra[@]}" "$@" >"$tmp/$name.out" 2>"$tmp/$name.err" &
    local pid=$!
    sleep "$warmup"
    local t0 t1 c0 c1
    t0=$(awk '{print $1}' /proc/uptime)
    c0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    sleep "$seconds"
    t1=$(awk '{print $1}' /proc/uptime)
    c1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    local rss
    rss=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    local cpu
    cpu=$(awk -v a="$c0" -v b="$c1" -v hz="$hz" -v t0="$t0" -v t1="$t1" \
        'BEGIN { printf "%.1f", 100 * (b - a) / hz / (t1 - t0) }')
    if [ "$framelog" != yes ]; then
        echo "$cpu n/a n/a n/a n/a $(awk -v r="$rss" 'BEGIN { printf "%.1f", r / 1024 }')"
        return
    fi
    # The presents of the measured stretch: the last SECONDS of the log.
    awk -v secs="$seconds" '{ t[NR] = $1 }
        END {
            from = t[NR] - secs * 1000000
            for (i = 2; i <= NR; ++i) if (t[i - 1] >= from) printf "%.3f\n", (t[i] - t[i - 1]) / 1000
        }' "$log" | sort -n | awk -v secs="$seconds" -v cpu="$cpu" -v rss="$rss" '
        { d[++n] = $1 }
        END {
            p99 = int(n * 0.99) < n ? int(n * 0.99) + 1 : n
            printf "%s %.1f %.2f %.2f %.2f %.1f\n", cpu, n / secs, n ? d[int(n * 0.5) + 1] : 0,
                   n ? d[p99] : 0, n ? d[n] : 0, rss / 1024
        }'
}

read -r tcpu tfps tp50 tp99 tmax trss < <(phase title)
read -r scpu sfps sp50 sp99 smax srss < <(phase stage --project STAGE02.PRJ)

passes=20000
start=$(date +%s.%N)
"$game" --headless --data "$data" --config-dir "$tmp/cfg-headless" --project STAGE02.PRJ \
    --passes "$passes" >/dev/null 2>&1 || true
end=$(date +%s.%N)
rate=$(awk -v p="$passes" -v a="$start" -v b="$end" 'BEGIN { printf "%.0f", p / (b - a) }')

memcpy="n/a" sdl="n/a"
if [ -x "$build/bench/render_bench" ]; then
    "$build/bench/render_bench" --benchmark_min_time=0.5 >"$tmp/render.txt" 2>/dev/null || true
    sdl=$(sed -n 's/.*our frame: \([0-9.]*\)x.*/\1/p' "$tmp/render.txt")
    memcpy=$(sed -n 's/.*memcpy bound: \([0-9.]*\)x.*/\1/p' "$tmp/render.txt")
fi

renderer=$(sed -n 's/^plombira: renderer: //p' "$tmp/title.err" | head -n1)
echo "renderer: ${renderer:-not reported}"
printf '%-34s %-16s %12s %12s\n' "measure" "goal" "title" "stage"
printf '%-34s %-16s %12s %12s\n' "CPU of the process (% of a core)" "<= 10" "$tcpu" "$scpu"
printf '%-34s %-16s %12s %12s\n' "presents per second" "60" "$tfps" "$sfps"
printf '%-34s %-16s %12s %12s\n' "present interval p50 (ms)" "" "$tp50" "$sp50"
printf '%-34s %-16s %12s %12s\n' "present interval p99 (ms)" "<= 17.5" "$tp99" "$sp99"
printf '%-34s %-16s %12s %12s\n' "present interval max (ms)" "<= 25" "$tmax" "$smax"
printf '%-34s %-16s %12s %12s\n' "peak RSS (MB)" "<= 60" "$trss" "$srss"
printf '%-34s %-16s %12s\n' "headless passes/s (STAGE02.PRJ)" ">= 25000" "$rate"
printf '%-34s %-16s %12s\n' "benchmark frame / memcpy" "<= 3.0" "$memcpy"
printf '%-34s %-16s %12s\n' "SDL faster variant / our frame" ">= 2" "$sdl"
