// TransformTestRig.h: a context whose simulation runs fixed steps of 0.25 s on a fake
// clock, with helpers to make native transforms, run Lua and read numbers back.
#pragma once
#include <support/FakeTimeSource.h>
#include <core/aku/AKU.h>
#include <core/registry/KOVAGlobals.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <sim/loop/KOVASim.h>
#include <sim/animation/KOVATransform.h>
#include <gtest/gtest.h>

#include <lua.hpp>
#include <cstring>
#include <string>
#include <vector>

struct TransformRig {
	static constexpr double STEP = 0.25;

	FakeTimeSource mClock;  // installed before the context
	int mContext;
	KOVASim* mSim;
	std::vector<KOVALuaObject*> mHeld;

	TransformRig() {
		mContext = AKUNewContext();
		mSim = KOVAGlobals::GetGlobal<KOVASim>();
		mSim->SetGCStepsPerFrame(0);
		mSim->SetStep(STEP);
		mSim->RunFrame();  // the first frame only resets the clock
		mSim->ClearLoopFlags(0xFFFFFFFF);
		mSim->SetLoopFlags(KOVASim::LOOP_FLAGS_FIXED);
	}
	~TransformRig() {
		for (KOVALuaObject* o : mHeld) o->DropRef();
		AKUShutdown();
	}

	/// A native transform held by the rig.
	KOVATransform* Make() {
		KOVATransform* t = new KOVATransform();
		t->AddRef();
		mHeld.push_back(t);
		return t;
	}
	/// One host frame: exactly one simulation step of STEP seconds.
	void Frame() {
		mClock.Advance(STEP);
		mSim->RunFrame();
	}
	/// Runs the node update queue alone.
	static void Update() { KOVANodeMgr::Get().RunQueue(); }

	static lua_State* L() { return AKUGetMainLuaState(); }
	static int Run(const std::string& chunk) { return AKURunMemoryChunk(chunk.data(), (int)chunk.size()); }
	/// A Lua expression as a number (NaN when it is none).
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
	/// Several Lua values as numbers, e.g. Numbers("t:getLoc()", 3).
	static std::vector<double> Numbers(const std::string& expr, int count) {
		lua_State* L = AKUGetMainLuaState();
		int top = lua_gettop(L);
		std::vector<double> out;
		std::string chunk = "return " + expr;
		if (luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, count, 0) == 0) {
			for (int i = 0; i < count; ++i) out.push_back(lua_isnumber(L, top + 1 + i) ? lua_tonumber(L, top + 1 + i) : 0.0 / 0.0);
		}
		lua_settop(L, top);
		return out;
	}
};

/// Expects each of actual to be within tolerance of expected.
inline void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance = 1e-4) {
	ASSERT_EQ(actual.size(), expected.size());
	for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}
