// KOVAEaseType.h: the names of the fifteen ease curves as Lua constants (a class without
// objects of its own: scripts only read its table).
#pragma once
#include <core/lua/KOVALuaSingletonClass.h>

class KOVAEaseType : public KOVAGlobalClass<KOVAEaseType, KOVALuaObject> {
public:
	KOVA_DECL_LUA_SINGLETON(KOVAEaseType)

	KOVAEaseType();
	~KOVAEaseType() override;
	/// EASE_IN 0 ... BOUNCE_PAST 14.
	void FillClassTable(KOVALuaState& state) override;
};
