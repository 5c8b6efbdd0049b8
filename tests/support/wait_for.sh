# wait_for.sh: sourced by the scripts that play a game in a window (xdotool) and wait for what
# the game says before each step. A wait ends when the awaited lines are there, when the game
# has ended without them, or past KOVA_TEST_HANG_SECONDS (the tests' environment sets it from
# the test time-out), which only bounds a hang: a loaded machine can take many seconds for a
# step that takes a fraction of one alone.
: "${KOVA_TEST_HANG_SECONDS:?wait_for.sh: KOVA_TEST_HANG_SECONDS is not set (the tests set it)}"

# lines_matching FILE PATTERN: the number of FILE's lines that match the grep PATTERN (0 while
# there is no FILE).
lines_matching() {
	count=$(grep -c -- "$2" "$1" 2>/dev/null)
	echo "${count:-0}"
}

# wait_for_lines FILE PATTERN COUNT [PID]: waits until COUNT lines of FILE match PATTERN; false
# when process PID ended first, or past the bound on a hang.
wait_for_lines() {
	deadline=$(($(date +%s) + KOVA_TEST_HANG_SECONDS))
	while [ "$(lines_matching "$1" "$2")" -lt "$3" ]; do
		if [ -n "${4:-}" ] && ! kill -0 "$4" 2>/dev/null; then
			[ "$(lines_matching "$1" "$2")" -ge "$3" ]
			return
		fi
		[ "$(date +%s)" -lt "$deadline" ] || return 1
		sleep 0.05
	done
}

# wait_for FILE PATTERN [PID]: wait_for_lines for one line.
wait_for() {
	wait_for_lines "$1" "$2" 1 "${3:-}"
}

# end_of PID: the exit status of the game PID once it ends by itself; one still running past
# the bound on a hang is stopped, and says so.
end_of() {
	deadline=$(($(date +%s) + KOVA_TEST_HANG_SECONDS))
	while kill -0 "$1" 2>/dev/null; do
		if [ "$(date +%s)" -ge "$deadline" ]; then
			echo "wait_for.sh: the game still ran after ${KOVA_TEST_HANG_SECONDS} s: stopped"
			kill "$1"
			break
		fi
		sleep 0.05
	done
	wait "$1"
}
