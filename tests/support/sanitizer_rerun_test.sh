#!/usr/bin/env bash
# sanitizer_rerun_test.sh: sanitizer_rerun.sh runs every program with the thread-local block
# guess off, and runs it once more, with the leak check off, only when the leak checker itself
# broke down; a leak, a sanitizer report or a crash of the program fails at once, with the
# program's output and status.
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# fake NAME: writes a program that counts its runs in $work/NAME.runs and, on run k, prints the
# lines and exits with the status given by the function outcome_NAME k.
fake() {
  cat >"$work/$1" <<SCRIPT
#!/usr/bin/env bash
n=\$(( \$(cat "$work/$1.runs" 2>/dev/null || echo 0) + 1 ))
echo \$n >"$work/$1.runs"
echo "game output \$n"
$2
SCRIPT
  chmod +x "$work/$1"
}
tracer='echo "Tracer caught signal 11: addr=0x0 pc=0x0 sp=0x0" >&2; echo "==1==LeakSanitizer has encountered a fatal error." >&2; exit 1'
leaks_off='case ":$ASAN_OPTIONS:" in *:detect_leaks=0:*) exit 0;; esac'
guess_off='case ":$ASAN_OPTIONS:" in *:intercept_tls_get_addr=0:*) ;; *) exit 2;; esac'
fake tracer_with_leak_check "$guess_off; $leaks_off; $tracer"
fake tracer_always "$tracer"
fake clean "$guess_off; exit 0"
fake leak 'echo "==1==ERROR: LeakSanitizer: detected memory leaks" >&2; echo "==1==LeakSanitizer has encountered a fatal error." >&2; exit 1'
fake crash 'echo "Segmentation fault" >&2; exit 139'
fake asan 'echo "==1==ERROR: AddressSanitizer: heap-use-after-free" >&2; exit 1'

# case NAME STATUS RUNS: the wrapped program ends with STATUS after RUNS runs.
case_() {
  local out status runs
  out=$("$here/sanitizer_rerun.sh" "$work/$1" 2>&1)
  status=$?
  runs=$(cat "$work/$1.runs")
  if [ "$status" -ne "$2" ] || [ "$runs" -ne "$3" ]; then
    echo "$1: status $status after $runs run(s), expected $2 after $3"
    echo "$out"
    fail=1
  elif ! grep -q "game output $runs" <<<"$out"; then
    echo "$1: the last run's output is not passed on"
    fail=1
  else
    echo "$1: status $status after $runs run(s)"
  fi
}
case_ clean 0 1
case_ tracer_with_leak_check 0 2
case_ tracer_always 1 2
case_ leak 1 1
case_ crash 139 1
case_ asan 1 1
exit $fail
