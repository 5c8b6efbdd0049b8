#!/usr/bin/env bash
# sanitizer_launcher_test.sh [NOTE_PRELOAD PROBE]: sanitizer_launcher.sh runs every program once,
# with the thread-local block guess off, and passes on its output and status; a run whose leak
# check could not run is never a pass: skipped (77) when the program's own status was 0, its
# own status otherwise, failed when that is not known. Fake programs check the plain cases;
# given the exit note's preload list and tests/support/LeakProbe.c built with the sanitizers, the
# probe runs as it is and under a ptrace holder (strace), where LeakSanitizer cannot run.
set -u
here=$(cd "$(dirname "$0")" && pwd)
launcher="$here/sanitizer_launcher.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# expect NAME STATUS RUNS_FILE OUTPUT_LINE STATUS_GOT OUTPUT: one run with the status and the
# program's own line in the output.
expect() {
  local name="$1" want="$2" runs_file="$3" line="$4" got="$5" out="$6" runs
  runs=$(cat "$runs_file" 2>/dev/null | wc -l)
  if [ "$got" -ne "$want" ] || [ "$runs" -ne 1 ]; then
    echo "$name: status $got after $runs run(s), expected $want after 1"
    echo "$out" | sed 's/^/  | /'
    fail=1
  elif ! grep -q -x "$line" <<<"$out"; then
    echo "$name: the program's output is not passed on"
    echo "$out" | sed 's/^/  | /'
    fail=1
  else
    echo "$name: status $got"
  fi
}

# fake NAME BODY: a program that counts its runs in $work/NAME.runs, prints a line, then BODY.
fake() {
  cat >"$work/$1" <<SCRIPT
#!/usr/bin/env bash
echo run >>"$work/$1.runs"
echo "game output"
case ":\$ASAN_OPTIONS:" in *:intercept_tls_get_addr=0:*) ;; *) echo "guess on" >&2; exit 2;; esac
$2
SCRIPT
  chmod +x "$work/$1"
}
fake clean 'exit 0'
fake failed 'exit 3'
# The leak checker breaking down; a fake has no exit note, so its own result is unknown.
fake tracer 'echo "==1==LeakSanitizer has encountered a fatal error." >&2; exit 1'
fake leak 'echo "==1==ERROR: LeakSanitizer: detected memory leaks" >&2; echo "==1==LeakSanitizer has encountered a fatal error." >&2; exit 1'
fake crash 'echo "Segmentation fault" >&2; exit 139'
fake asan 'echo "==1==ERROR: AddressSanitizer: heap-use-after-free" >&2; echo "==1==LeakSanitizer has encountered a fatal error." >&2; exit 1'
while read -r name want; do
  out=$("$launcher" "$work/$name" 2>&1)
  expect "$name" "$want" "$work/$name.runs" "game output" $? "$out"
done <<'CASES'
clean 0
failed 3
tracer 1
leak 1
crash 139
asan 1
CASES

if [ $# -ge 2 ]; then
  note_preload="$1"
  probe="$2"
  if ! command -v strace >/dev/null || ! strace -f -o /dev/null true 2>/dev/null; then
    echo "no ptrace holder here (strace missing or not allowed): the traced cases did not run"
    exit 77
  fi
  # HOLDER NAME STATUS PROBE ARGS: HOLDER "strace" runs the launcher under strace -f, which
  # holds ptrace on every process it starts, so LeakSanitizer's tracer cannot attach.
  while read -r holder name want args; do
    rm -f "$work/probe.runs"
    cmd=("$launcher" --exit-note "$note_preload" "$probe" $args)
    if [ "$holder" = strace ]; then
      cmd=(strace -f -o /dev/null "${cmd[@]}")
    fi
    out=$(KOVA_PROBE_RUNS="$work/probe.runs" "${cmd[@]}" 2>&1)
    got=$?
    expect "probe_$name" "$want" "$work/probe.runs" "probe output" $got "$out"
    own=$(awk '{ print $2 }' <<<"$args")
    if [ "$holder" = strace ] && ! grep -q "the leak check could not run; the program's own status: $own\$" <<<"$out"; then
      echo "probe_$name: the program's own status is not reported"
      fail=1
    fi
  done <<'CASES'
none plain_clean 0 none 0
none plain_failing 3 none 3
none plain_leaking 1 leak 0
strace traced_clean 77 none 0
strace traced_failing 3 none 3
strace traced_leaking 77 leak 0
strace traced_leaking_and_failing 3 leak 3
strace traced_listing 0 none 0 --gtest_list_tests
CASES
fi
exit $fail
