// KOVAOrvoSystem.h: the script face of the process-wide audio engine: start it, read its rate,
// set the master volume. Every context's singleton talks to the same engine.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaSingletonClass.h>

class KOVAOrvoSystem : public KOVAGlobalClass<KOVAOrvoSystem, KOVALuaObject> {
	/// Lua: KOVAOrvoSystem.initialize([sampleRate = 44100, framesPerBuffer = 8192, options = 0]) -> nil
	static int _initialize(lua_State* L);
	/// Lua: KOVAOrvoSystem.getSampleRate() -> number, or nothing before initialize
	static int _getSampleRate(lua_State* L);
	/// Lua: KOVAOrvoSystem.setSampleRate([rate = 44100]) -> nil   (changes nothing)
	static int _setSampleRate(lua_State* L);
	/// Lua: KOVAOrvoSystem.setVolume([volume = 1]) -> nil   (clamped to [0, 1])
	static int _setVolume(lua_State* L);
	/// Lua: KOVAOrvoSystem.getVolume() -> number, or nothing before initialize
	static int _getVolume(lua_State* L);

public:
	KOVA_DECL_LUA_SINGLETON(KOVAOrvoSystem)

	static constexpr uint32_t DEFAULT_SAMPLE_RATE = 44100;
	static constexpr uint32_t DEFAULT_FRAMES_PER_BUFFER = 8192;

	KOVAOrvoSystem();
	~KOVAOrvoSystem() override;
	/// "RECORDABLE" and the class functions.
	void FillClassTable(KOVALuaState& state) override;
};
