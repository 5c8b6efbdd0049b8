// KOVADeserializer.h: the object a serializer's script works through while it runs: it
// registers the objects the script makes under their member ids and initialises each one
// from its member table.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/data/KOVASerializerBase.h>
#include <cstdint>

class KOVADeserializer : public KOVASerializerBase {
	static int _initObject(lua_State* L);
	static int _registerObjectID(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVADeserializer)

	KOVADeserializer();
	~KOVADeserializer() override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	void RegisterObject(uint32_t memberID, KOVALuaObject* object);
	/// The object registered under the id, or null (unknown id, or the object is gone).
	KOVALuaObject* FindMemberObject(uint32_t memberID);
	/// FindMemberObject cast to TYPE (null for another class).
	template <typename TYPE>
	TYPE* MemberIDToObject(uint32_t memberID) {
		KOVALuaObject* object = FindMemberObject(memberID);
		return object ? object->AsType<TYPE>() : nullptr;
	}
};
