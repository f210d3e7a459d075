#!/usr/bin/env bash
# Installs what a Debian machine is missing, builds, and then plays or tests.
#   tools/setup.sh play [velka options]   release build in build/, starts the game on sample.wad
#   tools/setup.sh test                   AddressSanitizer + UBSan build in build-test/, runs every test
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-play}
[ $# -gt 0 ] && shift

# The compiler and build tools, the libraries the engine calls (SDL2, libpng, FluidSynth,
# libopenmpt and LZO), a General MIDI soundfont for the music, GoogleTest for the tests and Google
# Benchmark, which the default build of the benchmarks needs.
packages="build-essential cmake pkg-config libsdl2-dev libpng-dev libfluidsynth-dev libopenmpt-dev
    liblzo2-dev fluid-soundfont-gm libgtest-dev libbenchmark-dev"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi

jobs=$(nproc)
case "$mode" in
play)
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELKA_TESTS=OFF -DVELKA_BENCH=OFF
    cmake --build build -j "$jobs"
    cd build
    exec ./velka -iwad sample.wad "$@"
    ;;
test)
    cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKA_SANITIZE=ON -DVELKA_BENCH=OFF
    cmake --build build-test -j "$jobs"
    cd build-test
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ctest -j "$jobs" --output-on-failure --timeout 600
    ;;
*)
    echo "usage: tools/setup.sh play|test" >&2
    exit 2
    ;;
esac
