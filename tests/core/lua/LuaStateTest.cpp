// LuaStateTest.cpp: the state wrapper (type checks, number reads, traces, protected calls,
// loading, encodings), references and their stores, the runtime's handlers and reports,
// and the log manager.
#include <support/OutputCapture.h>
#include <support/TestContext.h>
#include <aku/AKU.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/registry/KOVAGlobals.h>
#include <core/log/KOVALogMgr.h>
#include <core/lua/KOVALuaRef.h>
#include <core/lua/KOVALuaRefStore.h>
#include <core/lua/KOVALuaState.h>
#include <core/math/USBox.h>
#include <core/math/USColorVec.h>
#include <core/math/USMetaRect.h>
#include <core/lua/KOVALuaStateGuard.h>
#include <core/log/KOVAMessageCatalog.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <pthread.h>
#include <unistd.h>

namespace {

using LuaStateTest = ContextTest;

// Pushes the results of a Lua expression list onto an empty stack.
void PushValues(lua_State* L, const char* values) {
	lua_settop(L, 0);
	std::string chunk = std::string("return ") + values;
	ASSERT_EQ(luaL_loadstring(L, chunk.c_str()), 0);
	ASSERT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), 0);
}

std::string gTrace;

int CaptureTrace(lua_State* L) {
	gTrace = KOVALuaState(L).FormatStackTrace(1);
	return 0;
}

int Fail(lua_State* L) {
	lua_pushstring(L, "failed on purpose");
	return lua_error(L);
}

extern "C" void* RaiseUnprotected(void* state) {
	lua_State* L = (lua_State*)state;
	lua_pushstring(L, "boom");
	lua_error(L);
	return nullptr;
}

std::string ReadFile(const std::string& path) {
	std::ifstream in(path);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

} // namespace

//----------------------------------------------------------------//
// Type strings

TEST_F(LuaStateTest, VerifyParamsNamesPositionExpectedAndActualType) {
	struct Case {
		const char* values;
		const char* types;
		bool ok;
		const char* message;  // the part of message 8 after "at "
	};
	const Case cases[] = {
		{"newproxy()", "UN", false, "position 2: expected a 'number' but got a 'nil'"},
		{"'name'", "S.", true, nullptr},
		{"'name', {}", "S.", true, nullptr},
		{"1, 'a', {}, print, true", "NSTFB", true, nullptr},
		{"1", "B", false, "position 1: expected a 'boolean' but got a 'number'"},
		{"{}", "F", false, "position 1: expected a 'function' but got a 'table'"},
		{"coroutine.create(print)", "T", false, "position 1: expected a 'table' but got a 'coroutine'"},
		{"coroutine.create(print)", "C", true, nullptr},
		{"'5'", "N", false, "position 1: expected a 'number' but got a 'string'"},
		{"1, 2", "N*U", false, "position 3: expected a 'userdata' but got a 'nil'"},
		// A LuaJIT FFI value was named 'cdata'; every type code without a name of its own is 'unknown'.
		{"require('ffi').new('int', 5)", "N", false, "position 1: expected a 'number' but got a 'unknown'"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.values) + " / " + c.types);
		PushValues(L(), c.values);
		KOVALuaState state(L());
		testing::internal::CaptureStdout();
		bool ok = state.VerifyParams(1, c.types, true);
		std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(ok, c.ok);
		if (c.ok) {
			EXPECT_EQ(out, "");
		} else {
			EXPECT_NE(out.find(std::string("Param type mismatch at ") + c.message), std::string::npos) << out;
			EXPECT_EQ(out.rfind(std::string(64, '-') + "\n", 0), 0u) << out;  // framed: a Lua state was given
			EXPECT_NE(out.find("stack traceback:"), std::string::npos) << out;
			// Without the report flag nothing is written.
			testing::internal::CaptureStdout();
			EXPECT_FALSE(state.VerifyParams(1, c.types, false));
			EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
		}
	}
	lua_settop(L(), 0);
}

//----------------------------------------------------------------//
// Typed reads

