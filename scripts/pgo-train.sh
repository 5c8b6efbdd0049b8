#!/usr/bin/env bash
# pgo-train.sh BUILD: runs the programs of a build configured with -DKOVA_PGO=generate on the
# work they are optimised for, so that their profiles (BUILD/pgo-profile) say where the time
# goes: the sprite benchmark (Lua setLoc, ease drivers and static sprites, GPU-less and
# drawn in a window, with and without a scissor each) and every bundled sample, headless and
# in a window. `make deb-pgo` runs it between the instrumented build and the optimised one.
# Needs a built kova and kova_bench_bunnymark in BUILD; uses xvfb-run for the window runs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/pgo-train.sh BUILD}
bin=$build/bin
for program in kova kova_bench_bunnymark; do
  [ -x "$bin/$program" ] || { echo "pgo-train: $bin/$program is not built" >&2; exit 2; }
done
if [ -z "${KOVA_PGO_TRAIN_INNER:-}" ]; then
  export KOVA_PGO_TRAIN_INNER=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
export SDL_AUDIODRIVER=dummy KOVA_NETWORK=wifi
# The samples' saved data goes to a folder of its own, not the user's.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache

# The sprite benchmark: n,motion(0 setLoc, 1 ease, 2 static),width,height,clip(0 none,
# 1 viewport, 2 scissor). The GPU-less runs are the engine's own work; the window runs add the
# driver's, as a game's frames do.
echo "pgo-train: bunnymark"
KOVA_BUNNY_TARGET=null KOVA_BUNNY_FRAMES=60 \
  KOVA_BUNNY_ARGS="20000,1,320,240,2;20000,0,320,240,2;20000,1,320,240,0;20000,0,320,240,0;20000,2,320,240,1" \
  "$bin/kova_bench_bunnymark" >/dev/null
KOVA_BUNNY_TARGET=sdl KOVA_BUNNY_FRAMES=60 \
  KOVA_BUNNY_ARGS="5000,1,320,240,0;5000,0,320,240,0;5000,2,320,240,0" \
  "$bin/kova_bench_bunnymark" >/dev/null

# Every bundled sample: long enough for its physics to settle and its particles to cycle.
for main in samples/*/main.lua; do
  game=$(dirname "$main")
  echo "pgo-train: $game"
  SDL_VIDEODRIVER=offscreen "$bin/kova" --headless --frames 300 "$game" >/dev/null
  "$bin/kova" --frames 120 "$game" >/dev/null
done
echo "pgo-train: profiles in $(find "$build" -name '*.gcda' | wc -l) files"
