// KOVASerializerBase.h: what the serializer and the deserializer share: the maps from member
// ids to the engine objects and tables of one serialisation.
#pragma once
#include <core/lua/KOVALuaObject.h>
#include <core/lua/KOVALuaRef.h>
#include <core/registry/KOVAObjectBase.h>
#include <core/strings/STLString.h>
#include <cstdint>
#include <map>

/// One engine object of a serialisation.
struct KOVASerializerObjectEntry {
	KOVAWeakPtr<KOVALuaObject> mObject;
	KOVALuaRef mUserdata;   ///< strong; the serializer keeps the object alive (empty in the deserializer)
	STLString mClassName;   ///< the name its script is written with
	bool mSingleton = false;
	bool mResolveName = false;  ///< the Lua "getClassName" is still to be asked
};

class KOVASerializerBase : public virtual KOVALuaObject {
protected:
	std::map<uint32_t, KOVASerializerObjectEntry> mObjectMap;  ///< member id -> object
	std::map<uint32_t, KOVALuaRef> mTableMap;                  ///< member id -> table (strong)

public:
	KOVASerializerBase();
	~KOVASerializerBase() override;

	/// The first line of every script.
	virtual const char* GetHeaderText();
	/// Empties both maps.
	virtual void ClearTables();

	/// The engine object behind the value at idx: a bound object's userdata, or the global
	/// userdata of a singleton class (recognised by its class table's "extend", a C closure
	/// over that very userdata, which scripts cannot forge). Null for anything else.
	static KOVALuaObject* GetObjectFromValue(KOVALuaState& state, int idx, bool* singleton);
};
