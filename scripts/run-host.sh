#!/usr/bin/env bash
# run-host.sh: runs the host on a game, headless when no display is available.
set -euo pipefail
exe=$1; game=$2
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
  exec "$exe" --headless --frames 60 "$game"
fi
exec "$exe" "$game"
