// KOVASerializerBase.cpp: the shared maps and the recognition of engine objects.
#include <core/data/KOVASerializerBase.h>

KOVASerializerBase::KOVASerializerBase() {
	RTTI_BEGIN(KOVASerializerBase)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVASerializerBase::~KOVASerializerBase() {}

const char* KOVASerializerBase::GetHeaderText() {
	return "--KOVA";
}

void KOVASerializerBase::ClearTables() {
	mObjectMap.clear();
	mTableMap.clear();
}

KOVALuaObject* KOVASerializerBase::GetObjectFromValue(KOVALuaState& state, int idx, bool* singleton) {
	if (singleton) *singleton = false;
	lua_State* L = state;
	idx = state.AbsoluteIndex(idx);
	if (lua_type(L, idx) != LUA_TUSERDATA) return nullptr;
	if (KOVALuaObject* object = state.GetUserdataPointer(idx)) return object;

	// A singleton global (or one made by its "extend"): its own kind of block.
	KOVALuaObject* object = KOVALuaObject::GetSingletonHandleObject(L, idx);
	if (object && singleton) *singleton = true;
	return object;
}