TEST_F(LuaStateTest, NumberConversionsAreDefinedForEveryValue) {
	// Truncation toward zero into 64 bits (saturating, NaN = 0), then wrapping to the width.
	struct Case {
		const char* value;
		int32_t asInt;
		uint32_t asUInt;
		uint8_t asUInt8;
		int16_t asInt16;
		uint64_t asUInt64;
	};
	const Case cases[] = {
		{"-2.7", -2, 0xFFFFFFFEu, 254, -2, 0xFFFFFFFFFFFFFFFEull},
		{"3.9", 3, 3, 3, 3, 3},
		{"-1", -1, 0xFFFFFFFFu, 255, -1, 0xFFFFFFFFFFFFFFFFull},
		{"1e10", 1410065408, 1410065408u, 0, -7168, 10000000000ull},
		{"0/0", 0, 0, 0, 0, 0},
		{"1/0", -1, 0xFFFFFFFFu, 255, -1, 0xFFFFFFFFFFFFFFFFull},
		{"-1/0", 0, 0, 0, 0, 0x8000000000000000ull},
	};
	KOVALuaState state(L());
	for (const Case& c : cases) {
		SCOPED_TRACE(c.value);
		PushValues(L(), c.value);
		EXPECT_EQ(state.GetInt(1, 77), c.asInt);
		EXPECT_EQ(state.GetUInt(1, 77), c.asUInt);
		EXPECT_EQ(state.GetUInt8(1, 77), c.asUInt8);
		EXPECT_EQ(state.GetInt16(1, 77), c.asInt16);
		EXPECT_EQ(state.GetUInt64(1, 77), c.asUInt64);
	}
	// No conversion between strings and numbers; nil gives the default, not false.
	PushValues(L(), "'5', 5, nil");
	EXPECT_EQ(state.GetInt(1, 9), 9);
	EXPECT_STREQ(state.GetString(2, "dflt"), "dflt");
	EXPECT_TRUE(state.GetBool(3, true));
	EXPECT_EQ(state.GetSize(2, 0), 5u);
	lua_settop(L(), 0);
}

TEST_F(LuaStateTest, SaturatedReadsClampToTheTypeAndGiveTheDefaultForNaN) {
	// Indices, counts and sizes: truncated toward zero, clamped to the type, never wrapped.
	struct Case {
		const char* value;
		int32_t asInt;
		uint32_t asUInt;
		int64_t asInt64;
		uint64_t asUInt64;
	};
	const Case cases[] = {
		{"0/0", 7, 7, 7, 7},  // the default
		{"-0", 0, 0, 0, 0},
		{"-2.7", -2, 0, -2, 0},
		{"3.9", 3, 3, 3, 3},
		{"1e10", INT32_MAX, UINT32_MAX, 10000000000ll, 10000000000ull},
		{"2^53 + 1", INT32_MAX, UINT32_MAX, 9007199254740992ll, 9007199254740992ull},
		{"-2^53 - 1", INT32_MIN, 0, -9007199254740992ll, 0},
		{"2^63", INT32_MAX, UINT32_MAX, INT64_MAX, 9223372036854775808ull},
		{"-2^63", INT32_MIN, 0, INT64_MIN, 0},
		{"2^64", INT32_MAX, UINT32_MAX, INT64_MAX, UINT64_MAX},
		{"1/0", INT32_MAX, UINT32_MAX, INT64_MAX, UINT64_MAX},
		{"-1/0", INT32_MIN, 0, INT64_MIN, 0},
	};
	KOVALuaState state(L());
	for (const Case& c : cases) {
		SCOPED_TRACE(c.value);
		PushValues(L(), c.value);
		EXPECT_EQ(state.GetSaturated<int32_t>(1, 7), c.asInt);
		EXPECT_EQ(state.GetSaturated<uint32_t>(1, 7), c.asUInt);
		EXPECT_EQ(state.GetSaturated<int64_t>(1, 7), c.asInt64);
		EXPECT_EQ(state.GetSaturated<uint64_t>(1, 7), c.asUInt64);
		lua_settop(L(), 0);
	}
	PushValues(L(), "'5', nil, true");
	for (int idx = 1; idx <= 4; ++idx) EXPECT_EQ(state.GetSaturated<int64_t>(idx, -3), -3) << idx;
	lua_settop(L(), 0);
}

TEST_F(LuaStateTest, TableWalksTreatOtherValuesAsEmptyTables) {
	// Type checks may be off: a walk over a number, a string or nothing finds no entry and
	// leaves the stack as it found it.
	KOVALuaState state(L());
	PushValues(L(), "5, 'text', nil, newproxy(true)");
	for (int idx = 1; idx <= 5; ++idx) {
		int top = state.Top();
		int iterator = state.BeginTableIteration(idx);
		EXPECT_FALSE(state.NextTableEntry(iterator)) << idx;
		EXPECT_EQ(state.Top(), top) << idx;
	}
	lua_settop(L(), 0);
}

