#!/bin/sh
# endings.sh ENDING VIEWS STATUS COMMAND...: runs the endings game (COMMAND runs kova on it)
# with its web views in the state VIEWS names, ends it the way ENDING names, and checks that
# it ends with STATUS ("signal" for SIGTERM's), that nothing reports a fault (the sanitizers,
# a crash, GLib), and that no web process of WebKit's outlives it.
#   exit0, exit3: the game calls os.exit(0) or os.exit(3); error: its script fails (status 1);
#   frames: it runs to its frame limit; close: its window is destroyed (xdotool windowclose,
#   as a window's end under a display with no window manager: Xlib ends the process with
#   status 1); term: it gets SIGTERM once ready.
ending=$1
export KOVA_TEST_ENDING="$ending" KOVA_TEST_VIEWS="$2"
expected=$3
shift 3
out=$(mktemp)
export KOVA_TEST_READY="$out.ready"
trap 'rm -f "$out" "$KOVA_TEST_READY"' EXIT
"$@" >"$out" 2>&1 &
runner=$!

# Waits (at most 300 s: the views get ready in seconds; the cap only bounds a hang) for the
# game to say it is ready, and reads its process id.
pid=
tries=0
while [ -z "$pid" ] && kill -0 "$runner" 2>/dev/null && [ "$tries" -lt 6000 ]; do
	pid=$(grep -x '[0-9][0-9]*\|skip' "$KOVA_TEST_READY" 2>/dev/null)
	tries=$((tries + 1))
	[ -n "$pid" ] || sleep 0.05
done
# WebKit's processes below the game's, while it runs.
children() {
	for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
		echo "$child"
		children "$child"
	done
}
if [ "$pid" = skip ]; then
	wait "$runner"
	cat "$out"
	echo "endings.sh: skipped: WebKit cannot start here"
	exit 77
fi
web=
if [ -n "$pid" ]; then
	web=$(children "$pid")
	case "$ending" in
		close) timeout 60 xdotool search --sync --pid "$pid" --name "^Endings$" windowclose >/dev/null 2>&1 ;;
		term) kill -TERM "$pid" ;;
	esac
fi
wait "$runner"
status=$?
cat "$out"
fail() { echo "endings.sh: $*"; exit 1; }
[ -n "$pid" ] || fail "the game never said it was ready"
if [ "$expected" = signal ]; then
	[ "$status" -gt 128 ] || fail "exit status $status, expected an end by a signal"
else
	[ "$status" -eq "$expected" ] || fail "exit status $status, expected $expected"
fi
if grep -E "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|Segmentation fault|Aborted|terminate called|CRITICAL|PANIC" "$out"; then
	fail "a fault was reported"
fi
# Whether a process runs (one that ended and waits to be reaped does not).
running() {
	state=$(sed -n 's/^[0-9]* (.*) \([A-Z]\) .*/\1/p' /proc/"$1"/stat 2>/dev/null)
	[ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}
# A web process of WebKit's ends once the game is gone (at most 30 s; the cap bounds a hang).
for process in $web; do
	tries=0
	while running "$process"; do
		tries=$((tries + 1))
		[ "$tries" -lt 600 ] || fail "process $process ($(cat /proc/"$process"/comm 2>/dev/null)) outlived the game"
		sleep 0.05
	done
done
echo "endings.sh: $ending with views $KOVA_TEST_VIEWS ended cleanly"
