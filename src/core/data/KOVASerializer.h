// KOVASerializer.h: writes a graph of Lua tables and engine objects out as a Lua script that
// rebuilds it (run with a KOVADeserializer). Values accumulate over "serialize" calls; every
// export writes all of them.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/data/KOVASerializerBase.h>
#include <cstdint>
#include <deque>
#include <set>
#include <vector>

class USStreamBase;

class KOVASerializer : public KOVASerializerBase {
	// Member ids are counted per serializer (1, 2, 3 ... in discovery order), so they fit the
	// script's eight hex digits whatever the width of addresses. Every value with an id is
	// kept alive by the maps, so its identity cannot be reused while it is listed here.
	std::map<const void*, uint32_t> mIDs;
	uint32_t mNextID = 1;
	std::deque<uint32_t> mPending;       ///< objects still to be written, in discovery order
	std::vector<uint32_t> mRoots;        ///< in "serialize" order
	std::vector<uint32_t> mScanQueue;    ///< tables recorded whose values are still to be added
	std::vector<uint32_t> mNamesToAsk;   ///< objects whose Lua "getClassName" is still to be asked

	/// Records the value at idx (a table or an engine object) without looking inside it.
	uint32_t RecordValue(KOVALuaState& state, int idx);
	/// Adds the values of every recorded table not yet looked at.
	void DrainScanQueue(KOVALuaState& state);
	void ResolveClassNames(KOVALuaState& state);
	/// The id of the table or engine object at idx, 0 when it has none.
	uint32_t FindID(KOVALuaState& state, int idx);

	void WriteTableEntries(KOVALuaState& state, USStreamBase& out, uint32_t id);
	void WriteObjectInit(KOVALuaState& state, USStreamBase& out, uint32_t id);
	/// Member lines of the table at idx; returns how many were written.
	uint32_t WriteMemberLines(KOVALuaState& state, USStreamBase& out, int idx, const STLString& indent,
	                          std::set<const void*>& path);
	/// The value part of an init line or member line ("member" selects the member form);
	/// false when the entry is left out.
	bool FormatValue(KOVALuaState& state, int idx, bool member, STLString& text);
	/// The key part; false (and a log line) for keys that are neither numbers nor strings.
	bool FormatKey(KOVALuaState& state, int idx, const char* prefix, bool member, STLString& text);

	static int _exportToFile(lua_State* L);
	static int _exportToString(lua_State* L);
	static int _serialize(lua_State* L);
	static int _serializeToFile(lua_State* L);
	static int _serializeToString(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVASerializer)

	KOVASerializer();
	~KOVASerializer() override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// The class whose "new" the script calls when it is run without a deserializer.
	virtual const char* GetDeserializerClassName();
	void ClearTables() override;

	/// Adds the value at idx and everything it reaches; returns its id (0 for values that
	/// are neither tables nor engine objects, which are not added).
	uint32_t AddValue(KOVALuaState& state, int idx);
	/// Adds the value and makes it a root (returned by the script). False when not added.
	bool SerializeValue(KOVALuaState& state, int idx);
	/// For SaveSerialized implementations: the id under which another object is written.
	uint32_t ObjectToMemberID(KOVALuaObject* object);
	/// Writes the script of everything added so far. Objects are written by the first export
	/// only (the pending list is consumed).
	void WriteScript(KOVALuaState& state, USStreamBase& out);
	/// The script as a string.
	STLString ExportToString(KOVALuaState& state);
	/// False when the file cannot be opened for writing.
	bool ExportToFile(KOVALuaState& state, const char* fileName);

	/// Lua text of a number that reads back as the same double ("(1/0)", "(-1/0)", "(0/0)"
	/// for the infinities and NaN).
	static STLString FormatNumber(double value);
	/// The bytes between double quotes in a Lua script: quotes and backslashes escaped,
	/// control bytes as three-digit decimal escapes, so any string reads back unchanged.
	static STLString EscapeString(const char* bytes, size_t size);
};
