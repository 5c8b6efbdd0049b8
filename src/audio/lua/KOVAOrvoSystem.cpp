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

/// Lua singleton: KOVAOrvoSystem
/// Area: Audio
/// The audio engine: started once per process with "initialize", after which sounds load and
/// play through the default output device at one master volume.
/// Constant: RECORDABLE: option of initialize asking for an audio session that may also record
/// Example:
///     KOVAOrvoSystem.initialize()
///     local sound = KOVAOrvoSound.new()
///     sound:load("assets/blip.ogg")
///     sound:play()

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

/// Lua: KOVAOrvoSystem.initialize([sampleRate: integer = 44100, framesPerBuffer: integer = 8192, options: integer = 0]) -> nil
/// Starts the audio engine at a sample rate (Hz) with a mixing buffer of that many frames;
/// options is 0 or RECORDABLE. Only the first call in the process has an effect.
/// Param: sampleRate: the output's sample rate, in Hz; absent means 44,100
/// Param: framesPerBuffer: the frames in the mixing buffer; absent means 8,192
/// Param: options: the engine's options, 0 or RECORDABLE; absent means 0
int KOVAOrvoSystem::_initialize(lua_State* L) {
	KOVALuaState state(L);
	AudioEngine::create(state.GetUInt(1, DEFAULT_SAMPLE_RATE), state.GetUInt(2, DEFAULT_FRAMES_PER_BUFFER),
	                    state.GetUInt(3, 0));
	return 0;
}

/// Lua: KOVAOrvoSystem.getSampleRate() -> rate: integer?
/// The engine's sample rate in Hz; nothing before initialize.
/// Return: rate: the output's sample rate, in Hz; nil before initialize
int KOVAOrvoSystem::_getSampleRate(lua_State* L) {
	KOVALuaState state(L);
	AudioEngine* engine = AudioEngine::get();
	if (!engine) return 0;
	state.PushUInt(engine->sampleRate());
	return 1;
}

/// Lua: KOVAOrvoSystem.setSampleRate([rate: integer = 44100]) -> nil
/// Changes nothing: the output keeps the rate initialize opened it with (getSampleRate).
/// Param: rate: a sample rate in Hz, ignored; absent means 44,100
int KOVAOrvoSystem::_setSampleRate(lua_State* L) {
	KOVALuaState state(L);
	AudioEngine* engine = AudioEngine::get();
	if (!engine) return 0;
	engine->setSampleRate(state.GetUInt(1, DEFAULT_SAMPLE_RATE));
	return 0;
}

/// Lua: KOVAOrvoSystem.setVolume([volume: number = 1]) -> nil
/// Sets the master volume, clamped to 0–1. Does nothing before initialize.
/// Param: volume: the master volume, 0 to 1 (clamped); absent means 1
int KOVAOrvoSystem::_setVolume(lua_State* L) {
	KOVALuaState state(L);
	AudioEngine* engine = AudioEngine::get();
	if (!engine) return 0;
	engine->setVolume(state.GetFloat(1, 1.0f));
	return 0;
}

/// Lua: KOVAOrvoSystem.getVolume() -> volume: number?
/// The master volume (0–1); nothing before initialize.
/// Return: volume: the master volume, 0 to 1; nil before initialize
int KOVAOrvoSystem::_getVolume(lua_State* L) {
	KOVALuaState state(L);
	AudioEngine* engine = AudioEngine::get();
	if (!engine) return 0;
	state.PushFloat(engine->volume());
	return 1;
}
