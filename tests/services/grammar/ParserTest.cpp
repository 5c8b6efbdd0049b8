// ParserTest.cpp: what the grammar parser class reports to the host: callback errors (the
// walk goes on), and table files that are missing or damaged (the tables stay).
#include "GrammarFixtures.h"
#include <aku/AKU.h>
#include <services/grammar/KOVAParser.h>
#include <cstdio>
#include <unistd.h>

namespace {

// Gives each test a Lua context of its own. The destructor also runs when a failed ASSERT leaves
// the test early, and Lua globals such as `parser` last from one Run to the next.
struct LuaRig {
	LuaRig() { AKUNewContext(); }
	~LuaRig() { AKUShutdown(); }
	// Returns 0 when the chunk ran without an error, so a failed assert inside the Lua text shows
	// up here as another status.
	int Run(const std::string& chunk) { return AKURunMemoryChunk(chunk.data(), (int)chunk.size()); }
};

// Quotes text as a level-two long bracket, in which quotes and backslashes need no escaping. The
// text must not itself contain "]==]".
std::string LuaString(const std::string& text) {
	return "[==[" + text + "]==]";
}

} // namespace

TEST(ParserTest, CallbackErrorsAreReportedAndTheWalkGoesOn) {
	LuaRig rig;
	ASSERT_EQ(rig.Run("parser = KOVAParser.new()\n"
	                  "parser:loadRules(" + LuaString(GrammarFixturePath("expr.tables")) + ")\n"
	                  "parser:loadString('1+2')\n"
	                  "seen = {}\n"
	                  "parser:setCallbacks(nil, function() error('end callback') end,\n"
	                  "  function(id, line, text) seen[#seen + 1] = text end)"), 0);
	// Taken after the set-up, so that the difference below counts only the errors raised by
	// traverse.
	uint32_t errors = AKUGetScriptErrorCount();
	testing::internal::CaptureStdout();
	ASSERT_EQ(rig.Run("parser:traverse()"), 0);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("end callback"), std::string::npos) << out;
	// Expr#0(Expr#2(Term#5(Factor#7(1))) + Term#5(Factor#7(2))): six nonterminals end.
	EXPECT_EQ(AKUGetScriptErrorCount() - errors, 6u);
	// The third callback still ran for each terminal between the failing ones: "1", "+" and "2"
	// join to "1+2".
	ASSERT_EQ(rig.Run("assert(table.concat(seen) == '1+2', table.concat(seen))"), 0);
}

// Each refused file is logged with why, loadRules returns nothing either way, and the tables
// loaded before stay.
TEST(ParserTest, MissingOrDamagedTablesAreReportedAndKeepTheTables) {
	LuaRig rig;
	GrammarDescription noLexer = FixtureDescription("pair");
	noLexer.mDfaStates.clear();
	GrammarDescription shiftPast = FixtureDescription("pair");
	// No state 9 exists here, so the refusal must name the state that holds the bad shift, number
	// 1.
	shiftPast.mLalrStates[1][0].mTarget = 9;
	std::string cut = ReadWholeFile(GrammarFixturePath("pair.tables"));
	// Dropping three bytes leaves the last record incomplete.
	cut.resize(cut.size() - 3);
	struct Case {
		const char* name;
		std::string bytes;  ///< empty: no file at all
		const char* why;
	};
	const Case cases[] = {
		{"cut short", cut, "the file ends inside a record"},
		{"no lexer states", GrammarTableWriter::Write(noLexer), "the initial lexer state is out of range"},
		{"a shift to a state that does not exist", GrammarTableWriter::Write(shiftPast), "parser state 1: target out of range"},
		{"missing", "", "the file cannot be opened"},
	};
	ASSERT_EQ(rig.Run("parser = KOVAParser.new()\n"
	                  "assert(select('#', parser:loadRules(" + LuaString(GrammarFixturePath("expr.tables")) + ")) == 0)"), 0);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		std::string path = GrammarFixturePath("missing.tables");
		if (!c.bytes.empty()) {
			// mkstemp writes the chosen name over the six X's, so this has to be a writable array
			// and not a string literal.
			char temp[] = "/tmp/kova_grammar_XXXXXX";
			int fd = mkstemp(temp);
			ASSERT_GE(fd, 0);
			ASSERT_EQ(write(fd, c.bytes.data(), c.bytes.size()), (ssize_t)c.bytes.size());
			close(fd);
			path = temp;
		}
		testing::internal::CaptureStdout();
		int status = rig.Run("assert(select('#', parser:loadRules(" + LuaString(path) + ")) == 0)");
		std::string out = testing::internal::GetCapturedStdout();
		// Only a file made above is removed, and before the checks. The path of the "missing" case
		// names nothing to delete.
		if (!c.bytes.empty()) unlink(path.c_str());
		// select('#') counts the returned values, so even an explicit nil from loadRules would
		// make the status nonzero.
		EXPECT_EQ(status, 0) << out;
		std::string logged = c.bytes.empty() ? "File not found: " + path
		                                     : "grammar tables not loaded from " + path + ": " + c.why;
		EXPECT_NE(out.find(logged), std::string::npos) << out;
	}
	// Still the expression grammar.
	ASSERT_EQ(rig.Run("parser:loadString('6*7')\n"
	                  "local n = 0\n"
	                  "parser:setCallbacks(nil, nil, function() n = n + 1 end)\n"
	                  "parser:traverse()\n"
	                  "assert(n == 3, n)"), 0);
}
