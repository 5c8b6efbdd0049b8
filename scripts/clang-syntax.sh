#!/usr/bin/env bash
# clang-syntax.sh [FOLDER [CMAKE OPTIONS...]]: compiles the engine's sources and the fuzz
# targets with clang, syntax only, as the project configures them (definitions, include paths,
# flags, unity batches; the options are passed on to CMake). The fuzzing build (`make fuzz`)
# is a clang build: this stops on what would break it, at a small part of its cost (no code
# generated, nothing linked). FOLDER (default build-clang-syntax) holds the configuration;
# each compile leaves an empty file where its object would be.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-clang-syntax}
shift || true
JOBS=${JOBS:-$(nproc)}
if ! command -v clang++ >/dev/null; then
  echo "clang-syntax.sh: clang++ not found (scripts/install-deps.sh fuzz installs it)" >&2
  exit 2
fi
rule() { echo "<CMAKE_$1_COMPILER> <DEFINES> <INCLUDES> <FLAGS> -fsyntax-only <SOURCE> && touch <OBJECT>"; }
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DKOVA_BENCH=OFF "$@" \
  "-DCMAKE_CXX_COMPILE_OBJECT=$(rule CXX)" "-DCMAKE_C_COMPILE_OBJECT=$(rule C)" >/dev/null
# Every object of the engine's libraries and of the fuzz targets; no program is linked.
mapfile -t objects < <(ninja -C "$dir" -t targets all | sed -n 's/^\(\(src\|tests\/fuzz\)\/[^:]*\.o\): .*/\1/p')
if [ ${#objects[@]} -eq 0 ]; then
  echo "clang-syntax.sh: no objects found in $dir" >&2
  exit 1
fi
ninja -C "$dir" -j "$JOBS" "${objects[@]}"
echo "clang-syntax.sh: ${#objects[@]} files compile with $(clang++ --version | head -n 1)"