TEST_F(LuaStateTest, RectsAndFieldsKeepTheirLayout) {
	KOVALuaState state(L());
	PushValues(L(), "1, 2, 3, 4");
	USMetaRect<float> rect = state.GetRect<float>(1);
	EXPECT_EQ(rect.mXMin, 1.0f);
	EXPECT_EQ(rect.mYMin, 2.0f);
	EXPECT_EQ(rect.mXMax, 3.0f);
	EXPECT_EQ(rect.mYMax, 4.0f);
	PushValues(L(), "1, 2, 3, 4, 5, 'x'");
	USBox box = state.GetBoxFromArgs(1);
	EXPECT_EQ(box.mMin.mX, 1.0f);
	EXPECT_EQ(box.mMax.mY, 5.0f);
	EXPECT_EQ(box.mMax.mZ, 0.0f);  // not a number
	PushValues(L(), "1, 0.5, 0");
	USColorVec color = state.GetColorVecFromArgs(1, 0.1f, 0.2f, 0.3f, 0.4f);
	EXPECT_EQ(color.mG, 0.5f);
	EXPECT_EQ(color.mA, 0.4f);
	EXPECT_EQ(state.GetPackedColorFromArgs(1, 1, 1, 1, 1), 0xFF007FFFu);
	PushValues(L(), "-3, 0/0, 7");  // out of range and NaN components clamp
	EXPECT_EQ(state.GetPackedColorFromArgs(1, 1, 1, 1, 1), 0xFFFF0000u);

	// SetField writes tables (sizes as numbers) and leaves anything else alone.
	PushValues(L(), "5, {}");
	state.SetField(1, "x", (uint32_t)1);
	state.SetField(2, "bytes", (size_t)123456789012ull);
	state.SetField(2, "name", "kova");
	EXPECT_EQ(lua_gettop(L()), 2);
	lua_getfield(L(), 2, "bytes");
	EXPECT_EQ(lua_type(L(), -1), LUA_TNUMBER);
	EXPECT_EQ(lua_tonumber(L(), -1), 123456789012.0);
	EXPECT_EQ(state.GetStringField(2, "name", "none"), "kova");
	EXPECT_EQ(state.GetStringField(2, "missing", "none"), "none");

	// A shallow copy keeps keys, values and the metatable.
	PushValues(L(), "setmetatable({a = 1, 2}, {__index = {b = 3}})");
	state.PushTableCopy(1);
	lua_setglobal(L(), "copy");
	lua_settop(L(), 0);
	EXPECT_EQ(Number("copy.a + copy[1] + copy.b"), 6.0);
}

//----------------------------------------------------------------//
// Stack traces, calls and loading

TEST_F(LuaStateTest, DeepStackTraceKeepsFirstElevenAndLastTenFrames) {
	lua_register(L(), "capture", CaptureTrace);
	const char* script =
		"local function deep(n)\n"
		"  if n == 0 then local r = capture(); return r end\n"
		"  local r = deep(n - 1)\n"
		"  return r\n"
		"end\n"
		"deep(27)\n";
	KOVALuaStateGuard state(L());
	ASSERT_EQ(luaL_loadbuffer(L(), script, strlen(script), "=golden"), 0);
	ASSERT_EQ(state.ProtectedCall(0, 0), 0);

	// 30 frames: capture (level 0), 28 calls of deep, the main chunk (level 29).
	std::string expected = "stack traceback:\n\tgolden:2 in function 'deep'";
	for (int level = 2; level <= 11; ++level) expected += "\n\tgolden:3 in function 'deep'";
	expected += "\n\t...";
	for (int level = 20; level <= 28; ++level) expected += "\n\tgolden:3 in function 'deep'";
	expected += "\n\tgolden:6 in main chunk\n";
	EXPECT_EQ(gTrace, expected);
}

TEST_F(LuaStateTest, ProtectedCallRestoresTheStackAfterAnError) {
	KOVALuaState state(L());
	lua_settop(L(), 0);
	lua_pushstring(L(), "below");
	int top = lua_gettop(L());
	lua_pushcfunction(L(), Fail);
	lua_pushnumber(L(), 1);
	lua_pushnumber(L(), 2);
	uint32_t errors = Runtime().GetErrorCount();
	testing::internal::CaptureStdout();
	EXPECT_NE(state.ProtectedCall(2, 1), 0);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(lua_gettop(L()), top);
	EXPECT_STREQ(lua_tostring(L(), -1), "below");
	EXPECT_NE(out.find("failed on purpose\nstack traceback:"), std::string::npos) << out;
	EXPECT_EQ(Runtime().GetErrorCount(), errors + 1);

	// Success keeps the results and removes the handler.
	luaL_loadstring(L(), "return 1, 2");
	EXPECT_EQ(state.ProtectedCall(0, 2), 0);
	EXPECT_EQ(lua_gettop(L()), top + 2);

	// With no traceback function the call is still protected (never a bare call).
	lua_settop(L(), top);
	KOVALuaRef saved = std::move(Runtime().TracebackRef());
	lua_pushcfunction(L(), Fail);
	testing::internal::CaptureStdout();
	EXPECT_NE(state.ProtectedCall(0, 0), 0);
	out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(lua_gettop(L()), top);
	EXPECT_NE(out.find("failed on purpose"), std::string::npos) << out;
	Runtime().TracebackRef() = std::move(saved);
	lua_settop(L(), 0);
}

