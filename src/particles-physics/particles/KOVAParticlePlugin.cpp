// KOVAParticlePlugin.cpp: the plugin base's register count and its one Lua method.
#include <particles-physics/particles/KOVAParticlePlugin.h>
#include <core/lua/KOVABinding.h>

KOVAParticlePlugin::KOVAParticlePlugin() {
	RTTI_BEGIN(KOVAParticlePlugin)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAParticlePlugin::~KOVAParticlePlugin() {}

//================================================================//
// --- Lua binding ---
//================================================================//

void KOVAParticlePlugin::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"getSize", _getSize},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: plugin:getSize() -> number   (the plugin's register count)
int KOVAParticlePlugin::_getSize(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticlePlugin, "U")
	state.PushInt(self->mSize);
	return 1;
}
