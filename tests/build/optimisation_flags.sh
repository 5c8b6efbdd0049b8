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
    || { echo "$name: configure failed"; cat "$dir.log"; fail=1; return; }
  local got_engine got_test got_c
  got_engine=$(level "$dir" flags_probe probe.cpp)
  got_test=$(level "$dir" flags_test_probe probe.cpp)
  got_c=$(level "$dir" flags_c_probe probe.c)
  if [ "${got_engine##* }" != "${engine#none}" ] || [ "${got_test##* }" != "${test#none}" ] \
    || [ "${got_c##* }" != "${c#none}" ]; then
    echo "$name: engine '$got_engine', test '$got_test', C '$got_c';" \
      "expected the last levels $engine, $test and $c"
    fail=1
  else
    echo "$name: engine $got_engine, test $got_test, C $got_c"
  fi
}

check default -O3 -O1 -O3 --
check relwithdebinfo_given -O2 -O2 -O3 -- -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g -DNDEBUG"
check cxxflags_no_build_type -O2 -O2 -O3 CXXFLAGS=-O2 --
check cflags_no_build_type -O3 -O1 -O2 CFLAGS=-O2 --
check both_flags_no_build_type -O2 -O2 -Os CFLAGS=-Os CXXFLAGS=-O2 --
check release -O3 -O1 -O3 -- -DCMAKE_BUILD_TYPE=Release
check release_given -O2 -O2 -O3 -- -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2
# a second configure of a folder keeps what the builder, or the project, chose the first time
check relwithdebinfo_given -O2 -O2 -O3 --
check default -O3 -O1 -O3 --
check cflags_no_build_type -O3 -O1 -O2 --
exit $fail
