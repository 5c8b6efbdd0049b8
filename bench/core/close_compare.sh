#!/bin/sh
# close_compare.sh: what closing a state with a million objects that have a Lua finalizer
# costs the engine (kova, headless, one frame) beside plain LuaJIT (luajit), for the three
# shapes of close_million.lua, interleaved in one run, median of the rounds: the processor
# time after the chunk (the close, and for kova the rest of its shutdown: the "none" row runs
# no objects) and the peak memory, the whole process's and above its own when the chunk ended.
#   bench/core/close_compare.sh [rounds=5] [objects=1000000] [build=build-release]
set -e
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
ROUNDS=5
OBJECTS=1000000
BUILD=build-release
for arg in "$@"; do
	case "$arg" in
		rounds=*) ROUNDS=${arg#rounds=} ;;
		objects=*) OBJECTS=${arg#objects=} ;;
		build=*) BUILD=${arg#build=} ;;
		*) echo "unknown argument $arg" >&2; exit 2 ;;
	esac
done
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
KOVA="$BUILD/bin/kova"
SCRIPT="$ROOT/bench/core/close_million.lua"
[ -x "$KOVA" ] || { echo "no $KOVA (build it first)" >&2; exit 2; }
export CLOSE_OBJECTS=$OBJECTS SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy KOVA_NETWORK=wifi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run NAME COMMAND...: appends "close-cpu peak peak-above-chunk" (s, MB, MB) to $work/NAME.
run() {
	name=$1
	shift
	/usr/bin/time -f "%U %S %M" -o "$work/time" "$@" >"$work/out" 2>/dev/null
	awk -v name="$name" '
		FNR == NR && /^chunk cpu/ { chunk = $3; chunkPeak = $5; next }
		FNR != NR { printf "%.3f %.1f %.1f\n", $1 + $2 - chunk, $3 / 1024, ($3 - chunkPeak) / 1024 }
	' "$work/out" "$work/time" >>"$work/$name"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for shape in none own closure shared; do
	export CLOSE_SHAPE=$shape CLOSE_OBJECTS=$OBJECTS
	[ "$shape" = none ] && CLOSE_OBJECTS=0
	round=0
	while [ "$round" -lt "$ROUNDS" ]; do
		run "kova-$shape" "$KOVA" --headless --frames 1 "$SCRIPT"
		run "luajit-$shape" luajit "$SCRIPT"
		round=$((round + 1))
	done
	for side in kova luajit; do
		file="$work/$side-$shape"
		printf "%-7s %-7s close cpu %6.3f s  peak %7.1f MB  above the chunk's %6.1f MB\n" "$shape" "$side" \
			"$(cut -d' ' -f1 "$file" | median)" "$(cut -d' ' -f2 "$file" | median)" "$(cut -d' ' -f3 "$file" | median)"
	done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
