// LalrParserTest.cpp: the line-tracking stream, the lexer, the LALR driver and the trees it
// builds on the fixture grammars, and broken tables that must end a parse instead of looping.
#include "GrammarFixtures.h"
#include <services/grammar/USLalrParser.h>
#include <services/grammar/USLineTrackingStream.h>
#include <core/streams/USBlockStream.h>
#include <memory>
#include <vector>

namespace {

USCgt LoadFixture(const std::string& name) {
	USCgt tables;
	EXPECT_TRUE(tables.Load(GrammarFixturePath(name + ".tables").c_str())) << name;
	return tables;
}

std::unique_ptr<USSyntaxNode> ParseText(const USCgt& tables, const std::string& text) {
	USBlockStream block;
	block.SetBuffer(const_cast<char*>(text.data()), (uint32_t)text.size(), (uint32_t)text.size());
	USLalrParser parser(&tables);
	return std::unique_ptr<USSyntaxNode>(parser.Parse(block));
}

/// Every token up to the end of input as name:text@line.
std::vector<std::string> Tokens(const USCgt& tables, const std::string& text) {
	USBlockStream block;
	block.SetBuffer(const_cast<char*>(text.data()), (uint32_t)text.size(), (uint32_t)text.size());
	USLineTrackingStream stream(&block);
	USLalrParser parser(&tables);
	std::vector<std::string> tokens;
	USDfaToken token;
	do {
		parser.ReadToken(token, stream);
		tokens.push_back(token.mName + ":" + token.mText + "@" + std::to_string(token.mLine));
	} while (token.mKind != USCgtSymbol::END_OF_INPUT && tokens.size() < 100);
	return tokens;
}

} // namespace

TEST(LalrParserTest, LineTrackingStreamKeepsTheLineOfItsCursor) {
	std::string text = "a\nb\n\nc";
	USBlockStream block;
	block.SetBuffer(&text[0], (uint32_t)text.size(), (uint32_t)text.size());
	USLineTrackingStream stream(&block);
	EXPECT_EQ(stream.GetCaps(), (uint32_t)(USStreamBase::CAN_READ | USStreamBase::CAN_SEEK));
	const std::pair<uint32_t, uint32_t> walk[] = {{5, 4}, {2, 2}, {0, 1}, {4, 3}, {6, 4}, {1, 1}};
	for (const auto& step : walk) {
		EXPECT_EQ(stream.SetCursor(step.first), 0);
		EXPECT_EQ(stream.GetCursor(), step.first);
		EXPECT_EQ(stream.GetLine(), step.second) << "at " << step.first;
	}
	char buffer[16];
	EXPECT_EQ(stream.ReadBytes(buffer, sizeof(buffer)), 5u);  // never past the length
	EXPECT_EQ(stream.GetLine(), 4u);
	EXPECT_EQ(stream.SetCursor(7), -1);
	EXPECT_EQ(stream.GetLine(), 4u);
	EXPECT_EQ(USLineTrackingStream().GetCaps(), 0u);
}

