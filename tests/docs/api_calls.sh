#!/bin/sh
# api_calls.sh KOVA ROOT WORK: writes the call table from the descriptions and runs
# api_calls.lua with the engine's log in a file, inside a scratch folder.
set -eu
kova=$1
root=$2
work=$3
rm -rf "$work"
mkdir -p "$work/scratch"
luajit "$root/scripts/apidoc/apidoc.lua" --root "$root" calls "$work/calls.lua"
cd "$work/scratch"
: > "$work/log.txt"
KOVA_API_CALLS="$work/calls.lua" KOVA_API_CALLS_LOG="$work/log.txt" \
  "$kova" --headless --test --frames 30 "$root/tests/docs/api_calls.lua"
