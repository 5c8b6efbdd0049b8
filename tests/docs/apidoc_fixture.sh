#!/bin/sh
# apidoc_fixture.sh ROOT WORK: the generator on a fixture tree (tests/docs/fixtures): lint
# reports each broken block at its line and nothing else (a parameter or return without a text
# of its own, an optional return that does not say when it is absent among them), and the
# definition files and the luacheck standard hold what the good blocks say (dot-called functions
# of objects, a no-new class's new, listeners typed from events, a module only require gives, a
# text continued over lines joined by one space, an overload's variable results).
set -eu
root=$1
work=$2
apidoc="luajit $root/scripts/apidoc/apidoc.lua --root $root/tests/docs/fixtures"
rm -rf "$work"
mkdir -p "$work"
if $apidoc lint > "$work/lint.txt" 2>/dev/null; then
  echo "lint passed a tree with broken blocks"
  exit 1
fi
diff -u "$root/tests/docs/fixtures/lint_expected.txt" "$work/lint.txt"
$apidoc generate --pages "$work/pages" --defs "$work/defs"
cat "$work"/defs/kova-*.lua > "$work/defs.txt"
defs="$work/defs.txt"
for line in \
  '---@class KOVAWidget : KOVABase' \
  '---@field EVENT_PRESS integer event: listener(widget: KOVAWidget, x: number); pressed' \
  '---@field label string the label' \
  '---@param w? number the width in pixels (default 0)' \
  '---@overload fun(self: KOVAWidget, size: table)' \
  '---@return KOVAWidget' \
  '---@return number h the height in pixels' \
  'function KOVAWidget:setSize(w, h, d) end' \
  '---@param callback fun(a: integer): boolean the function called back' \
  '---@return boolean? ok what the callback answered; nil when it answered nothing' \
  '---@field make fun(x: number): number A function the objects carry that takes no object.' \
  '---@param listener? fun(gadget: KOVAGadget, n: integer) the function called on the event; absent removes it' \
  '---@overload fun(self: KOVAGadget, keys: string): ...: boolean' \
  'function KOVAGadget.new() end'; do
  grep -q -F -x -- "$line" "$defs" || { echo "missing from the definitions: $line"; exit 1; }
done
# a no-new class's new returns nothing; a module only require gives is a file of its own
grep -q -F -x -- '---@return KOVAGadget' "$defs" && { echo "KOVAGadget.new is declared to return an object"; exit 1; }
grep -q -F -x -- '---@meta gizmo' "$work/defs/kova-module-gizmo.lua" \
  && grep -q -F -x -- 'return gizmo' "$work/defs/kova-module-gizmo.lua" \
  || { echo "gizmo has no definition file of its own"; exit 1; }
grep -q '"gizmo"' "$work/defs/kova_std.lua" && { echo "gizmo is in the luacheck standard's globals"; exit 1; }
grep -q -F '["KOVAWidget"] = { other_fields = false, fields = { ["EVENT_PRESS"] = {}, ["LARGE"] = {}, ["SMALL"] = {}, ["label"] = { other_fields = true } } }' "$work/defs/kova_std.lua" \
  || { echo "the luacheck standard lacks KOVAWidget's fields"; cat "$work/defs/kova_std.lua"; exit 1; }
test -f "$work/pages/KOVAWidget.md" && test -f "$work/pages/README.md"
echo "apidoc: the fixture's blocks read, report and generate as expected"
