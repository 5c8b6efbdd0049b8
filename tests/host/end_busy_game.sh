#!/bin/sh
# end_busy_game.sh CLOSER TITLE COMMAND...: runs a game (COMMAND: the host and its arguments),
# prints its output, then "the game ended with status N" (as the shell says it: 128 + the
# signal for a game a signal ended). CLOSER "-" leaves the game to end itself; otherwise, once
# the game is busy (it makes the file KOVA_BUSY_FILE names: its output may be held until it
# ends, by the sanitizer build's launcher), CLOSER TITLE closes the game's window
# (kova_close_window).
closer=$1
title=$2
shift 2
out=$(mktemp)
KOVA_BUSY_FILE=$(mktemp -u)
export KOVA_BUSY_FILE
"$@" >"$out" 2>&1 &
pid=$!
if [ "$closer" != - ]; then
	# Until the game is busy, or has ended first (its output then says why).
	until [ -e "$KOVA_BUSY_FILE" ] || ! kill -0 "$pid" 2>/dev/null; do
		sleep 0.05
	done
	kill -0 "$pid" 2>/dev/null && "$closer" "$title"
fi
wait "$pid"
status=$?
cat "$out"
rm -f "$out" "$KOVA_BUSY_FILE"
echo "the game ended with status $status"
