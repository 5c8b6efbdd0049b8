#!/usr/bin/env bash
# optimisation_flags.sh SRC: configures the one-file project of tests/build/flags-project, which
# takes its build type and optimisation level as the engine's build does, in scratch folders,
# and checks the levels an engine file and a test file compile at: the project's -O3 and -O1
# by default, and the builder's own for both when given, on the command line (even CMake's own
# default) or in CXXFLAGS with no build type.
set -euo pipefail
SRC="$1"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail=0

# level DIR TARGET: the -O flags on the compile line of a target's file, in order.
level() {
  grep -A3 "build CMakeFiles/$2.dir/probe.cpp.o:" "$1/build.ninja" \
    | grep -o -- ' -O[0-9sgz]' | tr -d ' ' | tr '\n' ' ' | sed 's/ $//'
}

# check NAME ENGINE TEST [ENV=VALUE...] -- [CMAKE ARGS...]: the last -O flag on a compile line
# is the one the compiler uses.
check() {
  local name="$1" engine="$2" test="$3"
  shift 3
  local envs=()
  while [ "$1" != "--" ]; do envs+=("$1"); shift; done
  shift
  local dir="$WORK/$name"
  env "${envs[@]}" cmake -S "$SRC/tests/build/flags-project" -B "$dir" -G Ninja \
    -DKOVA_SOURCE_DIR="$SRC" "$@" >"$dir.log" 2>&1 \
    || { echo "$name: configure failed"; cat "$dir.log"; fail=1; return; }
  local got_engine got_test
  got_engine=$(level "$dir" flags_probe)
  got_test=$(level "$dir" flags_test_probe)
  if [ "${got_engine##* }" != "$engine" ] || [ "${got_test##* }" != "$test" ]; then
    echo "$name: engine '$got_engine', test '$got_test'; expected the last levels $engine and $test"
    fail=1
  else
    echo "$name: engine $got_engine, test $got_test"
  fi
}

check default -O3 -O1 --
check relwithdebinfo_given -O2 -O2 -- -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g -DNDEBUG"
check cxxflags_no_build_type -O2 -O2 CXXFLAGS=-O2 --
check release -O3 -O1 -- -DCMAKE_BUILD_TYPE=Release
check release_given -O2 -O2 -- -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2
# a second configure of a folder keeps what the builder, or the project, chose the first time
check relwithdebinfo_given -O2 -O2 --
check default -O3 -O1 --
exit $fail