TEST_F(LuaStateTest, RunBufferUsesTheLoaderNotTheLoadstringGlobal) {
	ASSERT_EQ(Run("loadstring = function() error('replaced loadstring used') end"), 0);
	ASSERT_EQ(Run("ranChunk = 42"), 0);
	EXPECT_EQ(Number("ranChunk"), 42.0);

	// A load error is reported as one, not as a call of nil, and runs nothing.
	int status = 0;
	uint32_t errors = Runtime().GetErrorCount();
	std::string out = RunCapture("local = 1", &status);
	EXPECT_NE(status, 0);
	EXPECT_EQ(out.rfind("-- ", 0), 0u) << out;
	EXPECT_EQ(out.find("attempt to call"), std::string::npos) << out;
	EXPECT_EQ(Runtime().GetErrorCount(), errors);

	// Arguments already on the stack reach the chunk.
	KOVALuaStateGuard state(L());
	lua_pushnumber(L(), 5);
	const char* chunk = "local a = ...; argSeen = a";
	EXPECT_EQ(state.RunBuffer(chunk, strlen(chunk), 1, 0), 0);
	EXPECT_EQ(Number("argSeen"), 5.0);
}

TEST_F(LuaStateTest, CustomTracebackGetsTheMessageAndCannotRecurse) {
	ASSERT_EQ(Run("seen = {}\n"
	              "local function custom(msg) seen[#seen + 1] = msg end\n"
	              "kovaTestCustom = custom"), 0);
	KOVALuaStateGuard state(L());
	lua_getglobal(L(), "kovaTestCustom");
	Runtime().CustomTracebackRef().AssignStrong(state, -1);
	lua_pop(L(), 1);

	int status = 0;
	std::string out = RunCapture("error('first failure')", &status);
	EXPECT_NE(status, 0);
	EXPECT_EQ(Number("#seen"), 1.0);
	EXPECT_NE(String("seen[1]").find("first failure"), std::string::npos);
	EXPECT_NE(out.find("stack traceback:"), std::string::npos) << out;  // still printed

	// A custom traceback that fails itself is reported plainly, once.
	ASSERT_EQ(Run("kovaTestBad = function(msg) error('traceback broke') end"), 0);
	lua_getglobal(L(), "kovaTestBad");
	Runtime().CustomTracebackRef().AssignStrong(state, -1);
	lua_pop(L(), 1);
	out = RunCapture("error('second failure')", &status);
	EXPECT_NE(status, 0);
	// Errors raised while handling an error never reach a handler: the failure is named and
	// the original message is printed plainly, once.
	EXPECT_NE(out.find("error in error handling"), std::string::npos) << out;
	EXPECT_NE(out.find("second failure"), std::string::npos) << out;
	Runtime().CustomTracebackRef().Reset();
}

TEST_F(LuaStateTest, EngineModuleLoadsAndDebugCallIsProtected) {
	EXPECT_EQ(Run("local m = require('kova')\n"
	              "assert(m == kova)\n"
	              "for _, name in ipairs({'debugCall', 'deleteLuaData', 'dump', 'dumpStack', 'traceback'}) do\n"
	              "  assert(type(kova[name]) == 'function', name)\n"
	              "end\n"
	              "assert(kova.dumpStack() == nil)\n"
	              "kova.dump('name', {}, true)\n"),
	          0);
	int status = 0;
	std::string out = RunCapture("kova.debugCall(function() error('inside debugCall') end) afterDebugCall = true", &status);
	EXPECT_EQ(status, 0);
	EXPECT_NE(out.find("inside debugCall"), std::string::npos) << out;
	EXPECT_EQ(String("tostring(afterDebugCall)"), "true");
	out = RunCapture("kova.dump(5)");
	EXPECT_NE(out.find("Param type mismatch at position 1: expected a 'string' but got a 'number'"), std::string::npos);
}

