#!/bin/sh
# window_resize.sh KOVA GAME: runs tests/host/fixtures/resize_game in a window on the caller's
# X server and acts as the player with xdotool: it resizes the window, then one past the size
# limit, reads the window's true geometry once the game is full screen, and presses "w" to
# leave full screen. Prints the game's lines and the geometry; exits with kova's status (the
# game ends itself after its last check; the frame count only bounds a run that goes wrong).
kova=$1
game=$2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$kova" --frames 20000 "$game" 2>"$log" &
pid=$!

wait_for() {
	tries=0
	until grep -q "$1" "$log"; do
		tries=$((tries + 1))
		if [ $tries -gt 400 ] || ! kill -0 $pid 2>/dev/null; then
			echo "window_resize.sh: gave up waiting for: $1"
			break
		fi
		sleep 0.05
	done
}

wait_for "^ready$"
window=$(xdotool search --name "^Resize Test$" | head -n 1)
xdotool windowsize "$window" 640 360
wait_for "^resized 640x360"
xdotool windowsize "$window" 9000 50
wait_for "^resized 8192x50"
wait_for "^full screen ready$"
xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: /geometry /p'
xdotool key --window "$window" w
wait $pid
status=$?
cat "$log"
exit $status
