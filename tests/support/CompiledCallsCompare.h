// CompiledCallsCompare.h: random scripts over a class's compiled calls (KOVALuaCompiledCalls),
// run compiled (each call repeated in a loop until LuaJIT runs it in a trace) and through the
// C API versions (the JIT off), each with the short cuts on and off: every run must leave the
// same values, to the bit, and write the same log.
#pragma once
#include <support/TestContext.h>
#include <core/lua/KOVALuaCompiledCalls.h>
#include <core/registry/KOVAShortCuts.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <unistd.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace CompiledCallsCompare {

/// What the random scripts of a class are made of.
struct Spec {
	/// Lua run first: makes the objects the calls and the record use, `dead` (an object of the
	/// class whose finalizer ran) and `spare` (one whose metatable a proxy is given).
	std::string mSetup;
	/// A Lua function body that returns a string of the state to compare (numbers as "%a").
	std::string mRecord;
	/// Expressions for self: the first is the class's usual object, the rest every other kind.
	std::vector<std::string> mSelves;
	/// The compiled methods, looked up on the first self.
	std::vector<std::string> mMethods;
	/// Argument expressions; each call takes 0 to mMaxArgs of them.
	std::vector<std::string> mValues;
	int mMaxArgs = 5;
	/// Lua run in each turn of a call's loop before the call (the loop's counter is i).
	std::string mEachTurn;
};

/// Every kind of self besides the class's own objects: no object, values of other types, a
/// dead object, another library's userdata (an io file, a closed one, a string buffer, a
/// zero-size proxy), light userdata, a proxy wearing an object's metatable, an object of
/// another class (otherClass: an expression).
inline std::vector<std::string> ForeignSelves(const std::string& otherClass) {
	return {otherClass, "dead", "{}", "nil", "5", "'x'", "print", "io.stdout", "closedFile", "buffer", "proxy",
	        "light", "forged"};
}

/// Lua that makes the foreign selves above (after the setup).
inline const char* ForeignSetup() {
	return "closedFile = io.tmpfile(); closedFile:close()\n"
	       "local ok, sb = pcall(require, 'string.buffer'); buffer = ok and sb.new() or newproxy()\n"
	       "proxy = newproxy()\n"
	       "for k in pairs(debug.getregistry()) do if type(k) == 'userdata' then light = k end end\n"
	       "forged = newproxy(); debug.setmetatable(forged, debug.getmetatable(spare))\n";
}

/// Number arguments of every kind: float limits and past them, infinities, NaN, -0, numeric
/// and other strings, booleans, tables, functions, nil.
inline std::vector<std::string> Values() {
	return {"0",     "1",    "-1",   "0.5",  "-0.0", "1e-45", "1e-46", "3.4028234663852886e38", "3.5e38", "-3.5e38",
	        "1/0",   "-1/0", "0/0",  "1e300", "2^53 + 1", "'12'", "'x'", "true", "false", "nil", "{}", "print",
	        "123.456", "-7.25", "255.5", "-2^31", "2^32 + 3"};
}

/// One random script: the setup, then calls of random methods with random selves (the usual
/// object most of the time) and arguments, each repeated 70 times in a loop (which LuaJIT
/// compiles), its last results and the state recorded after each; now and then the type
/// checks turned off or on.
/// The log goes to logPath.
inline std::string Script(const Spec& spec, uint32_t seed, const std::string& logPath) {
	std::mt19937 rng(seed);
	auto pick = [&](size_t n) { return rng() % (uint32_t)n; };
	std::ostringstream lua;
	lua << "KOVALogMgr.openFile('" << logPath << "')\n" << spec.mSetup << "\n" << ForeignSetup()
	    << "local function record()\n" << spec.mRecord << "\nend\nout = {}\n"
	    << "local last\nlocal function keep(...) last = { n = select('#', ...), ... } end\n"
	    << "local function results() local t = { last.n }\n"
	    << "  for i = 1, last.n do local v = last[i] t[#t + 1] = type(v) == 'number' and string.format('%a', v) or type(v) end\n"
	    << "  return table.concat(t, ',') end\n";
	for (int call = 0; call < 40; ++call) {
		if (pick(10) == 0) lua << "KOVALogMgr.setTypeCheckLuaParams(" << (pick(2) ? "true" : "false") << ")\n";
		const std::string& self = pick(6) == 0 ? spec.mSelves[1 + pick(spec.mSelves.size() - 1)] : spec.mSelves[0];
		lua << "for i = 1, 70 do " << spec.mEachTurn << " keep(" << spec.mSelves[0] << "." << spec.mMethods[pick(spec.mMethods.size())] << "("
		    << self;
		const int args = (int)pick((size_t)spec.mMaxArgs + 1);
		for (int i = 0; i < args; ++i) lua << ", " << spec.mValues[pick(spec.mValues.size())];
		lua << ")) end out[#out + 1] = results() .. ':' .. record()\n";
	}
	lua << "KOVALogMgr.setTypeCheckLuaParams(true)\nKOVALogMgr.closeFile()\nout = table.concat(out, ';')\n";
	return lua.str();
}

inline std::string ReadFile(const std::string& path) {
	std::string text;
	if (FILE* f = fopen(path.c_str(), "rb")) {
		char buffer[4096];
		size_t n;
		while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) text.append(buffer, n);
		fclose(f);
	}
	remove(path.c_str());
	return text;
}

/// Runs seeds random scripts four ways (compiled calls with the short cuts on and off; the
/// JIT off, with them on and off) and expects the same record and log from each. The class's
/// methods must be compiled calls while the JIT is on, C functions while it is off.
inline void Expect(const Spec& spec, uint32_t seeds) {
	KOVALuaState state(TestLua::L());
	ASSERT_TRUE(KOVALuaCompiledCalls::AreOn(state)) << "the JIT or the FFI is missing";
	const std::string probe = spec.mSelves[0] + "." + spec.mMethods[0];
	const std::string logPath = "/tmp/kova_compiled_calls_" + std::to_string(getpid()) + ".log";
	uint32_t logged = 0;  // scripts that logged a refused call
	for (uint32_t seed = 1; seed <= seeds; ++seed) {
		const std::string script = Script(spec, seed, logPath);
		std::string out[4], log[4];
		for (int way = 0; way < 4; ++way) {
			const bool jit = way < 2;
			KOVAShortCuts::Scope scope(way % 2 == 0);
			if (!jit) TestLua::Exec("jit.off()");
			EXPECT_EQ(TestLua::Run(script), 0) << script;
			EXPECT_EQ(TestLua::String("debug.getinfo(" + probe + ", 'S').what"), jit ? "Lua" : "C");
			if (!jit) TestLua::Exec("jit.on()");
			out[way] = TestLua::String("out");
			log[way] = ReadFile(logPath);
		}
		ASSERT_GT(out[0].size(), 100u) << script;
		if (log[0].find("stack traceback") != std::string::npos) ++logged;
		for (int way = 1; way < 4; ++way) {
			EXPECT_EQ(out[way], out[0]) << "way " << way << "\n" << script;
			EXPECT_EQ(log[way], log[0]) << "way " << way << "\n" << script;
		}
	}
	EXPECT_GT(logged, seeds / 2);
}

} // namespace CompiledCallsCompare