TEST(LalrParserTest, LexerTakesTheLongestMatchWithTheFirstCharactersLine) {
	USCgt pair = LoadFixture("pair");
	USCgt expr = LoadFixture("expr");
	const struct {
		const USCgt& mTables;
		const char* mInput;
		std::vector<std::string> mTokens;
	} cases[] = {
		{pair, "abc def", {"Id:abc@1", "Whitespace: @1", "Id:def@1", "EOF:EOF@1"}},
		{pair, "abcdef", {"Id:abcdef@1", "EOF:EOF@1"}},
		{pair, "a\n\nb", {"Id:a@1", "Whitespace:\n\n@1", "Id:b@3", "EOF:EOF@3"}},
		// Nothing matches: one byte as an error token, then the lexer goes on.
		{pair, "#b", {"Error:#@1", "Id:b@1", "EOF:EOF@1"}},
		{pair, "", {"EOF:EOF@1"}},
		// "/" divides, "//" and "/*" win as the longer matches; "*/" beats "*".
		{expr, "8/2//x", {"Num:8@1", "/:/@1", "Num:2@1", "CommentLine://@1", "Error:x@1", "EOF:EOF@1"}},
		{expr, "2*/*", {"Num:2@1", "CommentEnd:*/@1", "*:*@1", "EOF:EOF@1"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.mInput);
		EXPECT_EQ(Tokens(c.mTables, c.mInput), c.mTokens);
	}
}

// Grammar builders put characters above U+00FF in sets: U+2028 and U+2029 once read as '('
// and ')' (white space), U+2000 and U+3000 as a zero byte that cut the set short. Such members
// are left out; every other member, one-byte ones above 0x7F too, is kept.
TEST(LalrParserTest, SetMembersAboveOneByteAreLeftOut) {
	GrammarDescription wide = FixtureDescription("expr");
	wide.mCharSets[0] = u"01234\u3000" u"56789\u2000";
	wide.mCharSets[1] = u"\u2028 \t\r\n\u2029\u00a0";
	std::string bytes = GrammarTableWriter::Write(wide);
	USCgt tables;
	ASSERT_TRUE(tables.Load(bytes.data(), bytes.size())) << tables.GetLoadError();
	EXPECT_EQ(tables.GetCharSets()[0].GetChars(), "0123456789");
	EXPECT_EQ(tables.GetCharSets()[1].GetChars(), " \t\r\n\xa0");

	USCgt plain = LoadFixture("expr");
	for (const char* input : {"(1 + 9)\t*(56)", "((7))", "8 / (42 - 3)"}) {
		SCOPED_TRACE(input);
		EXPECT_EQ(Tokens(tables, input), Tokens(plain, input));
		EXPECT_EQ(DescribeTree(ParseText(tables, input).get()), DescribeTree(ParseText(plain, input).get()));
	}
	EXPECT_EQ(Tokens(tables, "(9)").front(), "(:(@1");
}

TEST(LalrParserTest, FixtureGrammarsBuildTheirTrees) {
	const char* kNoTree = "-";
	const struct {
		const char* mGrammar;
		const char* mInput;
		const char* mTree;
	} cases[] = {
		{"pair", "abc def", "Pair#0(Id:abc Id:def)"},
		{"pair", " abc\t\ndef\n", "Pair#0(Id:abc Id:def)"},
		{"pair", "abcdef", kNoTree},       // one token: the input ends inside the rule
		{"pair", "abc", kNoTree},
		{"pair", "abc def ghi", kNoTree},  // syntax error
		{"pair", "abc #", kNoTree},        // lexical error
		// The empty rule's node has one child: a copy of the lookahead with id 0.
		{"empty", "a", "Stmt#0(Id:a Tail#2(EOF:EOF))"},
		{"empty", "a !", "Stmt#0(Id:a Tail#1(!:!))"},
		{"comments", "a // b c\nd", "List#0(List#1(Id:a) Id:d)"},
		{"comments", "a // to the end", "List#1(Id:a)"},
		{"comments", "a /* b # c */ d", "List#0(List#1(Id:a) Id:d)"},
		{"comments", "a /* b /* c */ d", "List#0(List#1(Id:a) Id:d)"},  // one end closes any nesting
		{"comments", "a /* b", kNoTree},                                 // the input ends in the comment
		{"comments", "a /* b /* c", kNoTree},
		{"comments", "a */ b", kNoTree},                                 // an end outside a comment
		{"comments", "a / b", kNoTree},
		{"expr", "1+2*3",
		 "Expr#0(Expr#2(Term#5(Factor#7(Num:1))) +:+ Term#3(Term#5(Factor#7(Num:2)) *:* Factor#7(Num:3)))"},
		{"expr", "8-4-2", "Expr#1(Expr#1(Expr#2(Term#5(Factor#7(Num:8))) -:- Term#5(Factor#7(Num:4))) -:- "
		                  "Term#5(Factor#7(Num:2)))"},
		{"expr", "(7) // seven\n/* and */ / 7",
		 "Expr#2(Term#4(Term#5(Factor#6((:( Expr#2(Term#5(Factor#7(Num:7))) ):))) /:/ Factor#7(Num:7)))"},
		{"expr", "(1+2", kNoTree},
		{"expr", "1+", kNoTree},
		{"expr", "2*/3", kNoTree},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(std::string(c.mGrammar) + ": " + c.mInput);
		USCgt tables = LoadFixture(c.mGrammar);
		EXPECT_EQ(DescribeTree(ParseText(tables, c.mInput).get()), c.mTree);
	}
}

TEST(LalrParserTest, NodesCarryRuleIdsSymbolIdsAndFirstLines) {
	USCgt expr = LoadFixture("expr");
	std::unique_ptr<USSyntaxNode> tree = ParseText(expr, "\n\n1\n+\n2");
	ASSERT_TRUE(tree);
	// Expr ::= Expr + Term: the rule's index, its head's name, its first child's line.
	EXPECT_EQ(tree->mID, 0u);
	EXPECT_EQ(tree->mName, "Expr");
	EXPECT_EQ(tree->mLine, 3u);
	EXPECT_TRUE(tree->mText.empty());
	ASSERT_EQ(tree->mChildren.size(), 3u);
	const USSyntaxNode* plus = tree->mChildren[1];
	EXPECT_FALSE(plus->IsNonTerminal());
	EXPECT_EQ(plus->mID, 9u);  // the symbol index of "+"
	EXPECT_EQ(plus->mLine, 4u);
	EXPECT_EQ(tree->mChildren[2]->mLine, 5u);

	USCgt empty = LoadFixture("empty");
	tree = ParseText(empty, "a\n\n");
	ASSERT_TRUE(tree);
	const USSyntaxNode* tail = tree->mChildren[1];
	ASSERT_EQ(tail->mChildren.size(), 1u);
	EXPECT_EQ(tail->mChildren[0]->mID, 0u);
	EXPECT_EQ(tail->mChildren[0]->mLine, 3u);  // the lookahead (end of input) is on line 3
	EXPECT_EQ(tail->mLine, 3u);
}

// Trees as deep as the input allows are built and freed without recursion.
TEST(LalrParserTest, DeeplyNestedInputParsesAndFrees) {
	USCgt expr = LoadFixture("expr");
	const size_t depth = 200000;
	std::string text = std::string(depth, '(') + "1" + std::string(depth, ')');
	std::unique_ptr<USSyntaxNode> tree = ParseText(expr, text);
	ASSERT_TRUE(tree);
	size_t levels = 0;
	for (const USSyntaxNode* node = tree.get(); node->IsNonTerminal(); ++levels) {
		node = node->mChildren.size() == 3 ? node->mChildren[1] : node->mChildren[0];
	}
	EXPECT_EQ(levels, depth * 3 + 3);
	EXPECT_FALSE(ParseText(expr, text + ")"));
}

// Tables that pass the index checks but would loop: each parse must end, with no tree.
TEST(LalrParserTest, BrokenTablesEndTheParse) {
	const char* kHead = R"(
		symbol EOF eof
		symbol Error error
		symbol Space whitespace
		symbol Id terminal
		symbol X nonterminal
		start X
		charset Letters ab
		charset Spaces \s
		initial 0 0
	)";
	const struct {
		const char* mWhat;
		const char* mTables;
		const char* mInput;
	} cases[] = {
		{"empty rule whose goto comes back", R"(
			rule X ::=
			dfa 0 Letters 1
			dfa 1 accept Id Letters 1
			lalr 0 EOF reduce 0 X goto 0
		)", ""},
		{"unit rule reduced for ever", R"(
			rule X ::= X
			rule X ::= Id
			dfa 0 Letters 1
			dfa 1 accept Id Letters 1
			lalr 0 Id shift 1 X goto 2
			lalr 1 EOF reduce 1
			lalr 2 EOF reduce 0
		)", "a"},
		{"reduction whose head has no goto", R"(
			rule X ::= Id
			dfa 0 Letters 1
			dfa 1 accept Id Letters 1
			lalr 0 Id shift 1 X reduce 0
			lalr 1 EOF reduce 0
		)", "a"},
		{"end of input shifted", R"(
			dfa 0 Letters 0
			lalr 0 EOF shift 0
		)", ""},
		{"lexer start state that accepts", R"(
			dfa 0 accept Space Spaces 0
			lalr 0 EOF accept
		)", "  a"},
		{"more pops than tokens", R"(
			rule X ::= Id Id Id
			dfa 0 Letters 1
			dfa 1 accept Id
			lalr 0 Id reduce 0 X goto 0
		)", "a"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.mWhat);
		USCgt tables;
		ASSERT_TRUE(TablesFromText(std::string(kHead) + c.mTables, tables)) << tables.GetLoadError();
		EXPECT_FALSE(ParseText(tables, c.mInput));
	}
	// Tables never loaded cannot parse.
	EXPECT_FALSE(ParseText(USCgt(), "a"));
}
