// GrammarFixtures.h: shared helpers of the grammar tests: the committed fixtures, tables
// made from description text, and a one-line picture of a syntax tree.
#pragma once
#include <support/GrammarTableWriter.h>
#include <services/grammar/USCgt.h>
#include <services/grammar/USSyntaxNode.h>
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <string>

inline std::string GrammarFixturePath(const std::string& file) {
	return std::string(KOVA_TEST_DATA_DIR) + "/grammar/" + file;
}

inline std::string ReadWholeFile(const std::string& path) {
	std::ifstream in(path, std::ios::binary);
	std::stringstream bytes;
	bytes << in.rdbuf();
	return bytes.str();
}

/// The description of a committed fixture (pair, empty, comments, expr).
inline GrammarDescription FixtureDescription(const std::string& name) {
	GrammarDescription grammar;
	std::string error;
	EXPECT_TRUE(ParseGrammarDescription(ReadWholeFile(GrammarFixturePath(name + ".grammar")), grammar, &error))
		<< name << ": " << error;
	return grammar;
}

/// Tables loaded from description text written in a test.
inline bool TablesFromText(const std::string& text, USCgt& tables) {
	GrammarDescription grammar;
	std::string error;
	if (!ParseGrammarDescription(text, grammar, &error)) {
		ADD_FAILURE() << error;
		return false;
	}
	std::string bytes = GrammarTableWriter::Write(grammar);
	return tables.Load(bytes.data(), bytes.size());
}

/// Terminals as name:text, nonterminals as name#rule(children), "-" for no tree (or a
/// missing child). Recursive: for the small trees of the tests only.
inline std::string DescribeTree(const USSyntaxNode* node) {
	if (!node) return "-";
	if (!node->IsNonTerminal()) return node->mName + ":" + node->mText;
	std::string out = node->mName + "#" + std::to_string(node->mID) + "(";
	for (size_t i = 0; i < node->mChildren.size(); ++i) {
		out += (i ? " " : "") + DescribeTree(node->mChildren[i]);
	}
	return out + ")";
}
