// KOVADeserializer.cpp: registration and initialisation of the objects a serializer's script
// rebuilds, and the deserializer's Lua binding.
#include <core/data/KOVADeserializer.h>
#include <core/lua/KOVABinding.h>

KOVADeserializer::KOVADeserializer() {
	RTTI_BEGIN(KOVADeserializer)
		RTTI_EXTEND(KOVASerializerBase)
	RTTI_END
}

KOVADeserializer::~KOVADeserializer() {}

void KOVADeserializer::RegisterObject(uint32_t memberID, KOVALuaObject* object) {
	KOVASerializerObjectEntry& entry = mObjectMap[memberID];
	// Weak: the script's objects table owns the objects; an id whose object died finds nothing.
	entry.mObject = object;
	entry.mClassName = object ? object->GetClassName() : "";
}

KOVALuaObject* KOVADeserializer::FindMemberObject(uint32_t memberID) {
	auto it = mObjectMap.find(memberID);
	return it == mObjectMap.end() ? nullptr : it->second.mObject.Get();
}

/// Lua class: KOVADeserializer
/// Area: Core
/// Reads back what KOVASerializer wrote: the script it exports calls these methods on the
/// deserializer it is run with, to make the objects and give them their saved members.
/// Made by: KOVADeserializer.new() (a serializer's exported script makes and uses one)
void KOVADeserializer::FillClassTable(KOVALuaState& state) {}

void KOVADeserializer::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"initObject", _initObject},
		{"registerObjectID", _registerObjectID},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua: deserializer:initObject(object: KOVALuaObject, fieldTable: table?, memberTable: table) -> nil
/// Gives an engine object (or a singleton's global) its saved fields (when a table; a table
/// with a metatable, such as another object's field table, is not taken) and loads its saved
/// members from memberTable.
/// Param: object: the engine object, or a singleton's global table, to restore
/// Param: fieldTable: the object's saved Lua fields, adopted as its field table; nil, or a table with a metatable, leaves its fields alone
/// Param: memberTable: the object's saved members, read by its class
int KOVADeserializer::_initObject(lua_State* L) {
	KOVA_LUA_SETUP(KOVADeserializer, "UU*T")
	KOVALuaObject* object = GetObjectFromValue(state, 2, nullptr);
	if (!object) return 0;
	if (lua_istable(L, 3)) object->AdoptFieldTable(state, 3);
	lua_settop(L, 4);
	object->LoadSerialized(state, *self);
	return 0;
}

/// Lua: deserializer:registerObjectID(object: KOVALuaObject, memberID: integer) -> object: KOVALuaObject
/// Records the object under the id the serializer gave it, so later references resolve;
/// returns the object.
/// Param: object: the object made for the saved id
/// Param: memberID: the id the serializer gave the object
/// Return: object: the object given, for chained use
int KOVADeserializer::_registerObjectID(lua_State* L) {
	KOVA_LUA_SETUP(KOVADeserializer, "UU")
	KOVALuaObject* object = state.GetLuaObject<KOVALuaObject>(2, true);
	if (object) self->RegisterObject(state.GetUInt(3, 0), object);
	lua_pushvalue(L, 2);
	return 1;
}
