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

	if (lua_objlen(L, idx) != sizeof(void*) || !lua_getmetatable(L, idx)) return nullptr;
	int top = lua_gettop(L);
	lua_pushstring(L, "extend");
	lua_rawget(L, -2);
	bool isGlobal = false;
	if (lua_iscfunction(L, -1) && lua_getupvalue(L, -1, 1)) {
		isGlobal = lua_rawequal(L, -1, idx) != 0;
	}
	lua_settop(L, top - 1);
	if (!isGlobal) return nullptr;
	KOVALuaObject* object = *(KOVALuaObject**)lua_touserdata(L, idx);
	if (object && singleton) *singleton = true;
	return object;
}
