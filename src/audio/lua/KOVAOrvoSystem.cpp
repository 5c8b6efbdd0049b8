// KOVAOrvoSystem.cpp: the audio engine's singleton class. Before "initialize" there is no
// engine, and the queries answer nothing.
#include <audio/lua/KOVAOrvoSystem.h>
#include <audio/engine/AudioEngine.h>

using ORVO::AudioEngine;

KOVAOrvoSystem::KOVAOrvoSystem() {
	RTTI_BEGIN(KOVAOrvoSystem)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAOrvoSystem::~KOVAOrvoSystem() {}

void KOVAOrvoSystem::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "RECORDABLE", AudioEngine::RECORDABLE);
	luaL_Reg regTable[] = {
		{"getSampleRate", _getSampleRate},
		{"getVolume", _getVolume},
		{"initialize", _initialize},
		{"setSampleRate", _setSampleRate},
		{"setVolume", _setVolume},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua: KOVAOrvoSystem.initialize([sampleRate = 44100, framesPerBuffer = 8192, options = 0]) -> nil
/// Only the first call in the process has an effect; RECORDABLE asks for a recording session.
int KOVAOrvoSystem::_initialize(lua_State* L) {
	KOVALuaState state(L);
	AudioEngine::create(state.GetUInt(1, DEFAULT_SAMPLE_RATE), state.GetUInt(2, DEFAULT_FRAMES_PER_BUFFER),
	                    state.GetUInt(3, 0));
	return 0;
}

/// Lua: KOVAOrvoSystem.getSampleRate() -> number   (nothing before initialize)
int KOVAOrvoSystem::_getSampleRate(lua_State* L) {
	KOVALuaState state(L);
	AudioEngine* engine = AudioEngine::get();
	if (!engine) return 0;
	state.PushUInt(engine->sampleRate());
	return 1;
}

/// Lua: KOVAOrvoSystem.setSampleRate([rate = 44100]) -> nil   (the rate is fixed at initialize)
int KOVAOrvoSystem::_setSampleRate(lua_State* L) {
	KOVALuaState state(L);
	AudioEngine* engine = AudioEngine::get();
	if (!engine) return 0;
	engine->setSampleRate(state.GetUInt(1, DEFAULT_SAMPLE_RATE));
	return 0;
}

/// Lua: KOVAOrvoSystem.setVolume([volume = 1]) -> nil   (master volume, clamped to [0, 1])
int KOVAOrvoSystem::_setVolume(lua_State* L) {
	KOVALuaState state(L);
	AudioEngine* engine = AudioEngine::get();
	if (!engine) return 0;
	engine->setVolume(state.GetFloat(1, 1.0f));
	return 0;
}

/// Lua: KOVAOrvoSystem.getVolume() -> number   (nothing before initialize)
int KOVAOrvoSystem::_getVolume(lua_State* L) {
	KOVALuaState state(L);
	AudioEngine* engine = AudioEngine::get();
	if (!engine) return 0;
	state.PushFloat(engine->volume());
	return 1;
}
