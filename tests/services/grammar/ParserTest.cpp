// ParserTest.cpp: what the grammar parser class reports to the host: callback errors (the
// walk goes on), and table files that are missing or damaged (the tables stay).
#include "GrammarFixtures.h"
#include <aku/AKU.h>
#include <services/grammar/KOVAParser.h>
#include <cstdio>
#include <unistd.h>

namespace {

struct LuaRig {
	LuaRig() { AKUNewContext(); }
	~LuaRig() { AKUShutdown(); }
	int Run(const std::string& chunk) { return AKURunMemoryChunk(chunk.data(), (int)chunk.size()); }
};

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
	uint32_t errors = AKUGetScriptErrorCount();
	testing::internal::CaptureStdout();
	ASSERT_EQ(rig.Run("parser:traverse()"), 0);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("end callback"), std::string::npos) << out;
	// Expr#0(Expr#2(Term#5(Factor#7(1))) + Term#5(Factor#7(2))): six nonterminals end.
	EXPECT_EQ(AKUGetScriptErrorCount() - errors, 6u);
	ASSERT_EQ(rig.Run("assert(table.concat(seen) == '1+2', table.concat(seen))"), 0);
}

TEST(ParserTest, MissingOrDamagedTablesAreReportedAndKeepTheTables) {
	LuaRig rig;
	char damaged[] = "/tmp/kova_grammar_XXXXXX";
	int fd = mkstemp(damaged);
	ASSERT_GE(fd, 0);
	std::string bytes = ReadWholeFile(GrammarFixturePath("pair.tables"));
	bytes.resize(bytes.size() - 3);
	ASSERT_EQ(write(fd, bytes.data(), bytes.size()), (ssize_t)bytes.size());
	close(fd);

	ASSERT_EQ(rig.Run("parser = KOVAParser.new()\n"
	                  "parser:loadRules(" + LuaString(GrammarFixturePath("expr.tables")) + ")"), 0);
	testing::internal::CaptureStdout();
	ASSERT_EQ(rig.Run("parser:loadRules(" + LuaString(damaged) + ")\n"
	                  "parser:loadRules(" + LuaString(GrammarFixturePath("missing.tables")) + ")"), 0);
	std::string out = testing::internal::GetCapturedStdout();
	unlink(damaged);
	EXPECT_NE(out.find(std::string("grammar tables not loaded from ") + damaged), std::string::npos) << out;
	EXPECT_NE(out.find("the file ends inside a record"), std::string::npos) << out;
	EXPECT_NE(out.find("File not found: " + GrammarFixturePath("missing.tables")), std::string::npos) << out;
	// Still the expression grammar.
	ASSERT_EQ(rig.Run("parser:loadString('6*7')\n"
	                  "local n = 0\n"
	                  "parser:setCallbacks(nil, nil, function() n = n + 1 end)\n"
	                  "parser:traverse()\n"
	                  "assert(n == 3, n)"), 0);
}