TEST_F(LuaStateTest, PanicPrintsTheErrorAndEndsTheProcess) {
	// The error must meet no C++ handler on its way out (the test framework has one), so it
	// is raised on a thread of its own.
	EXPECT_DEATH(
		{
			pthread_t thread;
			pthread_create(&thread, nullptr, RaiseUnprotected, AKUGetMainLuaState());
			pthread_join(thread, nullptr);
		},
		"PANIC: unprotected error in call to Lua API \\(boom\\)");
}

// Finalizers that fail, still waiting when their context closes (the game dropped them since
// the last collection): each error is reported with its trace and counted, and the others
// still run. Before, the runtime's last collection let the first error out of its destructor,
// and the process ended in std::terminate.
TEST_F(LuaStateTest, FailingFinalizersAtTheCloseAreReportedAndCounted) {
	int id = AKUNewContext();
	ASSERT_EQ(Run("collectgarbage('stop')\n"
	              "for i = 1, 3 do\n"
	              "  local proxy = newproxy(true)\n"
	              "  getmetatable(proxy).__gc = function() error('finalizer ' .. i .. ' fails') end\n"
	              "end\n"
	              "local quiet = newproxy(true)\n"
	              "getmetatable(quiet).__gc = function() print('the quiet finalizer ran') end\n"),
	          0);
	uint32_t before = KOVALuaRuntime::GetProcessErrorCount();
	OutputCapture capture;
	AKURemoveContext(id);
	std::string out = capture.Take();
	for (const char* line : {"finalizer 1 fails", "finalizer 2 fails", "finalizer 3 fails", "the quiet finalizer ran"}) {
		EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
	}
	EXPECT_NE(out.find("in function <[string"), std::string::npos) << out;
	EXPECT_EQ(KOVALuaRuntime::GetProcessErrorCount(), before + 3);
	AKUSelectContext(mContext);
}

//----------------------------------------------------------------//
// Encodings

TEST_F(LuaStateTest, Base64HexAndDeflateRoundTrip) {
	KOVALuaStateGuard state(L());
	const std::string text = "hello, kova! hello, kova! hello, kova!";
	lua_pushlstring(L(), text.data(), text.size());
	int src = lua_gettop(L());

	ASSERT_TRUE(state.Base64Encode(src));
	EXPECT_STREQ(lua_tostring(L(), -1), "aGVsbG8sIGtvdmEhIGhlbGxvLCBrb3ZhISBoZWxsbywga292YSE=");
	ASSERT_TRUE(state.Base64Decode(-1));
	EXPECT_EQ(std::string(lua_tostring(L(), -1), lua_objlen(L(), -1)), text);

	ASSERT_TRUE(state.HexEncode(src));
	EXPECT_EQ(std::string(lua_tostring(L(), -1)).substr(0, 10), "68656c6c6f");
	ASSERT_TRUE(state.HexDecode(-1));
	EXPECT_EQ(std::string(lua_tostring(L(), -1), lua_objlen(L(), -1)), text);

	ASSERT_TRUE(state.Deflate(src, 9, -15));
	EXPECT_LT(lua_objlen(L(), -1), text.size());
	ASSERT_TRUE(state.Inflate(-1, -15));
	EXPECT_EQ(std::string(lua_tostring(L(), -1), lua_objlen(L(), -1)), text);

	// An empty string (or a non-string) pushes nothing.
	int top = lua_gettop(L());
	lua_pushstring(L(), "");
	lua_pushnumber(L(), 5);
	EXPECT_FALSE(state.Base64Encode(top + 1));
	EXPECT_FALSE(state.HexDecode(top + 1));
	EXPECT_FALSE(state.Deflate(top + 2, 9, -15));
	EXPECT_EQ(lua_gettop(L()), top + 2);
}

//----------------------------------------------------------------//
// References

TEST_F(LuaStateTest, StoreIdsCountUpAreReusedLastInFirstOutAndGrowBy1024) {
	KOVALuaState state(L());
	KOVALuaRefStore store;
	store.OpenStrong(state);
	lua_pushboolean(L(), 1);
	EXPECT_EQ(store.Store(state, -1), 1);
	EXPECT_EQ(store.Store(state, -1), 2);
	store.Remove(state, 1);
	EXPECT_EQ(store.Store(state, -1), 1);
	for (int id = 3; id <= 1024; ++id) ASSERT_EQ(store.Store(state, -1), id);
	EXPECT_EQ(store.Store(state, -1), 1025);  // the 1025th id held at once
	lua_pop(L(), 1);
	store.Close(&state);
}

