// GrammarTablesTest.cpp: compiled grammar tables: the writer and the loader agree on every
// fixture, the format's corner cases, and damaged files refused without touching the tables.
#include "GrammarFixtures.h"
#include <functional>

namespace {

// Checks compiled grammar tables by writing a GrammarDescription to bytes, loading them into a
// USCgt and comparing the two field by field. ToBytes turns the description's 16-bit text into the
// loader's form, and ExpectTablesMatch makes the comparison for both good and refused files. The
// damage test builds its bad files first, from edited descriptions, hand-written records and cut
// bytes, then loads each over a good set of tables that must survive. Expected indexes refer to
// the committed fixtures, so a change to those can require changes here.
std::string ToBytes(const std::u16string& text) {
	std::string out;
	for (char16_t unit : text) out.push_back((char)(unit & 0xff));
	return out.substr(0, out.find('\0'));
}

// The sizes are asserted before each loop because the loops index both sides. A failed ASSERT
// returns from this helper only; the calling test is marked failed but carries on.
void ExpectTablesMatch(const GrammarDescription& grammar, const USCgt& tables) {
	EXPECT_EQ(tables.GetHeader(), ToBytes(grammar.mHeader));
	EXPECT_EQ(tables.GetName(), ToBytes(grammar.mName));
	EXPECT_EQ(tables.GetVersion(), ToBytes(grammar.mVersion));
	EXPECT_EQ(tables.GetAuthor(), ToBytes(grammar.mAuthor));
	EXPECT_EQ(tables.GetAbout(), ToBytes(grammar.mAbout));
	EXPECT_EQ(tables.IsCaseSensitive(), grammar.mCaseSensitive);
	EXPECT_EQ(tables.GetStartSymbol(), grammar.mStartSymbol);
	EXPECT_EQ(tables.GetInitialDfaState(), grammar.mInitialDfaState);
	EXPECT_EQ(tables.GetInitialLalrState(), grammar.mInitialLalrState);

	ASSERT_EQ(tables.GetSymbols().size(), grammar.mSymbols.size());
	for (size_t i = 0; i < grammar.mSymbols.size(); ++i) {
		EXPECT_EQ(tables.GetSymbols()[i].mIndex, i);
		EXPECT_EQ(tables.GetSymbols()[i].mName, ToBytes(grammar.mSymbols[i].mName));
		EXPECT_EQ(tables.GetSymbols()[i].mKind, grammar.mSymbols[i].mKind);
	}
	ASSERT_EQ(tables.GetCharSets().size(), grammar.mCharSets.size());
	for (size_t i = 0; i < grammar.mCharSets.size(); ++i) {
		// This comparison holds only for sets whose members fit in one byte. For x, U+0161, y the
		// loader gives "xy", while ToBytes would keep the low byte and give "xay".
		EXPECT_EQ(tables.GetCharSets()[i].GetChars(), ToBytes(grammar.mCharSets[i]));
	}
	ASSERT_EQ(tables.GetRules().size(), grammar.mRules.size());
	for (size_t i = 0; i < grammar.mRules.size(); ++i) {
		EXPECT_EQ(tables.GetRules()[i].mHead, grammar.mRules[i].mHead);
		EXPECT_EQ(tables.GetRules()[i].mSymbols, grammar.mRules[i].mSymbols);
	}
	ASSERT_EQ(tables.GetDfaStates().size(), grammar.mDfaStates.size());
	for (size_t i = 0; i < grammar.mDfaStates.size(); ++i) {
		const USDfaState& state = tables.GetDfaStates()[i];
		const GrammarDescription::DfaState& expected = grammar.mDfaStates[i];
		EXPECT_EQ(state.mIndex, i);
		EXPECT_EQ(state.mAccepts, expected.mAccepts);
		// The accept symbol is compared only for accepting states; in the others its value is left
		// unchecked.
		if (expected.mAccepts) {
			EXPECT_EQ(state.mAcceptSymbol, expected.mAcceptSymbol);
		}
		ASSERT_EQ(state.mEdges.size(), expected.mEdges.size());
		for (size_t e = 0; e < expected.mEdges.size(); ++e) {
			EXPECT_EQ(state.mEdges[e].mCharSet, expected.mEdges[e].mCharSet);
			EXPECT_EQ(state.mEdges[e].mTarget, expected.mEdges[e].mTarget);
		}
	}
	ASSERT_EQ(tables.GetLalrStates().size(), grammar.mLalrStates.size());
	for (size_t i = 0; i < grammar.mLalrStates.size(); ++i) {
		const USLalrState& state = tables.GetLalrStates()[i];
		EXPECT_EQ(state.mIndex, i);
		ASSERT_EQ(state.mActions.size(), grammar.mLalrStates[i].size());
		for (size_t a = 0; a < state.mActions.size(); ++a) {
			EXPECT_EQ(state.mActions[a].mSymbol, grammar.mLalrStates[i][a].mSymbol);
			EXPECT_EQ(state.mActions[a].mAction, grammar.mLalrStates[i][a].mAction);
			EXPECT_EQ(state.mActions[a].mTarget, grammar.mLalrStates[i][a].mTarget);
		}
	}
}

// Loads from memory through the overload that takes a size, so zero bytes inside the data don't
// end it.
bool LoadBytes(USCgt& tables, const std::string& bytes) {
	return tables.Load(bytes.data(), bytes.size());
}

} // namespace

