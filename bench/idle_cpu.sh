#!/usr/bin/env bash
# Measures the processor time of the idle main loop: the program runs headless
# for N seconds (default 10) and the user+system time it used is reported.
#   bench/idle_cpu.sh build/velka [seconds] [extra velka options]
set -euo pipefail
velka=${1:?usage: idle_cpu.sh path/to/velka [seconds] [options]}
secs=${2:-10}
shift $(( $# >= 2 ? 2 : 1 ))
out=$(mktemp)
( cd "$(dirname "$velka")" && /usr/bin/env time -f "%U %S" -o "$out" timeout -s INT "$secs" "./$(basename "$velka")" -headless "$@" >/dev/null 2>&1 ) || true
read -r user sys < "$out"
rm -f "$out"
awk -v u="$user" -v s="$sys" -v t="$secs" 'BEGIN { printf "idle main loop: %.3f s of processor time in %d s (%.2f%%)\n", u + s, t, 100 * (u + s) / t }'
