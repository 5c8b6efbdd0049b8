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

# Leak reports: set aside only when every frame of every leak lies in a library of
# leak_suppressions.txt (past the allocator, the C library's thread start and addresses no
# code can have), and then the program's own status (from its exit note) is passed on; one
# frame of the engine's or of an unknown module's, or no note, and LeakSanitizer's status stands.
# leak_report NAME FRAMES...: a fake that notes its own status (OWN) and prints one report of
# two leaks, the second with the given frames after the allocator.
leak_report() {
  local name="$1"
  shift
  {
    echo "==1==ERROR: LeakSanitizer: detected memory leaks"
    echo
    echo "Direct leak of 356 byte(s) in 16 object(s) allocated from:"
    echo "    #0 0x7fbf222b89cf in __interceptor_malloc ../../../../src/libsanitizer/asan/asan_malloc_linux.cpp:69"
    echo "    #1 0x7fbf053b36bf  (/lib/x86_64-linux-gnu/libWPEWebKit-1.1.so.0+0x3bb36bf)"
    echo
    echo "Direct leak of 80 byte(s) in 5 object(s) allocated from:"
    echo "    #0 0x7fbf222b89cf in malloc (/usr/lib/x86_64-linux-gnu/libasan.so.8+0xd89cf)"
    local n=1
    for frame in "$@"; do
      echo "    #$n $frame"
      n=$((n + 1))
    done
    echo
    echo "SUMMARY: AddressSanitizer: 436 byte(s) leaked in 21 allocation(s)."
  } >"$work/$name.report"
  fake "$name" "[ -n \"\${KOVA_EXIT_NOTE:-}\" ] && echo \"\$OWN\" >\"\$KOVA_EXIT_NOTE\"; cat \"$work/$name.report\" >&2; exit 1"
}
webkit="0x7fbf053b36bf  (/lib/x86_64-linux-gnu/libWPEWebKit-1.1.so.0+0x3bb36bf)"
srt="0x7fbf05000010 in srt_startup (/lib/x86_64-linux-gnu/libsrt-gnutls.so.1.5+0x10)"
leak_report library_only "$webkit" "0xa6767437a62a05ff  (<unknown module>)" \
  "0x7ffc6b559b1f  ([stack]+0x1bb1f)" "0x7fbf22000000 in start_thread nptl/pthread_create.c:442" "$srt"
leak_report engine_frame "$webkit" "0x55d0c1a3b2c1 in KOVAWebViewIOS::InitWebView(int, int, int, int, bool) /work/src/host/web/KOVAWebViewIOS.cpp:120"
leak_report engine_module "$webkit" "0x55d0c1a3b2c1  (/work/build-sanitize/bin/kova+0xf30ab)"
leak_report unknown_code "$webkit" "0x7f3c2e001234  (<unknown module>)"
leak_report allocator_only
leak_report other_library "0x7fbf05000010  (/lib/x86_64-linux-gnu/libcurl.so.4+0x10)"
# The cases run side by side (each in a folder of its own, for its run count), then are checked.
cases=()
while read -r name own note want; do
  case_dir="$work/case${#cases[@]}"
  mkdir "$case_dir"
  cp "$work/$name" "$case_dir/"
  sed -i "s|$work/$name.runs|$case_dir/runs|" "$case_dir/$name"
  args=("$case_dir/$name")
  [ "$note" = note ] && args=(--exit-note libc.so.6 "${args[@]}")
  (OWN=$own "$launcher" "${args[@]}" >"$case_dir/out" 2>&1; echo $? >"$case_dir/status") &
  cases+=("$name $own $note $want $case_dir")
done <<'CASES'
library_only 0 note 0
library_only 3 note 3
library_only 0 none 1
engine_frame 0 note 1
engine_module 0 note 1
unknown_code 0 note 1
allocator_only 0 note 1
other_library 0 note 1
CASES
wait
for entry in "${cases[@]}"; do
  read -r name own note want case_dir <<<"$entry"
  out=$(<"$case_dir/out")
  expect "$name(own $own, $note)" "$want" "$case_dir/runs" "game output" "$(<"$case_dir/status")" "$out"
  aside=no
  [[ $'\n'"$out" == *$'\n'"sanitizer_launcher: set aside a leak report wholly inside "* ]] && aside=yes
  if [ "$aside" != "$([ "$want" = "$own" ] && [ "$want" != 1 ] && echo yes || echo no)" ]; then
    echo "$name: the report was set aside: $aside"
    fail=1
  fi
done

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