TEST_F(LuaStateTest, WeakReferenceToACollectedValuePushesNil) {
	KOVALuaStateGuard state(L());
	KOVALuaRef weak, strong;
	lua_newtable(L());
	EXPECT_TRUE(weak.AssignWeak(state, -1));
	lua_newtable(L());
	EXPECT_TRUE(strong.AssignStrong(state, -1));
	lua_settop(L(), 0);
	lua_gc(L(), LUA_GCCOLLECT, 0);
	EXPECT_TRUE(strong.Push(state));
	EXPECT_EQ(lua_type(L(), -1), LUA_TTABLE);
	EXPECT_FALSE(weak.Push(state));
	EXPECT_TRUE(lua_isnil(L(), -1));
	EXPECT_TRUE(weak.IsEmpty());

	// Nil stays empty; weakening lets the value go, strengthening first keeps it.
	lua_pushnil(L());
	EXPECT_FALSE(weak.AssignStrong(state, -1));
	strong.Weaken();
	strong.Strengthen();
	lua_settop(L(), 0);
	lua_gc(L(), LUA_GCCOLLECT, 0);
	EXPECT_TRUE(strong.Push(state));
	strong.Weaken();
	lua_settop(L(), 0);
	lua_gc(L(), LUA_GCCOLLECT, 0);
	EXPECT_FALSE(strong.Push(state));
}

// Holds answers as Push followed by a raw comparison would, without the push: same value,
// another value, a collected weak value (which empties the reference and frees its id), an
// empty reference; the stack is left as it was.
TEST_F(LuaStateTest, HoldsComparesTheReferencedValueAsPushWould) {
	KOVALuaStateGuard state(L());
	KOVALuaRef weak, strong, empty;
	lua_newtable(L());  // 1: held strongly
	lua_newtable(L());  // 2: held weakly, dropped below
	lua_newtable(L());  // 3: another table
	ASSERT_TRUE(strong.AssignStrong(state, 1));
	ASSERT_TRUE(weak.AssignWeak(state, 2));
	int weakID = weak.GetID();
	EXPECT_TRUE(strong.Holds(state, 1));
	EXPECT_TRUE(strong.Holds(state, -3));
	EXPECT_FALSE(strong.Holds(state, 3));
	EXPECT_TRUE(weak.Holds(state, 2));
	EXPECT_FALSE(weak.Holds(state, 1));
	EXPECT_FALSE(empty.Holds(state, 1));
	EXPECT_EQ(lua_gettop(L()), 3);
	EXPECT_FALSE(weak.IsEmpty());

	lua_remove(L(), 2);
	lua_gc(L(), LUA_GCCOLLECT, 0);
	lua_pushnil(L());
	EXPECT_FALSE(weak.Holds(state, -1));  // a collected value is not nil's
	lua_pop(L(), 1);
	EXPECT_TRUE(weak.IsEmpty());
	EXPECT_EQ(lua_gettop(L()), 2);
	KOVALuaRef next;
	ASSERT_TRUE(next.AssignWeak(state, 2));
	EXPECT_EQ(next.GetID(), weakID);  // the collected value's id was handed back
	EXPECT_TRUE(next.Holds(state, 2));
	EXPECT_TRUE(strong.Holds(state, 1));
	lua_settop(L(), 0);
}

TEST_F(LuaStateTest, MovingAReferenceLeavesOneOwner) {
	KOVALuaStateGuard state(L());
	lua_pushstring(L(), "value");
	KOVALuaRef first;
	first.AssignStrong(state, -1);
	int id = first.GetID();
	KOVALuaRef second = std::move(first);
	EXPECT_TRUE(first.IsEmpty());
	EXPECT_EQ(second.GetID(), id);
	first.Reset();  // the moved-from reference removes nothing
	lua_settop(L(), 0);
	ASSERT_TRUE(second.Push(state));
	EXPECT_STREQ(lua_tostring(L(), -1), "value");
}

//----------------------------------------------------------------//
// Log manager