// The committed fixtures are exactly what the writer makes of their descriptions, and each
// loads back into the tables it describes (from the file, through the file layer).
TEST(GrammarTablesTest, FixturesRoundTripThroughWriterAndLoader) {
	for (const char* name : {"pair", "empty", "comments", "expr"}) {
		SCOPED_TRACE(name);
		GrammarDescription grammar = FixtureDescription(name);
		std::string path = GrammarFixturePath(std::string(name) + ".tables");
		// An EXPECT, so when the committed file is out of date the load below is still tried and
		// compared.
		EXPECT_EQ(GrammarTableWriter::Write(grammar), ReadWholeFile(path)) << "run kova_grammar_tables again";
		USCgt tables;
		ASSERT_TRUE(tables.Load(path.c_str())) << tables.GetLoadError();
		EXPECT_TRUE(tables.GetLoadError().empty());
		EXPECT_TRUE(tables.IsUsable());
		ExpectTablesMatch(grammar, tables);
	}
}

TEST(GrammarTablesTest, FormatCornerCases) {
	GrammarDescription grammar = FixtureDescription("pair");
	// Texts keep each unit's low byte and end at the first zero byte; character sets leave
	// out members above one byte.
	grammar.mCharSets[0] = u"abc";
	grammar.mCharSets[1] = u"x\u0161y\u0100z";
	// The same characters as set 1, read as text: U+0161 has low byte 0x61, which is 'a', and
	// U+0100 has low byte zero, which ends the text. The author becomes "xay" while the set
	// becomes "xyz".
	grammar.mAuthor = u"x\u0161y\u0100z";
	grammar.mAbout = u"";
	// A lexer state written with entry count 5 has no edges.
	grammar.mDfaStates[2].mEdges.clear();
	USCgt tables;
	ASSERT_TRUE(LoadBytes(tables, GrammarTableWriter::Write(grammar))) << tables.GetLoadError();
	EXPECT_EQ(tables.GetCharSets()[0].GetChars(), "abc");
	EXPECT_EQ(tables.GetCharSets()[1].GetChars(), "xyz");
	EXPECT_EQ(tables.GetAuthor(), "xay");
	EXPECT_EQ(tables.GetAbout(), "");
	EXPECT_TRUE(tables.GetDfaStates()[2].mEdges.empty());
	EXPECT_TRUE(tables.GetDfaStates()[2].mAccepts);

	// A rule written with entry count 4 has an empty right-hand side.
	ASSERT_TRUE(tables.Load(GrammarFixturePath("empty.tables").c_str()));
	EXPECT_TRUE(tables.GetRules()[2].mSymbols.empty());
	EXPECT_EQ(tables.GetRules()[2].mHead, 6);

	// Loading another file replaces every table its counts size.
	ASSERT_TRUE(tables.Load(GrammarFixturePath("expr.tables").c_str()));
	// The same object held the pair and then the empty grammar, so entries left over from either
	// would show up here.
	ExpectTablesMatch(FixtureDescription("expr"), tables);

	ASSERT_NE(tables.FindTerminal("Num"), nullptr);
	EXPECT_EQ(tables.FindTerminal("Num")->mIndex, 12);
	EXPECT_EQ(tables.FindTerminal("Expr"), nullptr);  // a nonterminal
	EXPECT_EQ(tables.FindTerminal("num"), nullptr);   // exact match only
	EXPECT_EQ(tables.FindTerminal(nullptr), nullptr);
}

