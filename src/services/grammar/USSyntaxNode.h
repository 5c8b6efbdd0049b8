// USSyntaxNode.h: one node of a syntax tree: a terminal (a token) or a nonterminal (a reduced
// rule) with its children in rule order.
#pragma once
#include <core/strings/STLString.h>
#include <cstdint>
#include <vector>

class USSyntaxNode {
public:
	USSyntaxNode();
	/// Deletes the whole subtree without recursion, so trees of any depth can go.
	~USSyntaxNode();
	USSyntaxNode(const USSyntaxNode&) = delete;
	USSyntaxNode& operator=(const USSyntaxNode&) = delete;

	/// True when the node has children (a reduced rule).
	bool IsNonTerminal() const { return !mChildren.empty(); }

	/// Terminal: the symbol index. Nonterminal: the index of the rule that was reduced.
	uint32_t mID = 0;
	/// Terminal: its token's line. Nonterminal: its first child's line (0 when that is missing).
	uint32_t mLine = 0;
	/// Terminal: the symbol's name. Nonterminal: the name of the rule's head symbol.
	STLString mName;
	/// Terminal: the matched text. Nonterminal: empty.
	STLString mText;
	/// Owned; in rule order. A child may be null when the tables shift a token that is not
	/// a terminal.
	std::vector<USSyntaxNode*> mChildren;
};
