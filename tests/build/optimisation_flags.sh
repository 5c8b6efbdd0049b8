#!/usr/bin/env bash
# optimisation_flags.sh SRC: configures the one-file project of tests/build/flags-project, which
# takes its build type and optimisation level as the engine's build does, in scratch folders,
# and checks the levels an engine file, a test file and a C file compile at: the project's -O3
# and -O1 (-O3 for C) by default, and the builder's own when given, on the command line (even
# CMake's own default) or in CXXFLAGS or CFLAGS with no build type, each language's from its
# own flags.
set -euo pipefail
SRC="$1"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail=0

# level DIR TARGET FILE: the -O flags on the compile line of a target's file, in order.
level() {
  grep -A3 "build CMakeFiles/$2.dir/$3.o:" "$1/build.ninja" \
    | { grep -o -- ' -O[0-9sgz]' || true; } | tr -d ' ' | tr '\n' ' ' | sed 's/ $//'
}

# check NAME ENGINE TEST C [ENV=VALUE...] -- [CMAKE ARGS...]: the last -O flag on a compile
# line is the one the compiler uses; "none" is no -O at all.
check() {
  local name="$1" engine="$2" test="$3" c="$4"
  shift 4
  local envs=()
  while [ "$1" != "--" ]; do envs+=("$1"); shift; done
  shift
  local dir="$WORK/$name"
  env "${envs[@]}" cmake -S "$SRC/tests/build/flags-project" -B "$dir" -G Ninja \
    -DKOVA_SOURCE_DIR="$SRC" "$@" >"$dir.log" 2>&1 \
    || { echo "$name: configure failed"; cat "$dir.log"; return 1; }
  local got_engine got_test got_c
  got_engine=$(level "$dir" flags_probe probe.cpp)
  got_test=$(level "$dir" flags_test_probe probe.cpp)
  got_c=$(level "$dir" flags_c_probe probe.c)
  if [ "${got_engine##* }" != "${engine#none}" ] || [ "${got_test##* }" != "${test#none}" ] \
    || [ "${got_c##* }" != "${c#none}" ]; then
    echo "$name: engine '$got_engine', test '$got_test', C '$got_c';" \
      "expected the last levels $engine, $test and $c"
    return 1
  else
    echo "$name: engine $got_engine, test $got_test, C $got_c"
  fi
}

# Each configure takes seconds on a loaded machine: the folders are independent, so each group
# runs at once, and a group's output is printed in order once it is done.
pids=()
outs=()
start() { local out="$WORK/out.${#outs[@]}"; outs+=("$out"); check "$@" >"$out" 2>&1 & pids+=($!); }
finish() {
  local i
  for i in "${!pids[@]}"; do wait "${pids[$i]}" || fail=1; cat "${outs[$i]}"; done
  pids=()
  outs=()
}

start default -O3 -O1 -O3 --
start relwithdebinfo_given -O2 -O2 -O3 -- -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g -DNDEBUG"
start cxxflags_no_build_type -O2 -O2 -O3 CXXFLAGS=-O2 --
start cflags_no_build_type -O3 -O1 -O2 CFLAGS=-O2 --
start both_flags_no_build_type -O2 -O2 -Os CFLAGS=-Os CXXFLAGS=-O2 --
start release -O3 -O1 -O3 -- -DCMAKE_BUILD_TYPE=Release
start release_given -O2 -O2 -O3 -- -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2
finish
# a second configure of a folder keeps what the builder, or the project, chose the first time
start relwithdebinfo_given -O2 -O2 -O3 --
start default -O3 -O1 -O3 --
start cflags_no_build_type -O3 -O1 -O2 --
finish
exit $fail