TEST_F(LuaStateTest, LogLevelsDecideWhichMessagesPrint) {
	struct Case {
		int level;
		bool error0, warning3, warning21, status9;
	};
	const Case cases[] = {
		{0, false, false, false, false},
		{1, true, false, false, false},
		{2, true, true, true, false},
		{3, true, true, true, true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.level);
		ASSERT_EQ(Run("KOVALogMgr.setLogLevel(" + std::to_string(c.level) + ")"), 0);
		testing::internal::CaptureStdout();
		LogByMessageID(nullptr, KOVA_BadCast_DS, 3, "KOVAProp");
		LogByMessageID(nullptr, KOVA_FunctionDeprecated_S, "oldCall");
		LogByMessageID(nullptr, KOVATexture_NonPowerOfTwo_SDD, "tex.png", 3, 5);
		LogByMessageID(nullptr, KOVAAction_Profile_PSFF, (void*)0, "KOVAAction", "name", 1.0, 2.0);
		std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(out.find("Bad cast at position 3: unexpected 'KOVAProp'\n") != std::string::npos, c.error0) << out;
		EXPECT_EQ(out.find("WARNING: Function 'oldCall' has been deprecated.") != std::string::npos, c.warning3);
		EXPECT_EQ(out.find("TEXTURE: 'tex.png' is not a power of two (w:3, h:5)") != std::string::npos, c.warning21);
		EXPECT_EQ(out.find("KOVAAction::Update(") != std::string::npos, c.status9);
	}
	// setLogLevel without a number means 0.
	ASSERT_EQ(Run("KOVALogMgr.setLogLevel()"), 0);
	EXPECT_EQ(KOVALogMgr::Get().GetLogLevel(), 0u);
}

TEST_F(LuaStateTest, ScriptMessagesRegisterRemoveAndKeepEngineArguments) {
	ASSERT_EQ(Run("KOVALogMgr.registerLogMessage(100, 'custom %d')"), 0);
	const KOVALogMessage* message = KOVALogMgr::Get().FindMessage(100);
	ASSERT_NE(message, nullptr);
	EXPECT_EQ(message->mLevel, 3u);
	testing::internal::CaptureStdout();
	LogByMessageID(nullptr, 100, 7);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "custom 7\n");
	ASSERT_EQ(Run("KOVALogMgr.registerLogMessage(100, '')"), 0);
	EXPECT_EQ(KOVALogMgr::Get().FindMessage(100), nullptr);
	testing::internal::CaptureStdout();
	LogByMessageID(nullptr, 100, 7);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

	struct Case {
		int id;
		const char* format;
		bool accepted;
	};
	const Case cases[] = {
		{0, "cast %i failed on %s", true},       // same arguments, new words
		{0, "%s at %d", false},                   // reordered
		{6, "new is refused: %s", false},         // an argument the engine never passes
		{19, "%s uses %lu bytes (%.1f MB) %s", true},
		{19, "%s uses %d bytes (%.1f MB) %s", false},  // int where the engine passes a long
		{5, "%d %d %d%n", false},
		{101, "count%n", false},
		{101, "anything %s %p", true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.format);
		const KOVALogMessage* before = KOVALogMgr::Get().FindMessage(c.id);
		std::string old = before ? before->mFormat : "";
		testing::internal::CaptureStdout();
		ASSERT_EQ(Run("KOVALogMgr.registerLogMessage(" + std::to_string(c.id) + ", [[" + c.format + "]], 1)"), 0);
		std::string out = testing::internal::GetCapturedStdout();
		const KOVALogMessage* after = KOVALogMgr::Get().FindMessage(c.id);
		if (c.accepted) {
			ASSERT_NE(after, nullptr);
			EXPECT_EQ(after->mFormat, c.format);
			EXPECT_EQ(after->mLevel, 1u);
		} else {
			EXPECT_NE(out.find("refused"), std::string::npos) << out;
			EXPECT_EQ(after ? after->mFormat : "", old);
		}
	}
	// Engine messages may still be removed.
	ASSERT_EQ(Run("KOVALogMgr.registerLogMessage(0)"), 0);
	EXPECT_EQ(KOVALogMgr::Get().FindMessage(0), nullptr);

	// "log" prints its text unchanged.
	EXPECT_EQ(RunCapture("KOVALogMgr.log('100%s %d%%')"), "100%s %d%%");
}

TEST_F(LuaStateTest, OpenFileRedirectsTheLogUntilCloseFile) {
	char path[] = "/tmp/kova_log_XXXXXX";
	close(mkstemp(path));
	ASSERT_EQ(Run(std::string("KOVALogMgr.openFile('") + path + "')"), 0);
	testing::internal::CaptureStdout();
	LogByMessageID(nullptr, KOVA_FileNotFound_S, "a.png");
	LogPrintf("printf %d\n", 5);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	ASSERT_EQ(Run("KOVALogMgr.closeFile()"), 0);
	EXPECT_EQ(ReadFile(path), "File not found: a.png\nprintf 5\n");

	testing::internal::CaptureStdout();
	LogByMessageID(nullptr, KOVA_FileNotFound_S, "b.png");
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "File not found: b.png\n");
	// A path that cannot be opened changes nothing (a folder under a file: whoever runs the
	// test, it cannot be made).
	ASSERT_EQ(Run("KOVALogMgr.openFile('/dev/null/dir/log.txt')"), 0);
	testing::internal::CaptureStdout();
	LogPrintf("still here\n");
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "still here\n");
	unlink(path);
}

