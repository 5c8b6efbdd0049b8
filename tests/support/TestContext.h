// TestContext.h: an engine context for a test (a plain object, or the ContextTest fixture),
// started with the subsystems the test needs, and helpers that run and evaluate Lua in the
// current context, with its standard output captured when asked.
#pragma once
#include <core/lua/KOVALuaState.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class KOVAGlobals;
class KOVALuaRuntime;

/// What a test context starts.
enum class TestSubsystems {
	CORE,      ///< the engine core: Lua runtime, log, files, streams, data, tasks
	CORE_SIM,  ///< the core and the simulation (loop, actions, nodes, input)
	ENGINE,    ///< every subsystem, as the host starts it
};

/// How the whole engine starts and stops for a test: filled in by TestEngineStart.cpp, which
/// only the tests that link the host API link.
struct TestEngineStarter {
	int (*mStart)() = nullptr;
	void (*mStop)() = nullptr;
};
extern TestEngineStarter gTestEngineStarter;

/// A started test context: the host API's id (whole engine) or the partial start's registry.
struct TestStarted {
	int mId = 0;
	KOVAGlobals* mGlobals = nullptr;
};
TestStarted TestStart(TestSubsystems subsystems);
void TestStop(TestStarted& started);

/// Lua in the current context's main state.
struct TestLua {
	static lua_State* L();
	static KOVALuaRuntime& Runtime();

	/// Lua errors the current context reported so far (every context's once none is current).
	static uint32_t ErrorCount();
	/// Runs a chunk; 0 when it loaded and ran without error (the engine prints the error).
	static int Run(const std::string& chunk);
	/// Runs a chunk; an error fails the current test.
	static void Exec(const std::string& chunk);
	/// Runs a chunk and returns what was written to standard output meanwhile.
	static std::string RunCapture(const std::string& chunk, int* status = nullptr);

	/// An expression's value as a number (NaN when it is not one or fails).
	static double Number(const std::string& expr);
	/// An expression's value as a string ("<nil>", "<table>"... when it is not one; "<error>").
	static std::string String(const std::string& expr);
	/// The first count values of an expression list as numbers (NaN for each one that is not),
	/// e.g. Numbers("t:getLoc()", 3); empty when it fails.
	static std::vector<double> Numbers(const std::string& expr, int count);
	/// An expression's truth.
	static bool Bool(const std::string& expr);
	/// tostring() of an expression; an error fails the current test and gives "<error>".
	static std::string Eval(const std::string& expr);
	/// The results of a call (any expression list), each through tostring, joined by spaces
	/// ("" when there are none); an error fails the current test.
	static std::string Results(const std::string& call);
	/// The engine object an expression gives, or null when it is none of that type.
	template <typename TYPE>
	static TYPE* Object(const std::string& expr) {
		KOVALuaState state(L());
		int top = lua_gettop(L());
		TYPE* object = nullptr;
		if (PushValue(expr)) object = state.GetLuaObject<TYPE>(-1, false);
		lua_settop(L(), top);
		return object;
	}

private:
	/// Pushes an expression's first value; false (nothing pushed, error dropped) on failure.
	static bool PushValue(const std::string& expr);
};

/// A context for as long as the object lives; the engine shuts down with it. Create a
/// FakeTimeSource first when the context should read it.
class TestContext : public TestLua {
public:
	explicit TestContext(TestSubsystems subsystems = TestSubsystems::ENGINE);
	~TestContext();
	TestContext(const TestContext&) = delete;
	TestContext& operator=(const TestContext&) = delete;

	int Id() const { return mId; }

private:
	TestStarted mStarted;
	int mId;
};

/// GoogleTest fixture: a context from SetUp to TearDown (so a derived fixture's members,
/// a fake clock say, exist before it); derived fixtures call these first and last.
class ContextTest : public ::testing::Test, public TestLua {
public:
	using TestLua::Run;  // not testing::Test's own Run

protected:
	explicit ContextTest(TestSubsystems subsystems = TestSubsystems::ENGINE) : mSubsystems(subsystems) {}
	void SetUp() override;
	void TearDown() override;

	TestSubsystems mSubsystems;
	TestStarted mStarted;
	int mContext = 0;
};
