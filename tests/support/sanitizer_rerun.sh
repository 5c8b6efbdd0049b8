#!/usr/bin/env bash
# sanitizer_rerun.sh COMMAND [ARGS...]: runs a test command of the sanitizer build and passes
# on its output and exit status, except when the leak checker itself broke down at exit
# (LeakSanitizer's own "fatal error", e.g. "Tracer caught signal 11" while it stopped the
# threads the GL driver leaves): that says nothing of the engine, so the command runs again, at
# most twice more. A leak report, an AddressSanitizer or UndefinedBehaviorSanitizer report, or
# any other failure is passed on at once, never run again.
set -u
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2 3; do
  "$@" >"$out" 2>"$err"
  status=$?
  if [ "$status" -ne 0 ] && [ "$attempt" -lt 3 ] \
    && grep -q "LeakSanitizer has encountered a fatal error" "$err" \
    && ! grep -q -e "ERROR: LeakSanitizer: detected memory leaks" -e "ERROR: AddressSanitizer" \
      -e "runtime error:" "$err"; then
    echo "sanitizer_rerun: the leak checker itself failed at exit (run $attempt, status $status); running again" >&2
    sed -n '/LeakSanitizer has encountered a fatal error/,$p;/Tracer caught signal/p' "$err" | head -5 >&2
    continue
  fi
  break
done
cat "$out"
cat "$err" >&2
exit "$status"
