#!/usr/bin/env bash
# Measures the processor time of a network game that waits for a peer: two instances
# join on 127.0.0.1, then one is stopped (SIGSTOP) and the other's user+system time
# over N seconds (default 10) is reported.
#   bench/idle_net.sh build/velka [seconds] [first port]
set -euo pipefail
velka=${1:?usage: idle_net.sh path/to/velka [seconds] [first port]}
secs=${2:-10}
port=${3:-47111}
dir=$(cd "$(dirname "$velka")" && pwd)
exe="$dir/$(basename "$velka")"
tmp=$(mktemp -d)
cd "$tmp"
# The waiting instance never gives the stopped one up while it is measured ("net_timeout").
"$exe" -headless -iwad "$dir/sample.wad" -net 1 "127.0.0.1:$((port + 1))" -port "$port" +set net_timeout 86400 >a.out 2>&1 &
a=$!
"$exe" -headless -iwad "$dir/sample.wad" -net 2 "127.0.0.1:$port" -port "$((port + 1))" >b.out 2>&1 &
b=$!
trap 'kill -9 $a $b 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do grep -q 'player 1 of 2' a.out 2>/dev/null && break; sleep 0.1; done
sleep 1
kill -STOP "$b"
ticks() { awk '{ print $14 + $15 }' "/proc/$a/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$secs"
after=$(ticks)
awk -v d=$((after - before)) -v hz="$hz" -v t="$secs" \
    'BEGIN { printf "network game waiting for a peer: %.3f s of processor time in %d s (%.2f%%)\n", d / hz, t, 100 * d / hz / t }'
