#!/bin/sh
# quiet.sh COMMAND...: runs the quiet game (COMMAND runs kova on it) without a session bus,
# once for each of a few delays between its second view's opening and its end, and checks that
# WebKit writes nothing to its output: no line about the missing accessibility bus, none from
# a page's process that started as the game ended (its view's display gone: "Failed to bind
# wl_compositor" and the like), no warning. It runs the delays in WebKit's sandbox and without
# it: where /.dockerenv exists (WebKit runs no sandbox in a container) and bubblewrap can make
# a root without it, the sandbox's runs are there, so the sandbox runs as on a desktop.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
set -- env -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS -u WEBKIT_A11Y_BUS_ADDRESS \
	XDG_RUNTIME_DIR=/nonexistent "$@"
# In WebKit's sandbox where the machine allows it, then without it (where a page's process
# that starts as the game ends is not ended with the sandbox).
root=
if [ -e /.dockerenv ] && bwrap --dev-bind / / true 2>/dev/null; then
	for entry in /*; do
		case "$entry" in /.dockerenv|/proc|/dev) continue ;; esac
		if [ -L "$entry" ]; then
			root="$root --symlink $(readlink "$entry") $entry"
		elif [ -d "$entry" ]; then
			root="$root --bind $entry $entry"
		fi
	done
	root="$root --dev-bind /dev /dev --proc /proc --chdir $PWD"
fi
sandboxed() {
	# shellcheck disable=SC2086 # the binds are words of their own
	if [ -n "$root" ]; then bwrap $root "$@"; else "$@"; fi
}
# In the sandbox, the game ends as its second view's process starts (some 0.1 to 0.6 s after
# the view opened: later on a busy machine); without it, as its first view's process starts
# (1 to 3 s after the game began), where a process cut off from its view's display aborts.
for mode in sandbox plain; do
	if [ "$mode" = sandbox ]; then
		delays="0.1 0.3 0.6"
		from="second view opened"
	else
		delays="1.0 1.4 1.8 2.2 2.6 3.0"
		from="game began"
	fi
	for delay in $delays; do
		if [ "$mode" = sandbox ]; then
			KOVA_TEST_DELAY=$delay sandboxed "$@" >"$out" 2>&1
		else
			KOVA_TEST_DELAY=$delay KOVA_TEST_FROM=start KOVA_WEB_SANDBOX=0 "$@" >"$out" 2>&1
		fi
		status=$?
		echo "quiet.sh: $mode, ended $delay s after the $from, status $status"
		cat "$out"
		[ "$status" -eq 0 ] || { echo "quiet.sh: exit status $status"; exit 1; }
		if [ "$mode" = sandbox ] && ! grep -q "second view opened" "$out"; then
			echo "quiet.sh: the first page never showed"
			exit 1
		fi
		if grep -E "accessibility bus|a11y bus|Failed to bind|WPE-FDO|EGLDisplay|WARNING|CRITICAL|ERROR" "$out"; then
			echo "quiet.sh: WebKit wrote to the game's output"
			exit 1
		fi
	done
done
exit 0
