#!/usr/bin/env bash
# update-golden.sh [NAME...]: makes the samples' frames of the current build their new
# references (samples/NAME/expected.png), for all samples or the ones named. Use it only after
# a change meant to alter what a sample shows, and look at every new reference before
# committing it. BUILD names the build folder (build by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${BUILD:-build}
cmake --build "$build" --target kova
regex='^golden\.'
if [ $# -gt 0 ]; then
  regex="^golden\\.($(IFS='|'; echo "$*"))\$"
fi
cd "$build"
KOVA_UPDATE_GOLDEN=1 ctest -R "$regex" --output-on-failure
git -C "$root" status --short -- samples
