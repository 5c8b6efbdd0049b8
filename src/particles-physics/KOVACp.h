// KOVACp.h: the Chipmunk settings singleton (a Lua singleton class). For now only what the
// start-up needs of it: made without arguments and published; the settings grow here.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaSingletonClass.h>

class KOVACp : public KOVAGlobalClass<KOVACp, KOVALuaObject> {
public:
	KOVA_DECL_LUA_SINGLETON(KOVACp)

	KOVACp();
	~KOVACp() override;
};
