// Box2DRig.h: a fresh engine context per test with helpers to run Lua in it, read values
// back, capture what the engine logs, and step a script's world by hand (one physics step of
// 1/60 s, then the node queue, as a simulation step does).
#pragma once
#include <aku/AKU.h>
#include <core/lua/KOVALuaState.h>
#include <core/registry/KOVAGlobals.h>
#include <sim/loop/KOVASim.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <particles-physics/box2d/KOVABox2DWorld.h>
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>
#include <vector>

struct Box2DRig : ::testing::Test {
	static constexpr float STEP = 1.0f / 60.0f;

	void SetUp() override {
		AKUNewContext();
		KOVASim::GetPtr()->SetStep(STEP);
	}
	void TearDown() override { AKUShutdown(); }

	static lua_State* L() { return AKUGetMainLuaState(); }
	/// Runs Lua text; 0 when it loaded and ran without error.
	static int Run(const std::string& text) { return AKURunMemoryChunk(text.data(), (int)text.size()); }
	/// Runs Lua text and returns what was written to standard output (the log).
	static std::string Log(const std::string& text) {
		testing::internal::CaptureStdout();
		int status = Run(text);
		std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(status, 0) << text;
		return out;
	}
	/// A Lua expression's results as numbers (NaN for what is not a number).
	static std::vector<double> Numbers(const std::string& expr, int count) {
		lua_State* L = AKUGetMainLuaState();
		int top = lua_gettop(L);
		std::vector<double> out;
		std::string chunk = "return " + expr;
		if (luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, count, 0) == 0) {
			for (int i = 0; i < count; ++i) {
				out.push_back(lua_isnumber(L, top + 1 + i) ? lua_tonumber(L, top + 1 + i) : 0.0 / 0.0);
			}
		}
		lua_settop(L, top);
		return out;
	}
	static double Number(const std::string& expr) { return Numbers(expr, 1)[0]; }
	static bool Bool(const std::string& expr) {
		lua_State* L = AKUGetMainLuaState();
		int top = lua_gettop(L);
		std::string chunk = "return " + expr;
		bool result = luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0 && lua_toboolean(L, -1);
		lua_settop(L, top);
		return result;
	}
	/// The engine object a Lua expression gives, as TYPE (null when it is none).
	template <typename TYPE>
	static TYPE* Object(const std::string& expr) {
		lua_State* L = AKUGetMainLuaState();
		int top = lua_gettop(L);
		TYPE* object = nullptr;
		std::string chunk = "return " + expr;
		if (luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0) {
			KOVALuaState state(L);
			object = state.GetLuaObject<TYPE>(-1, false);
		}
		lua_settop(L, top);
		return object;
	}
	/// Steps the world a Lua expression names n times.
	static void Step(const std::string& worldExpr, int n = 1) {
		KOVABox2DWorld* world = Object<KOVABox2DWorld>(worldExpr);
		ASSERT_NE(world, nullptr);
		for (int i = 0; i < n; ++i) {
			world->Step(STEP);
			KOVANodeMgr::Get().RunQueue();
		}
	}
};

/// Expects each value within tolerance of the expected one.
inline void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance = 1e-4) {
	ASSERT_EQ(actual.size(), expected.size());
	for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "value " << i;
}
