#!/bin/sh
# unavailable.sh: runs a game where WebKit cannot start, and checks that the game runs on with
# the one line saying why and each load failing.
#   unavailable.sh helpers|address-space HELPER_FOLDER COMMAND...
# helpers: WebKit's helper programs hidden (a mount namespace puts an empty folder over their
# folder; skipped, status 77, where the machine allows none). address-space: ulimit -v 3 GB.
mode=$1
helpers=$2
shift 2
out=$(mktemp)
trap 'rm -f "$out"' EXIT
case "$mode" in
  helpers)
    unshare -rm true 2>/dev/null || { echo "unavailable.sh: no mount namespace here"; exit 77; }
    unshare -rm sh -c 'mount -t tmpfs none "$0" && exec "$@"' "$helpers" "$@" >"$out" 2>&1
    reason="kova: web views are not available: WebKit's helper program $helpers/"
    ;;
  address-space)
    (ulimit -v 3000000 && exec "$@") >"$out" 2>&1
    reason="kova: web views are not available: the address space is limited to 2.9 GB (ulimit -v)"
    ;;
esac
status=$?
cat "$out"
[ "$status" -eq 0 ] || { echo "unavailable.sh: exit status $status"; exit 1; }
for line in "$reason" \
    "a view shows nothing, runJavaScript gives nothing, and each load fails with DID_FAIL_LOAD_WITH_ERROR in the next frame" \
    "hidden false, script nil" \
    "failed: KovaWebViewsNotAvailable game:///help.html game:///help.html" \
    "said why" "the game runs on"; do
  grep -qF -- "$line" "$out" || { echo "unavailable.sh: missing: $line"; exit 1; }
done
if grep -qE "^started|Trace/breakpoint|Aborted|Lua error" "$out"; then echo "unavailable.sh: a start or a crash"; exit 1; fi
exit 0