// Every index is checked, records before the table counts are refused, and every read is
// bounded; a refused file leaves the previous tables as they were.
TEST(GrammarTablesTest, DamagedFilesAreRefusedAndKeepTheTables) {
	using Edit = std::function<void(GrammarDescription&)>;
	// Each edit puts one index of the expr grammar out of range. What mTarget must be checked
	// against depends on the action: a parser state for shift and goto, a rule for reduce. The
	// trees in the parser tests use rules 0 to 7, so reduce rule 8 is just past the last. The
	// positions edited are those of the fixture, so reordering expr.grammar would aim these edits
	// elsewhere.
	const std::pair<const char*, Edit> edits[] = {
		{"start symbol", [](GrammarDescription& g) { g.mStartSymbol = 16; }},
		{"initial lexer state", [](GrammarDescription& g) { g.mInitialDfaState = 12; }},
		{"initial parser state", [](GrammarDescription& g) { g.mInitialLalrState = 16; }},
		{"rule head", [](GrammarDescription& g) { g.mRules[3].mHead = 99; }},
		{"rule symbol", [](GrammarDescription& g) { g.mRules[6].mSymbols[1] = 16; }},
		{"accepted symbol", [](GrammarDescription& g) { g.mDfaStates[1].mAcceptSymbol = 16; }},
		{"edge character set", [](GrammarDescription& g) { g.mDfaStates[0].mEdges[2].mCharSet = 8; }},
		{"edge target", [](GrammarDescription& g) { g.mDfaStates[8].mEdges[1].mTarget = 12; }},
		{"action symbol", [](GrammarDescription& g) { g.mLalrStates[2][0].mSymbol = 0xFFFF; }},
		{"shift target", [](GrammarDescription& g) { g.mLalrStates[0][0].mTarget = 16; }},
		{"goto target", [](GrammarDescription& g) { g.mLalrStates[0][2].mTarget = 300; }},
		{"reduce rule", [](GrammarDescription& g) { g.mLalrStates[3][0].mTarget = 8; }},
	};
	const GrammarDescription expr = FixtureDescription("expr");
	std::vector<std::pair<std::string, std::string>> files;
	for (const auto& edit : edits) {
		// A fresh copy for every edit, so each file carries a single fault and a refusal can be
		// put down to it.
		GrammarDescription grammar = expr;
		edit.second(grammar);
		files.emplace_back(edit.first, GrammarTableWriter::Write(grammar));
	}

	// Record-level damage, written record by record.
	auto small = [](const std::function<void(GrammarTableWriter&)>& body) {
		GrammarTableWriter out;
		out.Header(u"damaged");
		body(out);
		return out.Bytes();
	};
	// The entry count includes the record's letter: 6 is 'T' plus five numbers. With every count
	// at 1, index 0 is the only valid one in each table.
	auto counts = [](GrammarTableWriter& out) {
		out.Record('T', 6);
		for (int i = 0; i < 5; ++i) out.Int(1);
	};
	// The index is a parameter so that a case can pass one outside the table.
	auto symbol = [](GrammarTableWriter& out, uint16_t index) {
		out.Record('S', 4);
		out.Int(index);
		out.String(u"A");
		out.Int(0);
	};
	// The smallest lexer and parser states: no edges, no actions, and entry counts 5 and 3
	// including the letter.
	auto state = [](GrammarTableWriter& out) {
		out.Record('D', 5);
		out.Int(0);
		out.Bool(false);
		out.Int(0);
		out.Empty();
		out.Record('L', 3);
		out.Int(0);
		out.Empty();
	};
	files.emplace_back("record before the counts", small([&](GrammarTableWriter& out) {
		symbol(out, 0);
		counts(out);
		state(out);
	}));
	files.emplace_back("counts twice", small([&](GrammarTableWriter& out) {
		counts(out);
		symbol(out, 0);
		counts(out);
		symbol(out, 0);
		state(out);
	}));
	// Symbol 1 in a table of one entry: the first index past the end.
	files.emplace_back("symbol index", small([&](GrammarTableWriter& out) {
		counts(out);
		symbol(out, 1);
		state(out);
	}));
	// The letter, an index and a head make three entries; even a rule with an empty right-hand
	// side has four.
	files.emplace_back("rule with three entries", small([&](GrammarTableWriter& out) {
		counts(out);
		symbol(out, 0);
		out.Record('R', 3);
		out.Int(0);
		out.Int(0);
		state(out);
	}));
	// One entry short of the five that a lexer state without edges has.
	files.emplace_back("lexer state with four entries", small([&](GrammarTableWriter& out) {
		counts(out);
		symbol(out, 0);
		out.Record('D', 4);
		out.Int(0);
		out.Bool(false);
		out.Int(0);
	}));
	// One entry short of the three that the state helper writes for a parser state without
	// actions.
	files.emplace_back("parser state with two entries", small([&](GrammarTableWriter& out) {
		counts(out);
		symbol(out, 0);
		out.Record('L', 2);
		out.Int(0);
	}));
	files.emplace_back("string without its end", small([&](GrammarTableWriter& out) {
		counts(out);
		out.Record('S', 4);
		out.Int(0);
		// The length is passed because the literal contains a zero byte; without it the string
		// would stop after "SA" and the case would test other bytes.
		out.Raw(std::string("SA\0B", 4));
	}));
	const std::string whole = ReadWholeFile(GrammarFixturePath("expr.tables"));
	files.emplace_back("cut inside the last record", whole.substr(0, whole.size() - 1));
	files.emplace_back("cut inside the header", whole.substr(0, 5));
	// All the records before the extra byte are good, so this passes only if the loader also looks
	// at what follows the last one.
	files.emplace_back("one stray byte after the records", whole + "M");

	for (const auto& file : files) {
		SCOPED_TRACE(file.first);
		// New tables for each file, filled from pair first, so damage done by one case can't hide
		// or cause a failure in the next.
		USCgt tables;
		ASSERT_TRUE(tables.Load(GrammarFixturePath("pair.tables").c_str()));
		EXPECT_FALSE(LoadBytes(tables, file.second));
		EXPECT_FALSE(tables.GetLoadError().empty());
		// Compares the header text too: bytes that are refused must leave even that alone, unlike
		// a file that can't be opened, tested at the end.
		ExpectTablesMatch(FixtureDescription("pair"), tables);
	}

	// Every cut of a real file loads or is refused without reading outside it (the
	// sanitizer build watches the reads).
	for (size_t size = 0; size < whole.size(); ++size) {
		USCgt tables;
		// The result is ignored because either outcome is allowed. The cut is a string of its own,
		// starting with the empty one, so the bytes removed are not there to be read by mistake.
		LoadBytes(tables, whole.substr(0, size));
	}

	// A file that cannot be opened keeps the tables and only forgets the header text.
	USCgt tables;
	ASSERT_TRUE(tables.Load(GrammarFixturePath("pair.tables").c_str()));
	EXPECT_FALSE(tables.Load(GrammarFixturePath("missing.tables").c_str()));
	// The cleared header is why ExpectTablesMatch can't be used here; the name stands in for the
	// tables that were kept.
	EXPECT_EQ(tables.GetHeader(), "");
	EXPECT_EQ(tables.GetName(), "Pair");
	EXPECT_TRUE(tables.IsUsable());
	// Tables that never had a successful load are not usable, while the ones above stay usable
	// after a failed second load.
	EXPECT_FALSE(USCgt().IsUsable());
}
