#!/bin/sh
# web_first_view.sh: what a game's first web view costs its frames. Runs the game
# bench/host/web_first_view with its view and without one (WEB_VIEW=0), in turn, in rounds,
# headless in real time (--headless --realtime, frames paced at 60 Hz) and in a window under
# Xvfb: each run makes the view and asks for a help page of the game's folder in one frame after
# a warm-up, and times the next 3 s of frames. Prints each run's line (to standard error) and,
# for each way of running, the median and the highest of the worst frame (ms), of the missed
# 60 Hz frames, of the main thread's processor time in its busiest frame (what a frame cost,
# whatever else the machine ran meanwhile) and of the frames whose main thread's processor time
# passed 20 ms, with the view and without, and the view's missed frames over the game's without
# it (the median of the rounds' differences). The aim: no frame whose main thread's processor
# time passes 20 ms while the first view starts and loads. On a busy machine the clock's figures
# follow its load (a game without a view misses frames too): the processor time says what the
# view itself cost. Each run's line gives the load average at its end.
#   bench/host/web_first_view.sh [rounds=5] [build=build-release] [modes=headless,window] [quick=1]
# quick=1 runs one headless round and fails unless both runs print their RESULT line (the test
# suite's check that the bench still runs).
# Needs: a built kova; xvfb-run for the window runs (skipped without it).
set -e
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
ROUNDS=5
BUILD=build-release
MODES=headless,window
QUICK=0
for arg in "$@"; do
	case "$arg" in
		rounds=*) ROUNDS=${arg#rounds=} ;;
		build=*) BUILD=${arg#build=} ;;
		modes=*) MODES=${arg#modes=} ;;
		quick=*) QUICK=${arg#quick=} ;;
		*) echo "unknown argument $arg" >&2; exit 2 ;;
	esac
done
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
[ -x "$BUILD/bin/kova" ] || { echo "$BUILD/bin/kova is not built (make release builds build-release)" >&2; exit 2; }
if [ "$QUICK" = 1 ]; then
	ROUNDS=1
	MODES=headless
fi
GAME="$ROOT/bench/host/web_first_view"
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
export SDL_AUDIODRIVER=dummy

run() {  # mode view round
	case "$1" in
		headless) SDL_VIDEODRIVER=offscreen WEB_VIEW=$2 "$BUILD/bin/kova" --headless --realtime --frames 2000 "$GAME" ;;
		window) WEB_VIEW=$2 xvfb-run -a -s "-screen 0 1024x768x24" "$BUILD/bin/kova" --frames 2000 "$GAME" ;;
	esac >"$OUT/run.txt" 2>&1 || true
	line=$(grep '^RESULT' "$OUT/run.txt" || true)
	if [ -z "$line" ]; then
		cat "$OUT/run.txt" >&2
		echo "web_first_view.sh: $1 view=$2: no RESULT line" >&2
		exit 1
	fi
	echo "$1 round $3: $line load=$(cut -d' ' -f1 /proc/loadavg)" >&2
	echo "$line" | sed 's/.*worst_ms=\([0-9.]*\) missed=\([0-9]*\) worst_cpu_ms=\([0-9.]*\) busy_frames=\([0-9]*\).*/\1 \2 \3 \4/' >>"$OUT/$1-$2.txt"
}

for mode in $(echo "$MODES" | tr ',' ' '); do
	if [ "$mode" = window ] && ! command -v xvfb-run >/dev/null 2>&1; then
		echo "web_first_view.sh: no xvfb-run: the window runs are skipped" >&2
		continue
	fi
	round=1
	while [ "$round" -le "$ROUNDS" ]; do
		# The first of the two alternates between rounds.
		if [ $((round % 2)) = 1 ]; then run "$mode" 1 "$round"; run "$mode" 0 "$round"
		else run "$mode" 0 "$round"; run "$mode" 1 "$round"; fi
		round=$((round + 1))
	done
	paste "$OUT/$mode-1.txt" "$OUT/$mode-0.txt" | awk -v mode="$mode" '
		function median(a, n,   i, j, t) {
			for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
			return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
		}
		{ n++; vw[n] = $1; vm[n] = $2; vc[n] = $3; vb[n] = $4; gw[n] = $5; gm[n] = $6; gc[n] = $7; gb[n] = $8; d[n] = $2 - $6
		  if ($1 > vwmax) vwmax = $1; if ($2 > vmmax) vmmax = $2; if ($3 > vcmax) vcmax = $3; if ($4 > vbmax) vbmax = $4
		  if ($5 > gwmax) gwmax = $5; if ($6 > gmmax) gmmax = $6; if ($7 > gcmax) gcmax = $7; if ($8 > gbmax) gbmax = $8 }
		END {
			printf "%-8s with a view:    worst frame %6.1f ms (highest %6.1f), missed %4.1f (highest %d), the main thread'\''s busiest frame %5.1f ms (highest %5.1f), frames past 20 ms of it %3.1f (highest %d)\n", mode, median(vw, n), vwmax, median(vm, n), vmmax, median(vc, n), vcmax, median(vb, n), vbmax
			printf "%-8s without a view: worst frame %6.1f ms (highest %6.1f), missed %4.1f (highest %d), the main thread'\''s busiest frame %5.1f ms (highest %5.1f), frames past 20 ms of it %3.1f (highest %d)\n", mode, median(gw, n), gwmax, median(gm, n), gmmax, median(gc, n), gcmax, median(gb, n), gbmax
			printf "%-8s the view'\''s missed frames over the game'\''s: %+.1f (median of %d rounds)\n", mode, median(d, n), n
		}'
done
