// TestContext.cpp: contexts come from the host API's start-up, which for now starts the
// whole engine whatever the subsystems asked for.
#include <support/TestContext.h>
#include <support/OutputCapture.h>
#include <core/aku/AKU.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/registry/KOVAGlobals.h>

namespace {

int NewContext(TestSubsystems subsystems) {
	(void)subsystems;
	return AKUNewContext();
}

} // namespace

lua_State* TestLua::L() {
	return AKUGetMainLuaState();
}

KOVALuaRuntime& TestLua::Runtime() {
	return *KOVAGlobals::GetGlobal<KOVALuaRuntime>();
}

int TestLua::Run(const std::string& chunk) {
	return AKURunMemoryChunk(chunk.data(), (int)chunk.size());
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

bool TestLua::PushValue(const std::string& expr) {
	lua_State* L = AKUGetMainLuaState();
	std::string chunk = "return " + expr;
	if (luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0) return true;
	lua_pop(L, 1);
	return false;
}

double TestLua::Number(const std::string& expr) {
	lua_State* L = AKUGetMainLuaState();
	int top = lua_gettop(L);
	double result = 0.0 / 0.0;
	if (PushValue(expr) && lua_type(L, -1) == LUA_TNUMBER) result = lua_tonumber(L, -1);
	lua_settop(L, top);
	return result;
}

std::vector<double> TestLua::Numbers(const std::string& expr, int count) {
	lua_State* L = AKUGetMainLuaState();
	int top = lua_gettop(L);
	std::vector<double> out;
	std::string chunk = "return " + expr;
	if (luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, count, 0) == 0) {
		for (int i = 1; i <= count; ++i) {
			out.push_back(lua_type(L, top + i) == LUA_TNUMBER ? lua_tonumber(L, top + i) : 0.0 / 0.0);
		}
	}
	lua_settop(L, top);
	return out;
}

std::string TestLua::String(const std::string& expr) {
	lua_State* L = AKUGetMainLuaState();
	int top = lua_gettop(L);
	std::string result = "<error>";
	if (PushValue(expr)) {
		if (lua_type(L, -1) == LUA_TSTRING) {
			size_t size = 0;
			const char* text = lua_tolstring(L, -1, &size);
			result.assign(text, size);
		} else {
			result = std::string("<") + lua_typename(L, lua_type(L, -1)) + ">";
		}
	}
	lua_settop(L, top);
	return result;
}

bool TestLua::Bool(const std::string& expr) {
	lua_State* L = AKUGetMainLuaState();
	int top = lua_gettop(L);
	bool result = PushValue(expr) && lua_toboolean(L, -1);
	lua_settop(L, top);
	return result;
}

std::string TestLua::Eval(const std::string& expr) {
	lua_State* L = AKUGetMainLuaState();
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
	return Eval("(function(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end "
	            "return table.concat(t, ' ') end)(" + call + ")");
}

TestContext::TestContext(TestSubsystems subsystems) : mId(NewContext(subsystems)) {}

TestContext::~TestContext() {
	AKUShutdown();
}

void ContextTest::SetUp() {
	mContext = NewContext(mSubsystems);
}

void ContextTest::TearDown() {
	AKUShutdown();
}
