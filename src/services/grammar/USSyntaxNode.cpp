// USSyntaxNode.cpp: deleting a subtree with an explicit stack instead of recursion.
#include <services/grammar/USSyntaxNode.h>
#include <utility>

USSyntaxNode::USSyntaxNode() {}

USSyntaxNode::~USSyntaxNode() {
	if (mChildren.empty()) return;
	// Every node taken off the stack hands its children to the stack first, so each delete
	// below meets a childless node and never recurses.
	std::vector<USSyntaxNode*> pending;
	pending.swap(mChildren);
	while (!pending.empty()) {
		USSyntaxNode* node = pending.back();
		pending.pop_back();
		if (!node) continue;
		for (USSyntaxNode* child : node->mChildren) pending.push_back(child);
		node->mChildren.clear();
		delete node;
	}
}
