#!/bin/sh
# luacheck_scripts.sh ROOT STD: checks the samples and the Lua test scripts with luacheck and
# the engine's standard (STD, the generated kova_std.lua) and fails on every warning about a
# name the engine does not publish: an undefined global (W113) or an undefined field of one of
# the engine's globals (W143). Other luacheck warnings (unused variables, shadowing, long
# lines, globals the scripts set themselves) are style, not the engine's names: not counted.
set -eu
root=$1
std=$2
if ! command -v luacheck >/dev/null 2>&1; then
  echo "luacheck is not installed (scripts/install-deps.sh installs lua-check)"
  exit 1
fi
rc=$(mktemp)
trap 'rm -f "$rc"' EXIT
# The test scripts run with the kovatest module and the environment the host gives them.
cat > "$rc" <<RC
stds.kova = dofile("$std")
std = "luajit+kova"
-- globals a script sets itself (helpers, classes made with extend) are its own
allow_defined = true
RC
cd "$root"
# Fixtures that do not compile on purpose (a game with a syntax error) are left out.
files=""
for f in $(find samples -name main.lua; find tests -name '*.lua' | LC_ALL=C sort); do
  if luajit -b "$f" /dev/null 2>/dev/null; then files="$files $f"; fi
done
status=0
out=$(luacheck --config "$rc" --codes --no-color --formatter plain $files 2>&1) || status=$?
# 0 clean, 1 warnings, 2 syntax errors, 3 a critical error (the standard did not load)
if [ "$status" -ge 2 ]; then
  printf '%s\n' "$out" | grep -Ev '\(W[0-9]+\)' | head -20
  echo "luacheck could not check the scripts (status $status)"
  exit 1
fi
# W113 counts for the engine's names (KOVA..., kova, and the modules it publishes), not for
# a script's own globals; the allowed list holds the lines that test on purpose that a name
# is not published (each with its reason, in luacheck_allowed.txt: "file: name").
engine='(KOVA[A-Za-z0-9_]*|kova|ParticlePresets|sqlite3|curl|crypto|luasql|lc)'
bad=$(printf '%s\n' "$out" | grep -E "\(W143\)|\(W113\) accessing undefined variable '$engine'" || true)
allowed="$(dirname "$0")/luacheck_allowed.txt"
if [ -n "$bad" ] && [ -f "$allowed" ]; then
  while IFS= read -r entry; do
    case "$entry" in ''|'#'*) continue ;; esac
    file=${entry%%:*}
    name=$(printf '%s' "${entry#*: }" | sed 's/ *#.*//')
    bad=$(printf '%s\n' "$bad" | grep -v -F "$file:" | cat; printf '%s\n' "$bad" | grep -F "$file:" | grep -v -F "'$name'" | cat)
    bad=$(printf '%s\n' "$bad" | sed '/^$/d')
  done < "$allowed"
fi
if [ -n "$bad" ]; then
  printf '%s\n' "$bad"
  echo "luacheck: $(printf '%s\n' "$bad" | wc -l) warning(s) about names the engine does not publish"
  exit 1
fi
echo "luacheck: $(echo $files | wc -w) scripts, no unknown engine name"
