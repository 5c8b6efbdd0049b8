// LuaRig.h: an engine context with the audio classes published, for tests that drive them
// from Lua chunks.
#pragma once
#include <audio/lua/AKUAudio.h>
#include <aku/AKU.h>
#include <core/lua/KOVALuaState.h>
#include <gtest/gtest.h>

#include <string>

namespace audiotest {

struct LuaRig {
	LuaRig() {
		AKUNewContext();
		AKUInitOrvo();
		AKUInitAudioSampler();
	}
	~LuaRig() { AKUShutdown(); }

	lua_State* L() { return AKUGetMainLuaState(); }
	/// Runs a chunk; a Lua error fails the test.
	void Run(const std::string& chunk) { EXPECT_EQ(AKURunMemoryChunk(chunk.data(), (int)chunk.size()), 0) << chunk; }
	std::string String(const std::string& expression) {
		Run("_result = tostring(" + expression + ")");
		lua_getglobal(L(), "_result");
		std::string value = lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "";
		lua_pop(L(), 1);
		return value;
	}
	template <typename TYPE>
	TYPE* Global(const char* name) {
		lua_getglobal(L(), name);
		KOVALuaState state(L());
		TYPE* object = state.GetLuaObject<TYPE>(-1, false);
		lua_pop(L(), 1);
		return object;
	}
};

} // namespace audiotest
