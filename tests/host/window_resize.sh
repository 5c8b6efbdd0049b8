#!/bin/sh
# window_resize.sh KOVA GAME: runs tests/host/fixtures/resize_game in a window on the caller's
# X server and acts as the player with xdotool: it resizes the window, then one past the size
# limit, reads the window's true geometry once the game is full screen, and presses "w" to
# leave full screen. Each step waits for the game's line about the last one
# (tests/support/wait_for.sh bounds a hang), and the game ends itself after its last check.
# Prints the game's lines and the geometry; exits with kova's status.
. "$(dirname "$0")/../support/wait_for.sh"
kova=$1
game=$2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$kova" "$game" 2>"$log" &
pid=$!

# said PATTERN: waits for a line of the game's standard error matching PATTERN.
said() {
	wait_for "$log" "$1" "$pid" || { echo "window_resize.sh: gave up waiting for: $1"; return 1; }
}

play() {
	said "^ready$" || return 1
	window=$(xdotool search --name "^Resize Test$" | head -n 1)
	xdotool windowsize "$window" 640 360
	said "^resized 640x360" || return 1
	xdotool windowsize "$window" 9000 50
	said "^resized 8192x50" && said "^full screen ready$" || return 1
	xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: /geometry /p'
	xdotool key --window "$window" w
}
# A step that never came ends the game at once.
play || kill "$pid" 2>/dev/null
end_of "$pid"
status=$?
cat "$log"
exit "$status"
