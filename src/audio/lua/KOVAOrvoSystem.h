// KOVAOrvoSystem.h: the script face of the process-wide audio engine: start it, read its rate,
// set the master volume. Every context's singleton talks to the same engine.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaSingletonClass.h>

class KOVAOrvoSystem : public KOVAGlobalClass<KOVAOrvoSystem, KOVALuaObject> {
	static int _initialize(lua_State* L);
	static int _getSampleRate(lua_State* L);
	static int _setSampleRate(lua_State* L);
	static int _setVolume(lua_State* L);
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
