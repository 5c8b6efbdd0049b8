// SceneRig.h: the transform tests' context rig (fixed 0.25 s steps, Lua helpers) plus a
// lookup of engine objects that Lua code left in globals.
#pragma once
#include <sim/animation/TransformTestRig.h>
#include <core/lua/KOVALuaState.h>

struct SceneRig : TransformRig {
	SceneRig() : TransformRig(TestSubsystems::ENGINE) {}
	/// The engine object in the Lua global, as TYPE (null when absent or of another class).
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
	/// Runs a chunk and expects it to load and run.
	static void Exec(const std::string& chunk) { ASSERT_EQ(Run(chunk), 0) << chunk; }
};
