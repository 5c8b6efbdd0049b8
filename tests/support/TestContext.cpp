// TestContext.cpp: test contexts. The core and the core with the simulation start through
// the engine's own start-up with only those subsystems, so their tests never link the layers
// above; the whole engine comes from the host API (TestEngineStart.cpp, linked by the tests
// that link kova_aku).
#include <support/TestContext.h>
#include <support/OutputCapture.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/registry/KOVAGlobals.h>
#include <core/startup/KOVAStartup.h>
#include <sim/KOVASimSubsystem.h>

// Starts and stops an engine context for a test and runs Lua in it. TestStart either calls the
// hook held in this variable or builds a partial context itself; the registry kept in TestStarted
// tells TestStop which way to undo it. TestContext ties that pair to an object's life, ContextTest
// to SetUp and TearDown. The TestLua helpers look up the current context's runtime on each call,
// and the public ones that evaluate expressions restore the Lua stack height before they return.
TestEngineStarter gTestEngineStarter;

namespace {

// A partial start: the libraries of the given subsystems, then one context.
KOVAGlobals* StartPartial(TestSubsystems subsystems) {
	std::vector<const KOVASubsystem*> list = {&KOVACoreSubsystem()};
	if (subsystems == TestSubsystems::CORE_SIM) list.push_back(&KOVASimSubsystem());
	// The libraries start before the context exists, and StopPartial undoes the steps in reverse.
	KOVAStartup::StartLibraries(list, false);
	KOVAGlobals* globals = KOVAContextTable::CreateContext();
	KOVAStartup::InitContext(globals);
	return globals;
}

void StopPartial(KOVAGlobals* globals) {
	if (!globals) return;
	KOVAStartup::FinalizeContext(globals);
	KOVAContextTable::DeleteContext(globals);
	KOVAStartup::StopLibraries();
}

} // namespace

TestStarted TestStart(TestSubsystems subsystems) {
	TestStarted started;
	if (subsystems == TestSubsystems::ENGINE) {
		if (!gTestEngineStarter.mStart) {
			ADD_FAILURE() << "a whole-engine test context needs kova_aku (TestEngineStart.cpp)";
			return started;
		}
		started.mId = gTestEngineStarter.mStart();
		return started;
	}
	started.mGlobals = StartPartial(subsystems);
	// A partial start has no id from the host API, so it reports a fixed 1.
	started.mId = 1;
	return started;
}

void TestStop(TestStarted& started) {
	if (started.mGlobals) {
		StopPartial(started.mGlobals);
	} else if (gTestEngineStarter.mStop) {
		gTestEngineStarter.mStop();
	}
	// Clearing the record keeps a second stop from finalizing the same registry again.
	started = TestStarted();
}

lua_State* TestLua::L() {
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	return runtime ? runtime->GetMainState() : nullptr;
}

KOVALuaRuntime& TestLua::Runtime() {
	return *KOVAGlobals::GetGlobal<KOVALuaRuntime>();
}

uint32_t TestLua::ErrorCount() {
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	return runtime ? runtime->GetErrorCount() : KOVALuaRuntime::GetProcessErrorCount();
}

// Returns -1 without an open runtime, 0 for an empty chunk without touching Lua, and otherwise the
// status of RunBuffer.
int TestLua::Run(const std::string& chunk) {
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return -1;
	if (chunk.empty()) return 0;
	KOVALuaStateGuard state = runtime->AcquireState();
	return state.RunBuffer(chunk.data(), chunk.size(), 0, 0);
}

void TestLua::Exec(const std::string& chunk) {
	EXPECT_EQ(Run(chunk), 0) << chunk;
}

std::string TestLua::RunCapture(const std::string& chunk, int* status) {
	OutputCapture capture;
	int result = Run(chunk);
	if (status) *status = result;
	return capture.Take();
}

// Asking for one result keeps only the first value: "1, 2" pushes 1. A failed load and a failed
// call both leave just an error message, which the pop drops.
bool TestLua::PushValue(const std::string& expr) {
	lua_State* L = TestLua::L();
	std::string chunk = "return " + expr;
	if (luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0) return true;
	lua_pop(L, 1);
	return false;
}

double TestLua::Number(const std::string& expr) {
	lua_State* L = TestLua::L();
	int top = lua_gettop(L);
	double result = 0.0 / 0.0;
	if (PushValue(expr) && lua_type(L, -1) == LUA_TNUMBER) result = lua_tonumber(L, -1);
	lua_settop(L, top);
	return result;
}

std::vector<double> TestLua::Numbers(const std::string& expr, int count) {
	lua_State* L = TestLua::L();
	int top = lua_gettop(L);
	std::vector<double> out;
	std::string chunk = "return " + expr;
	if (luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, count, 0) == 0) {
		for (int i = 1; i <= count; ++i) {
			// Lua fills missing results with nil, so "1, 'x'" with a count of 3 gives 1, NaN, NaN.
			// The type check also turns down numeric strings, which lua_tonumber would convert.
			out.push_back(lua_type(L, top + i) == LUA_TNUMBER ? lua_tonumber(L, top + i) : 0.0 / 0.0);
		}
	}
	lua_settop(L, top);
	return out;
}

std::string TestLua::String(const std::string& expr) {
	lua_State* L = TestLua::L();
	int top = lua_gettop(L);
	std::string result = "<error>";
	if (PushValue(expr)) {
		// lua_tolstring would convert a number too; checking the type first makes 5 come back as
		// "<number>".
		if (lua_type(L, -1) == LUA_TSTRING) {
			size_t size = 0;
			const char* text = lua_tolstring(L, -1, &size);
			// The explicit size keeps zero bytes inside the Lua string.
			result.assign(text, size);
		} else {
			result = std::string("<") + lua_typename(L, lua_type(L, -1)) + ">";
		}
	}
	lua_settop(L, top);
	return result;
}

bool TestLua::Bool(const std::string& expr) {
	lua_State* L = TestLua::L();
	int top = lua_gettop(L);
	bool result = PushValue(expr) && lua_toboolean(L, -1);
	lua_settop(L, top);
	return result;
}

std::string TestLua::Eval(const std::string& expr) {
	lua_State* L = TestLua::L();
	int top = lua_gettop(L);
	std::string result = "<error>";
	std::string chunk = "return tostring(" + expr + ")";
	if (luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0) {
		result = lua_tostring(L, -1);
	} else {
		ADD_FAILURE() << expr << ": " << lua_tostring(L, -1);
	}
	lua_settop(L, top);
	return result;
}

std::string TestLua::Results(const std::string& call) {
	// select('#') counts nils as well, and the inner parentheses cut select to a single value, so
	// "1, nil, true" gives "1 nil true".
	return Eval("(function(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end "
	            "return table.concat(t, ' ') end)(" + call + ")");
}

TestContext::TestContext(TestSubsystems subsystems) : mStarted(TestStart(subsystems)), mId(mStarted.mId) {}

TestContext::~TestContext() {
	TestStop(mStarted);
}

// Starting here rather than in the constructor lets a derived fixture's members be built first.
void ContextTest::SetUp() {
	mStarted = TestStart(mSubsystems);
	mContext = mStarted.mId;
}

void ContextTest::TearDown() {
	TestStop(mStarted);
}
