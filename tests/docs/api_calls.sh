#!/bin/sh
# api_calls.sh KOVA ROOT WORK: writes the call table (arguments, returns, makers) from the descriptions and runs
# api_calls.lua with the engine's log in a file, inside a scratch folder.
set -eu
kova=$1
root=$2
work=$3
rm -rf "$work"
mkdir -p "$work/scratch"
luajit "$root/scripts/apidoc/apidoc.lua" --root "$root" calls "$work/calls.lua"
# The host works in the script's folder: the script runs from a copy in the scratch folder,
# so files the calls make ("a") land there, never in the source tree.
cp "$root/tests/docs/api_calls.lua" "$work/scratch/"
cd "$work/scratch"
: > "$work/log.txt"
KOVA_API_CALLS="$work/calls.lua" KOVA_API_CALLS_LOG="$work/log.txt" \
  "$kova" --headless --test --frames 30 "$work/scratch/api_calls.lua"
