#!/usr/bin/env bash
# optimisation_flags.sh SRC: configures the one-file project of tests/build/flags-project, which
# takes its build type and optimisation level as the engine's build does, in scratch folders,
# and checks the level its file compiles at: the project's -O3 by default, and the builder's
# own when given, on the command line (even CMake's own default) or in CXXFLAGS with no build
# type.
set -euo pipefail
SRC="$1"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail=0

# check NAME WANT [ENV=VALUE...] -- [CMAKE ARGS...]: the last -O flag on the compile line is
# the one the compiler uses.
check() {
  local name="$1" want="$2"
  shift 2
  local envs=()
  while [ "$1" != "--" ]; do envs+=("$1"); shift; done
  shift
  local dir="$WORK/$name"
  env "${envs[@]}" cmake -S "$SRC/tests/build/flags-project" -B "$dir" -G Ninja \
    -DKOVA_SOURCE_DIR="$SRC" "$@" >"$dir.log" 2>&1 \
    || { echo "$name: configure failed"; cat "$dir.log"; fail=1; return; }
  local got
  got=$(grep -A3 'build CMakeFiles/flags_probe.dir/probe.cpp.o:' "$dir/build.ninja" \
    | grep -o -- ' -O[0-9sgz]' | tr -d ' ' | tr '\n' ' ' | sed 's/ $//')
  if [ "${got##* }" != "$want" ]; then
    echo "$name: compiles with '$got', expected the last level to be $want"
    fail=1
  else
    echo "$name: $got"
  fi
}

check default -O3 --
check relwithdebinfo_given -O2 -- -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g -DNDEBUG"
check cxxflags_no_build_type -O2 CXXFLAGS=-O2 --
check release_build_type -O3 -- -DCMAKE_BUILD_TYPE=Release
# a second configure of a folder keeps what the builder gave the first time
check relwithdebinfo_given -O2 --
exit $fail