TEST_F(LuaStateTest, TypeCheckSwitchAndRangeReports) {
	KOVALuaState state(L());
	testing::internal::CaptureStdout();
	EXPECT_FALSE(KOVAMessageCatalog::IndexInRangeOrReport(5, 5, nullptr));
	EXPECT_FALSE(KOVAMessageCatalog::IndexInRangeOrReport(0, 0, nullptr));
	EXPECT_TRUE(KOVAMessageCatalog::IndexInRangeOrReport(4, 5, nullptr));
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Index 6 is out of acceptable range [1, 5]\nNothing reserved\n");

	// With checks off a method given a number as self proceeds silently to fetch self.
	ASSERT_EQ(Run("KOVALogMgr.setTypeCheckLuaParams(false)"), 0);
	EXPECT_EQ(RunCapture("local f = KOVAFoo.new(); f.instanceHello(5)"), "");
	ASSERT_EQ(Run("KOVALogMgr.setTypeCheckLuaParams(true)"), 0);
	std::string out = RunCapture("local f = KOVAFoo.new(); f.instanceHello(5)");
	EXPECT_NE(out.find("Param type mismatch at position 1: expected a 'userdata' but got a 'number'"), std::string::npos);
}

//----------------------------------------------------------------//
// Runtime reports

TEST_F(LuaStateTest, LeakReportNamesPathsWithNativeKeyFormatting) {
	Runtime().SetTraceTracking(true);
	ASSERT_EQ(Run("tostring = function() error('global tostring must not be used') end\n"
	              "leakA = KOVAFoo.new()\n"
	              "local t = {}; t[3] = KOVAFoo.new(); leakList = t\n"
	              "_G['a b'] = KOVAFoo.new()\n"
	              "local deep = {}; local cur = deep\n"
	              "for i = 1, 500 do cur.next = {}; cur = cur.next end\n"
	              "cur.obj = KOVAFoo.new(); leakDeep = deep\n"
	              "heldBy = KOVAProp.new(); heldBy:setDeck(KOVAGfxQuad2D.new())\n"),
	          0);
	testing::internal::CaptureStdout();
	Runtime().PrintLeakReport(nullptr);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(out.rfind("-- BEGIN LUA OBJECT LEAKS --\n", 0), 0u) << out;
	EXPECT_NE(out.find("Allocation: 1 x KOVAFoo\n"), std::string::npos) << out;
	EXPECT_NE(out.find("\tLua Ref: _G.leakA = KOVAFoo <"), std::string::npos) << out;
	EXPECT_NE(out.find("\tLua Ref: _G.leakList[3] = KOVAFoo <"), std::string::npos) << out;
	EXPECT_NE(out.find("\tLua Ref: _G[\"a b\"] = KOVAFoo <"), std::string::npos) << out;
	EXPECT_EQ(out.find("_G.leakDeep.next.next"), std::string::npos);  // beyond the depth bound: not reported
	// Held by an object that has not made its own tables: found through its environment.
	EXPECT_NE(out.find("\tLua Ref: _G.heldBy~env[userdata: "), std::string::npos) << out;
	EXPECT_NE(out.find("-- END LUA LEAKS --\n"), std::string::npos);
	EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaStateTest, HistogramCountsOnlyObjectsMadeWhileTracking) {
	ASSERT_EQ(Run("before = KOVAFoo.new()"), 0);
	Runtime().SetObjectTracking(true);
	ASSERT_EQ(Run("after1 = KOVAFoo.new(); after2 = KOVAFoo.new()"), 0);
	uint32_t live = Runtime().GetObjectCount();
	testing::internal::CaptureStdout();
	Runtime().PrintClassHistogram(nullptr);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("tracking 2 of " + std::to_string(live) + " allocated KOVAObjects\n"), std::string::npos) << out;
	EXPECT_NE(out.find("KOVAFoo                          2 (100.00% of 2)\n"), std::string::npos) << out;
	KOVALuaStateGuard state(L());
	Runtime().PushClassHistogram(state);
	lua_getfield(L(), -1, "KOVAFoo");
	EXPECT_EQ(lua_tonumber(L(), -1), 2.0);
	Runtime().SetObjectTracking(false);
	lua_settop(L(), 0);
	Runtime().PushClassHistogram(state);
	EXPECT_TRUE(lua_isnil(L(), -1));
}
