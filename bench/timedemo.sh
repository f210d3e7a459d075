#!/usr/bin/env bash
# The whole game's speed: plays the timed demo DEMO2 of the sample game (MAP02 among its crowds,
# recorded by the build into sample.wad) with drawing at 320x200, 640x400 and 1280x1024, then with
# -nodraw, and prints the frames and tics per second each run reports. Another demo may be named: a
# lump of sample.wad or a file.
#   bench/timedemo.sh build-rel/velka [demo] [extra velka options]
set -euo pipefail
velka=${1:?usage: timedemo.sh path/to/velka [demo] [options]}
dir=$(cd "$(dirname "$velka")" && pwd)
demo=${2:-DEMO2}
shift $(( $# >= 2 ? 2 : 1 ))
[ -f "$dir/sample.wad" ] || { echo "timedemo.sh: no sample.wad beside $velka (build the velka_data target)" >&2; exit 1; }
if [ -f "$demo" ]; then demo=$(cd "$(dirname "$demo")" && pwd)/$(basename "$demo"); fi
cfg=$(mktemp -d)
trap 'rm -rf "$cfg"' EXIT
echo "set autoexec \"$cfg/autoexec.cfg\"" > "$cfg/template.cfg"
: > "$cfg/autoexec.cfg"
# One run: its timing line ("timed N gametics in M realtics (F fps)"); the program ends with a failure
# status after the report, as every timed demo does.
run() {
    cp "$cfg/template.cfg" "$cfg/velka.cfg"
    ( cd "$dir" && "./$(basename "$velka")" -headless -config "$cfg/velka.cfg" -iwad sample.wad \
        -timedemo "$demo" "$@" 2>/dev/null || true ) | grep '^timed ' | tail -1
}
extra=("$@")
for size in 320x200 640x400 1280x1024; do
    printf '%-10s %s\n' "$size" "$(run -width "${size%x*}" -height "${size#*x}" "${extra[@]}")"
done
printf '%-10s %s\n' "-nodraw" "$(run -nodraw "${extra[@]}")"
