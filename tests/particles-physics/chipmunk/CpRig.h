// CpRig.h: a context for the Chipmunk tests: Lua helpers that build a small scene over a
// ground segment, fixed 1/60 s steps of the action tree and node queue, and stdout capture.
#pragma once
#include <support/TestContext.h>
#include <aku/AKU.h>
#include <particles-physics/chipmunk/KOVACp.h>
#include <particles-physics/chipmunk/KOVACpSpace.h>
#include <sim/actions/KOVAActionMgr.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <string>
#include <vector>

struct CpRig : ContextTest {
	static constexpr float STEP = 1.0f / 60.0f;

	void SetUp() override {
		ContextTest::SetUp();
		KOVACp::ResetDefaults();
		// space: gravity down, a ground segment (type 1) on its static body at y = 0.
		// ball(x, y, radius, type): a dynamic circle inserted with its body.
		ASSERT_EQ(Run(R"lua(
			space = KOVACpSpace.new()
			space:setGravity(0, -100)
			ground = space:getStaticBody():addSegment(-1000, 0, 1000, 0, 1)
			ground:setType(1)
			space:insertPrim(ground)
			function ball(x, y, r, t)
				local b = KOVACpBody.new(1, KOVACpShape.momentForCircle(1, r))
				b:setPos(x, y)
				space:insertPrim(b)
				local s = b:addCircle(r)
				s:setType(t or 2)
				space:insertPrim(s)
				return b, s
			end
			space:start()
		)lua"), 0);
	}
	void TearDown() override {
		KOVACp::ResetDefaults();
		ContextTest::TearDown();
	}

	/// n simulation steps: the action tree, then the node updates it asked for.
	static void Step(int n = 1) {
		for (int i = 0; i < n; ++i) {
			KOVAActionMgr::Get().RunPasses(STEP);
			KOVANodeMgr::Get().RunQueue();
		}
	}
	static KOVACpSpace* Space() { return Global<KOVACpSpace>("space"); }

	template <typename TYPE>
	static TYPE* Global(const char* name) {
		lua_State* L = AKUGetMainLuaState();
		int top = lua_gettop(L);
		lua_getglobal(L, name);
		KOVALuaState state(L);
		TYPE* object = state.GetLuaObject<TYPE>(-1, false);
		lua_settop(L, top);
		return object;
	}
	/// Several values of a Lua expression as numbers (NaN for non-numbers, nothing past the end).
	static std::vector<double> Numbers(const std::string& expr) {
		lua_State* L = AKUGetMainLuaState();
		int top = lua_gettop(L);
		std::vector<double> out;
		std::string chunk = "return " + expr;
		if (luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, LUA_MULTRET, 0) == 0) {
			for (int i = top + 1; i <= lua_gettop(L); ++i) out.push_back(lua_isnumber(L, i) ? lua_tonumber(L, i) : 0.0 / 0.0);
		}
		lua_settop(L, top);
		return out;
	}
};
