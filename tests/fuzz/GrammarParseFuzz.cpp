// GrammarParseFuzz.cpp: libFuzzer target: arbitrary text against the fixed expression
// grammar (tests/data/grammar/expr.tables, with line and block comments). A tree that comes
// back must be well formed: terminals hold matched text, nonterminals name a rule of the
// grammar with one child per right-hand-side symbol, and lines never go backwards.
#include <services/grammar/USCgt.h>
#include <services/grammar/USLalrParser.h>
#include <core/streams/USBlockStream.h>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

const USCgt& Tables() {
	static USCgt tables;
	static bool loaded = tables.Load(KOVA_FUZZ_GRAMMAR);
	if (!loaded) abort();
	return tables;
}

void Check(const USSyntaxNode* root, const USCgt& tables) {
	std::vector<const USSyntaxNode*> pending{root};
	uint32_t lastLine = 0;
	while (!pending.empty()) {
		const USSyntaxNode* node = pending.back();
		pending.pop_back();
		if (!node) abort();
		if (node->IsNonTerminal()) {
			if (node->mID >= tables.GetRules().size()) abort();
			const USCgtRule& rule = tables.GetRules()[node->mID];
			size_t expected = rule.mSymbols.empty() ? 1 : rule.mSymbols.size();
			if (node->mChildren.size() != expected) abort();
			if (node->mName != tables.GetSymbols()[rule.mHead].mName) abort();
			for (size_t i = node->mChildren.size(); i-- > 0;) pending.push_back(node->mChildren[i]);
		} else {
			if (node->mText.empty() || node->mLine < lastLine) abort();
			lastLine = node->mLine;
		}
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	const USCgt& tables = Tables();
	USBlockStream block;
	block.SetBuffer(const_cast<uint8_t*>(data), (uint32_t)size, (uint32_t)size);
	USLalrParser parser(&tables);
	USSyntaxNode* tree = parser.Parse(block);
	if (tree) Check(tree, tables);
	delete tree;
	return 0;
}
