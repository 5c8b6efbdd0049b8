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

/// Lua type: KOVAParticlePlugin
/// Area: Particles
/// Native code a particle state runs beside or instead of its scripts, with registers of its
/// own in each particle.

void KOVAParticlePlugin::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"getSize", _getSize},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: plugin:getSize() -> size: integer
/// The number of registers the plugin keeps per particle.
/// Return: size: the number of registers the plugin keeps in each particle
int KOVAParticlePlugin::_getSize(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticlePlugin, "U")
	state.PushInt(self->mSize);
	return 1;
}
