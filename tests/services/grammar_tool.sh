#!/bin/sh
# grammar_tool.sh TOOL DATA WORK: kova_grammar_tables refuses each description whose tables
# the engine's loader would refuse (DATA/grammar/refused): it says why on one line, writes
# nothing and exits with 1; a good description still gives its committed tables.
set -u
tool=$1 data=$2/grammar work=$3
mkdir -p "$work"
fail=0
refused() {  # description, why
	out="$work/refused.tables"
	rm -f "$out"
	said=$("$tool" "$data/refused/$1.grammar" "$out" 2>&1)
	status=$?
	if [ "$status" -ne 1 ] || [ -e "$out" ] || [ "$said" != "$data/refused/$1.grammar: the engine refuses these tables: $2" ]; then
		echo "$1: exit status $status, tables $([ -e "$out" ] && echo written || echo not written), said: $said"
		fail=1
	fi
}
refused no_lexer "the initial lexer state is out of range"
refused shift_past_the_states "parser state 1: target out of range"
if ! "$tool" "$data/expr.grammar" "$work/expr.tables" || ! cmp -s "$work/expr.tables" "$data/expr.tables"; then
	echo "expr: the tool did not write the committed tables"
	fail=1
fi
[ "$fail" -eq 0 ] && echo "the tool refuses what the engine refuses"
exit "$fail"
