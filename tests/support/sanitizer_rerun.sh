#!/usr/bin/env bash
# sanitizer_rerun.sh COMMAND [ARGS...]: runs a test command of the sanitizer build and passes on
# its output and exit status.
#
# The GL driver's libraries are loaded at run time and keep thread-local blocks on the heap.
# GCC 12's AddressSanitizer notes each such block as it is first reached and, to find the
# block's extent, reads 16 bytes before it as a glibc header when the block starts 16 bytes
# into a page; a heap block there is preceded by the allocator's own chunk header instead, and
# LeakSanitizer then scans from a made-up address and dies at exit ("Tracer caught signal 11",
# "LeakSanitizer has encountered a fatal error") after the tests have passed. Whether it
# happens depends on where the heap puts that one block, so a machine can hit it on every run.
# intercept_tls_get_addr=0 turns that guess off: the blocks are still found, through the
# threads' own block tables, which LeakSanitizer reaches as it reaches any heap pointer.
#
# Should the leak checker still break down with no leak or sanitizer report, the command runs
# once more with the leak check off, and says so: AddressSanitizer and UndefinedBehaviorSanitizer
# still check that run. A leak report, any other sanitizer report or any other failure is
# passed on at once, never run again.
set -u
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0"
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"$@" >"$out" 2>"$err"
status=$?
if [ "$status" -ne 0 ] \
  && grep -q "LeakSanitizer has encountered a fatal error" "$err" \
  && ! grep -q -e "ERROR: LeakSanitizer: detected memory leaks" -e "ERROR: AddressSanitizer" \
    -e "runtime error:" "$err"; then
  echo "sanitizer_rerun: the leak checker itself failed at exit (status $status); running again without it" >&2
  sed -n '/Tracer caught signal/p;/LeakSanitizer has encountered a fatal error/p' "$err" | head -3 >&2
  ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" "$@" >"$out" 2>"$err"
  status=$?
fi
cat "$out"
cat "$err" >&2
exit "$status"
