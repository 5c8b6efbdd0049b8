#!/usr/bin/env bash
# make-strings.sh: compiles the ui sample's French catalogue (fr.po) into fr.mo, the file the
# sample's text bundle reads. Needs gettext's msgfmt.
set -euo pipefail
cd "$(dirname "$0")"
msgfmt -o fr.mo fr.po
