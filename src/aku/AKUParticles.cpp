// AKUParticles.cpp: particle presets. The table work runs in protected mode, so that a
// failure inside Lua (a metamethod on the globals, memory) is reported instead of ending
// the process.
#include <aku/AKUParticles.h>
#include <aku/AKU.h>
#include <core/lua/KOVABinding.h>
#include <particles-physics/particles/KOVAParticleCallbackPlugin.h>
#include <lua.hpp>

namespace {

struct PresetArgs {
	const char* mTable;
	const char* mKey;
	AKUParticleInitFunc mInit;
	AKUParticleRenderFunc mRender;
	int mSize;
};

int SetPreset(lua_State* L) {
	const PresetArgs* args = (const PresetArgs*)lua_touserdata(L, 1);
	lua_getglobal(L, args->mTable);
	if (lua_isnil(L, -1)) {
		lua_pop(L, 1);
		lua_newtable(L);
		lua_pushvalue(L, -1);
		lua_setglobal(L, args->mTable);
	} else if (!lua_istable(L, -1)) {
		// Replacing the global would break whatever the scripts keep in it.
		LogPrintf("AKUSetParticlePreset: the global '%s' is a %s, not a table; preset '%s' not stored\n",
		          args->mTable, luaL_typename(L, -1), args->mKey);
		return 0;
	}
	PushParticlePresetPlugin(L, args->mInit, args->mRender, args->mSize);
	lua_setfield(L, -2, args->mKey);
	return 0;
}

} // namespace

void PushParticlePresetPlugin(lua_State* L, AKUParticleInitFunc init, AKUParticleRenderFunc render, int size) {
	KOVALuaState state(L);
	KOVAParticleCallbackPlugin* plugin = new KOVAParticleCallbackPlugin();
	plugin->Init(init, render, size);
	KOVALuaObject::PushNewObject(state, plugin);
}

void AKUSetParticlePreset(const char* table, const char* key, AKUParticleInitFunc init,
                          AKUParticleRenderFunc render, int size) {
	lua_State* L = AKUGetMainLuaState();
	if (!L || !table || !key) return;
	PresetArgs args = {table, key, init, render, size};
	int top = lua_gettop(L);
	if (lua_cpcall(L, SetPreset, &args) != 0) {
		LogPrintf("AKUSetParticlePreset: preset '%s.%s' not stored: %s\n", table, key,
		          lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error)");
	}
	lua_settop(L, top);
}
