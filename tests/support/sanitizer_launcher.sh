#!/usr/bin/env bash
# sanitizer_launcher.sh [--exit-note PRELOAD] COMMAND [ARGS...]: runs a test command of the
# sanitizer build once and passes on its output and exit status. PRELOAD is the exit note
# library, after the AddressSanitizer runtime where that is a library of its own (GCC's: it
# must come first), as a preload list: "libasan.so:libkova_exit_note.so".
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
# LeakSanitizer also cannot run when another process already traces the program (strace, a
# debugger). When it cannot run, it ends the program with its own status, and the program's
# own result would be lost: the exit note library (ExitStatusNote.c, preloaded) writes down
# the status the program itself ended with. Then, with
# no leak or other sanitizer report:
#   - the program's own status 0: the run is reported skipped, status 77 (the tests' SKIP_RETURN_CODE),
#     never passed, since its leak check did not run; a test listing (--gtest_list_tests) is
#     no test and passes on 0;
#   - any other own status is passed on, a failure as it would be without the sanitizers;
#   - no own status (the program died before it could end, or runs without the note): the
#     run fails.
# Standard error says which, as "sanitizer_launcher: the leak check could not run; the
# program's own status: N" (or "unknown"); CheckRun.cmake reads that line for the host checks.
# Nothing runs twice: the output is the one run's.
#
# A leak report whose every leak lies wholly inside libraries the engine opens itself (the web
# view's and the movie player's, listed with their reasons in leak_suppressions.txt beside this
# script; KOVA_LEAK_SUPPRESSIONS names another list) is not the program's: with no other
# sanitizer report, the program's own status is passed on, and standard error says
# "sanitizer_launcher: set aside a leak report wholly inside ...". A leak with any other frame
# (the engine's, a test's, an unknown module's) fails the run as LeakSanitizer says.
set -u
suppressions="${KOVA_LEAK_SUPPRESSIONS:-${0%/*}/leak_suppressions.txt}"
preload=
if [ "${1:-}" = --exit-note ]; then
  preload="$2"
  shift 2
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -n "$preload" ]; then
  KOVA_EXIT_NOTE="$work/status" KOVA_EXIT_NOTE_PRELOAD="${LD_PRELOAD:-}" \
    LD_PRELOAD="$preload${LD_PRELOAD:+:$LD_PRELOAD}" "$@" >"$work/out" 2>"$work/err"
else
  "$@" >"$work/out" 2>"$work/err"
fi
status=$?
cat "$work/out"
cat "$work/err" >&2

if [ "$status" -ne 0 ] \
  && grep -q "LeakSanitizer has encountered a fatal error" "$work/err" \
  && ! grep -q -e "ERROR: LeakSanitizer: detected memory leaks" -e "ERROR: AddressSanitizer" \
    -e "runtime error:" "$work/err"; then
  own=$(grep -x '[0-9]\+' "$work/status" 2>/dev/null || echo unknown)
  echo "sanitizer_launcher: the leak check could not run; the program's own status: $own" >&2
  if [ "$own" = unknown ]; then
    echo "sanitizer_launcher: failed (status $status): the program's own result is not known" >&2
    exit "$status"
  elif [ "$own" -ne 0 ]; then
    exit "$own"
  fi
  for arg in "$@"; do
    if [ "$arg" = --gtest_list_tests ]; then
      exit 0
    fi
  done
  echo "sanitizer_launcher: skipped: the program passed, but its leaks were not checked" >&2
  exit 77
fi

# library_leaks ERR LIST: prints the libraries of a leak report every leak of which lies wholly
# inside the listed libraries (at least one frame in them, every other frame the sanitizer's
# allocator, the C library's thread and program start, or an address no program code can
# have: above the user half, or in the stack); prints nothing otherwise.
library_leaks() {
  awk -v list="$2" '
    BEGIN {
      while ((getline line < list) > 0) {
        if (line ~ /^[[:space:]]*(#|$)/) continue
        split(line, field, /[[:space:]]+/)
        libs[++nlibs] = field[1]
      }
      leaks = 0; foreign = 0
    }
    function close_leak() {
      if (inleak && !listed) foreign = 1
      inleak = 0
    }
    /^(Direct|Indirect) leak of / { close_leak(); inleak = 1; listed = 0; leaks++; next }
    inleak && /^[[:space:]]*#[0-9]+ / {
      module = ""
      if (match($0, /\([^()]*\+0x[0-9a-f]+\)$/)) {
        module = substr($0, RSTART + 1, RLENGTH - 2)
        sub(/\+0x[0-9a-f]+$/, "", module)
        sub(/.*\//, "", module)
      }
      if ($0 ~ /\/libsanitizer\// || module ~ /^lib(asan|lsan|ubsan)\.so/) next
      # A return address no program can have (above the user half of the address space): the
      # fast unwinder read it from a library built without frame pointers. Not a frame.
      if ($0 ~ /\(<unknown module>\)$/) {
        pc = $2
        sub(/^0x0*/, "", pc)
        if (length(pc) > 12 || (length(pc) == 12 && substr(pc, 1, 1) ~ /[89a-f]/)) next
      }
      # A return address inside the stack of a thread, which holds no code: read by the same
      # unwinder from a frame of a library. Not a frame either.
      if (module == "[stack]") next
      if (module ~ /^libc\.so/ || $0 ~ / in (start_thread|clone3?|__libc_start_call_main|__libc_start_main(_impl|_alias_2)?) /) next
      for (i = 1; i <= nlibs; i++) {
        if (module != "" && index(module, libs[i]) == 1) { listed = 1; seen[libs[i]] = 1; next }
      }
      foreign = 1
      next
    }
    inleak && !/^[[:space:]]*#[0-9]+ / { close_leak() }
    END {
      close_leak()
      if (leaks == 0 || foreign) exit
      out = ""
      for (i = 1; i <= nlibs; i++) if (libs[i] in seen) out = out (out == "" ? "" : ", ") libs[i]
      print out
    }' "$1"
}

if [ "$status" -ne 0 ] && [ -r "$suppressions" ] \
  && grep -q "ERROR: LeakSanitizer: detected memory leaks" "$work/err" \
  && ! grep -q -e "ERROR: AddressSanitizer" -e "runtime error:" -e "LeakSanitizer has encountered a fatal error" \
    "$work/err"; then
  own=$(grep -x '[0-9]\+' "$work/status" 2>/dev/null || true)
  libraries=$(library_leaks "$work/err" "$suppressions")
  if [ -n "$own" ] && [ -n "$libraries" ]; then
    echo "sanitizer_launcher: set aside a leak report wholly inside $libraries ($suppressions); the program's own status: $own" >&2
    exit "$own"
  fi
fi
exit "$status"
