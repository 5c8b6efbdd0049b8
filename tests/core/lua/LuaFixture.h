// LuaFixture.h: a fresh engine context per test, with helpers to run Lua text in it and to
// capture what the engine writes to standard output.
#pragma once
#include <core/aku/AKU.h>
#include <core/registry/KOVAGlobals.h>
#include <core/lua/KOVALuaRuntime.h>
#include <gtest/gtest.h>
#include <cstring>
#include <string>

struct LuaFixture : ::testing::Test {
	int mContext = 0;

	void SetUp() override { mContext = AKUNewContext(); }
	void TearDown() override { AKUShutdown(); }

	static KOVALuaRuntime& Runtime() { return *KOVAGlobals::GetGlobal<KOVALuaRuntime>(); }
	static lua_State* L() { return AKUGetMainLuaState(); }

	/// Runs Lua text in the current context; 0 when it loaded and ran without error.
	static int Run(const std::string& text) { return AKURunMemoryChunk(text.data(), (int)text.size()); }

	/// Runs Lua text and returns what it wrote to standard output.
	static std::string RunCapture(const std::string& text, int* status = nullptr) {
		testing::internal::CaptureStdout();
		int result = Run(text);
		std::string out = testing::internal::GetCapturedStdout();
		if (status) *status = result;
		return out;
	}

	/// Evaluates a Lua expression to a number (NaN when it is not one).
	static double Number(const std::string& expr) {
		lua_State* L = AKUGetMainLuaState();
		int top = lua_gettop(L);
		double result = 0.0 / 0.0;
		std::string chunk = "return " + expr;
		if (luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0 && lua_isnumber(L, -1)) {
			result = lua_tonumber(L, -1);
		}
		lua_settop(L, top);
		return result;
	}

	/// Evaluates a Lua expression to a string ("<nil>" or "<type>" when it is not one).
	static std::string String(const std::string& expr) {
		lua_State* L = AKUGetMainLuaState();
		int top = lua_gettop(L);
		std::string result = "<error>";
		std::string chunk = "return " + expr;
		if (luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0) {
			if (lua_type(L, -1) == LUA_TSTRING) result = lua_tostring(L, -1);
			else result = std::string("<") + lua_typename(L, lua_type(L, -1)) + ">";
		}
		lua_settop(L, top);
		return result;
	}
};
