#!/usr/bin/env bash
# Measures the processor time of the idle main loop: the program runs headless on the
# sample game beside it (on the title page, or in a level with "+map MAP01"), and after a
# second of start-up the user+system time it uses over N seconds (default 10) is reported.
# Fails when the program is not running to the end of the measurement.
#   bench/idle_cpu.sh build/velka [seconds] [extra velka options]
set -euo pipefail
velka=${1:?usage: idle_cpu.sh path/to/velka [seconds] [options]}
secs=${2:-10}
shift $(( $# >= 2 ? 2 : 1 ))
dir=$(cd "$(dirname "$velka")" && pwd)
exe="$dir/$(basename "$velka")"
tmp=$(mktemp -d)
cd "$tmp"
"$exe" -headless -iwad "$dir/sample.wad" "$@" >out.txt 2>&1 &
pid=$!
stop() {
    kill -INT "$pid" 2>/dev/null || true
    for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$tmp"
}
trap stop EXIT
sleep 1
ticks() {
    [ -r "/proc/$pid/stat" ] || { echo "idle_cpu.sh: the program is not running:" >&2; cat out.txt >&2; exit 1; }
    sed 's/^.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }'
}
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$secs"
after=$(ticks)
awk -v d=$((after - before)) -v hz="$hz" -v t="$secs" \
    'BEGIN { printf "idle main loop: %.3f s of processor time in %d s (%.2f%%)\n", d / hz, t, 100 * d / hz / t }'
