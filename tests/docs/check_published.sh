#!/bin/sh
# check_published.sh KOVA ROOT WORK: dumps what a started context publishes (dump_api.lua)
# and has the generator compare it with the descriptions.
set -eu
kova=$1
root=$2
work=$3
mkdir -p "$work"
rm -f "$work/published.lua"
KOVA_API_DUMP="$work/published.lua" "$kova" --headless --test --frames 30 "$root/tests/docs/dump_api.lua"
luajit "$root/scripts/apidoc/apidoc.lua" --root "$root" check-published "$work/published.lua"
