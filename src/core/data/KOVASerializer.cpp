// KOVASerializer.cpp: collecting the values of a serialisation and writing the script that
// rebuilds them, and the serializer's Lua binding.
#include <core/data/KOVASerializer.h>
#include <core/lua/KOVABinding.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/streams/USChunkedStream.h>
#include <core/streams/USFileHandleStream.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

/// Nested member tables deeper than this are left out (engine objects write shallow tables).
constexpr size_t kMaxMemberDepth = 32;

/// Class names are written unquoted ("Name.new ()"), so only plain identifiers are taken
/// from a script's "getClassName".
bool IsIdentifier(const char* text, size_t size) {
	if (size == 0 || !(isalpha((unsigned char)text[0]) || text[0] == '_')) return false;
	for (size_t i = 1; i < size; ++i) {
		if (!(isalnum((unsigned char)text[i]) || text[i] == '_')) return false;
	}
	return true;
}

void WriteText(USStreamBase& out, const STLString& text) {
	if (!text.empty()) out.WriteBytes(text.data(), (uint32_t)text.size());
}

} // namespace

KOVASerializer::KOVASerializer() {
	RTTI_BEGIN(KOVASerializer)
		RTTI_EXTEND(KOVASerializerBase)
	RTTI_END
}

KOVASerializer::~KOVASerializer() {}

const char* KOVASerializer::GetDeserializerClassName() {
	return "KOVADeserializer";
}

void KOVASerializer::ClearTables() {
	KOVASerializerBase::ClearTables();
	mIDs.clear();
	mPending.clear();
	mRoots.clear();
	mScanQueue.clear();
	mNamesToAsk.clear();
}

//----------------------------------------------------------------//
// Text forms

STLString KOVASerializer::FormatNumber(double value) {
	if (std::isnan(value)) return "(0/0)";
	if (std::isinf(value)) return value > 0 ? "(1/0)" : "(-1/0)";
	// The shortest of Lua's own form and longer ones that reads back bit for bit.
	char text[64];
	for (int precision = 14; precision <= 17; ++precision) {
		snprintf(text, sizeof(text), "%.*g", precision, value);
		double back = strtod(text, nullptr);
		if (memcmp(&back, &value, sizeof(double)) == 0) break;
	}
	return text;
}

STLString KOVASerializer::EscapeString(const char* bytes, size_t size) {
	STLString text;
	text.reserve(size + 2);
	for (size_t i = 0; i < size; ++i) {
		unsigned char c = (unsigned char)bytes[i];
		if (c == '"') {
			text.append("\\\"");
		} else if (c == '\\') {
			text.append("\\\\");
		} else if (c < 0x20 || c == 0x7F) {
			// Three digits always, so a digit that follows cannot join the escape.
			text.AppendFormat("\\%03u", (unsigned)c);
		} else {
			text.push_back((char)c);
		}
	}
	return text;
}

//----------------------------------------------------------------//
// Collecting

uint32_t KOVASerializer::FindID(KOVALuaState& state, int idx) {
	int type = lua_type(state, idx);
	if (type != LUA_TTABLE && type != LUA_TUSERDATA) return 0;
	auto it = mIDs.find(lua_topointer(state, idx));
	return it == mIDs.end() ? 0 : it->second;
}

uint32_t KOVASerializer::RecordValue(KOVALuaState& state, int idx) {
	lua_State* L = state;
	idx = state.AbsoluteIndex(idx);
	int type = lua_type(L, idx);
	if (type != LUA_TTABLE && type != LUA_TUSERDATA) return 0;
	const void* identity = lua_topointer(L, idx);
	auto found = mIDs.find(identity);
	if (found != mIDs.end()) return found->second;

	if (type == LUA_TTABLE) {
		uint32_t id = mNextID++;
		mIDs[identity] = id;
		mTableMap[id].AssignStrong(state, idx);
		mScanQueue.push_back(id);
		return id;
	}

	bool singleton = false;
	KOVALuaObject* object = GetObjectFromValue(state, idx, &singleton);
	if (!object) return 0;  // a userdata that is no engine object is not written
	uint32_t id = mNextID++;
	mIDs[identity] = id;
	KOVASerializerObjectEntry& entry = mObjectMap[id];
	entry.mObject = object;
	entry.mUserdata.AssignStrong(state, idx);
	entry.mClassName = object->GetClassName();
	entry.mSingleton = singleton || object->HasSingletonClass();
	entry.mResolveName = true;
	mNamesToAsk.push_back(id);
	mPending.push_back(id);
	if (!entry.mSingleton) {
		object->PushFieldTable(state);
		RecordValue(state, -1);
		lua_pop(L, 1);
	}
	return id;
}

void KOVASerializer::DrainScanQueue(KOVALuaState& state) {
	lua_State* L = state;
	if (!lua_checkstack(L, 8)) return;
	// A work list rather than recursion: a long chain of nested tables cannot exhaust the C stack.
	size_t next = 0;
	while (next < mScanQueue.size()) {
		uint32_t id = mScanQueue[next++];
		auto it = mTableMap.find(id);
		if (it == mTableMap.end()) continue;
		int top = lua_gettop(L);
		if (it->second.Push(state) && lua_istable(L, -1)) {
			int iterator = state.BeginTableIteration(-1);
			while (state.NextTableEntry(iterator)) RecordValue(state, -1);
		}
		lua_settop(L, top);
	}
	mScanQueue.clear();
}

void KOVASerializer::ResolveClassNames(KOVALuaState& state) {
	lua_State* L = state;
	// Asked only once the tables are collected: the script's function may run any Lua code.
	while (!mNamesToAsk.empty()) {
		uint32_t id = mNamesToAsk.front();
		mNamesToAsk.erase(mNamesToAsk.begin());
		auto it = mObjectMap.find(id);
		if (it == mObjectMap.end() || !it->second.mResolveName) continue;
		it->second.mResolveName = false;
		int top = lua_gettop(L);
		if (it->second.mUserdata.Push(state)) {
			int userdata = lua_gettop(L);
			lua_getfield(L, userdata, "getClassName");
			if (lua_isfunction(L, -1)) {
				lua_pushvalue(L, userdata);
				if (state.ProtectedCall(1, 1) == 0 && lua_type(L, -1) == LUA_TSTRING) {
					size_t size = 0;
					const char* name = lua_tolstring(L, -1, &size);
					auto again = mObjectMap.find(id);  // the call may have changed the maps
					if (again != mObjectMap.end() && IsIdentifier(name, size)) again->second.mClassName.assign(name, size);
				}
			}
		}
		lua_settop(L, top);
	}
}

uint32_t KOVASerializer::AddValue(KOVALuaState& state, int idx) {
	uint32_t id = RecordValue(state, idx);
	DrainScanQueue(state);
	ResolveClassNames(state);
	return id;
}

bool KOVASerializer::SerializeValue(KOVALuaState& state, int idx) {
	uint32_t id = AddValue(state, idx);
	if (id == 0) return false;
	mRoots.push_back(id);
	return true;
}

uint32_t KOVASerializer::ObjectToMemberID(KOVALuaObject* object) {
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!object || !runtime || !runtime->IsOpen()) return 0;
	KOVALuaStateGuard state = runtime->AcquireState();
	state.PushObject(object);
	return AddValue(state, -1);
}

//----------------------------------------------------------------//
// Writing

bool KOVASerializer::FormatKey(KOVALuaState& state, int idx, const char* prefix, bool member, STLString& text) {
	lua_State* L = state;
	int type = lua_type(L, idx);
	if (type == LUA_TNUMBER) {
		STLString key = FormatNumber(lua_tonumber(L, idx));
		text.AppendFormat(member ? "%s[ %s ]\t= " : "\t%s [ %s ]\t= ", prefix, key.c_str());
		return true;
	}
	if (type == LUA_TSTRING) {
		size_t size = 0;
		const char* bytes = lua_tolstring(L, idx, &size);
		STLString key = EscapeString(bytes, size);
		text.AppendFormat(member ? "%s[ \"%s\" ] = " : "\t%s [ \"%s\" ] = ", prefix, key.c_str());
		return true;
	}
	LogPrintf("KOVASerializer: left out an entry whose key is a %s (keys must be numbers or strings)\n",
	          lua_typename(L, type));
	return false;
}

bool KOVASerializer::FormatValue(KOVALuaState& state, int idx, bool member, STLString& text) {
	lua_State* L = state;
	switch (lua_type(L, idx)) {
		case LUA_TBOOLEAN:
			text = lua_toboolean(L, idx) ? "true" : "false";
			break;
		case LUA_TLIGHTUSERDATA:
			text.AppendFormat("%p", lua_touserdata(L, idx));
			break;
		case LUA_TNUMBER:
			text = FormatNumber(lua_tonumber(L, idx));
			break;
		case LUA_TSTRING: {
			size_t size = 0;
			const char* bytes = lua_tolstring(L, idx, &size);
			text = "\"" + EscapeString(bytes, size) + "\"";
			break;
		}
		case LUA_TTABLE: {
			uint32_t id = FindID(state, idx);
			if (!id || !mTableMap.count(id)) return false;
			text.AppendFormat("objects [ 0x%08X ]", id);
			break;
		}
		case LUA_TUSERDATA: {
			if (member) return false;  // member tables carry ids, not objects
			uint32_t id = FindID(state, idx);
			if (!id || !mObjectMap.count(id)) return false;
			text.AppendFormat("objects [ 0x%08X ]", id);
			break;
		}
		default:
			return false;  // nil, functions, threads
	}
	text.append(member ? ",\n" : "\n");
	return true;
}

void KOVASerializer::WriteTableEntries(KOVALuaState& state, USStreamBase& out, uint32_t id) {
	lua_State* L = state;
	out.Print("\ttable = objects [ 0x%08X ]\n", id);
	int top = lua_gettop(L);
	auto it = mTableMap.find(id);
	if (it != mTableMap.end() && it->second.Push(state) && lua_istable(L, -1)) {
		int iterator = state.BeginTableIteration(-1);
		while (state.NextTableEntry(iterator)) {
			STLString value;
			if (!FormatValue(state, -1, false, value)) continue;
			STLString line;
			if (!FormatKey(state, -2, "table", false, line)) continue;
			WriteText(out, line + value);
		}
	}
	lua_settop(L, top);
	out.Print("\n");
}

uint32_t KOVASerializer::WriteMemberLines(KOVALuaState& state, USStreamBase& out, int idx, const STLString& indent,
                                          std::set<const void*>& path) {
	lua_State* L = state;
	idx = state.AbsoluteIndex(idx);
	if (!lua_checkstack(L, 8)) return 0;
	int top = lua_gettop(L);
	const void* self = lua_topointer(L, idx);
	path.insert(self);
	uint32_t count = 0;
	int iterator = state.BeginTableIteration(idx);
	while (state.NextTableEntry(iterator)) {
		uint32_t tableID = FindID(state, -1);
		bool nested = lua_istable(L, -1) && !(tableID && mTableMap.count(tableID));
		STLString value;
		if (!nested && !FormatValue(state, -1, true, value)) continue;
		if (nested && (path.count(lua_topointer(L, -1)) || path.size() >= kMaxMemberDepth)) {
			LogPrintf("KOVASerializer: left out a member table that contains itself or is nested too deeply\n");
			continue;
		}
		STLString key;
		if (!FormatKey(state, -2, indent.c_str(), true, key)) continue;
		if (count++ == 0) out.Print("\n");
		WriteText(out, key);
		if (nested) {
			out.Print("{");
			uint32_t written = WriteMemberLines(state, out, -1, indent + "\t", path);
			if (written > 0) out.Print("%s},\n", indent.c_str());
			else out.Print("},\n");
		} else {
			WriteText(out, value);
		}
	}
	path.erase(self);
	lua_settop(L, top);
	return count;
}

void KOVASerializer::WriteObjectInit(KOVALuaState& state, USStreamBase& out, uint32_t id) {
	lua_State* L = state;
	auto it = mObjectMap.find(id);
	if (it == mObjectMap.end()) return;
	KOVALuaObject* object = it->second.mObject.Get();
	if (!object) return;
	STLString name = it->second.mClassName;
	bool singleton = it->second.mSingleton;

	int top = lua_gettop(L);
	out.Print("\t--%s\n", name.c_str());
	out.Print("\tserializer:initObject (\n");
	if (singleton) {
		out.Print("\t\t%s,\n", name.c_str());
		out.Print("\t\tnil,\n");
	} else {
		out.Print("\t\tobjects [ 0x%08X ],\n", id);
		object->PushFieldTable(state);
		uint32_t fieldID = AddValue(state, -1);
		lua_settop(L, top);
		if (fieldID) out.Print("\t\tobjects [ 0x%08X ],\n", fieldID);
		else out.Print("\t\tnil,\n");
	}

	lua_newtable(L);
	int members = lua_gettop(L);
	object->SaveSerialized(state, *this);
	lua_settop(L, members);
	out.Print("\t\t{");
	std::set<const void*> path;
	uint32_t written = WriteMemberLines(state, out, members, "\t\t\t", path);
	out.Print(written > 0 ? "\t\t}\n" : "}\n");
	out.Print("\t)\n\n");
	lua_settop(L, top);
}

void KOVASerializer::WriteScript(KOVALuaState& state, USStreamBase& out) {
	lua_State* L = state;
	if (!lua_checkstack(L, 16)) return;

	out.Print("%s\n", GetHeaderText());
	out.Print("serializer = ... or %s.new ()\n", GetDeserializerClassName());
	out.Print("\n");
	out.Print("local function init ( objects )\n\n");

	// Tables, then objects; writing objects can reach tables not seen before (a field table
	// found through another object's members), so repeat until nothing is left unwritten.
	std::set<uint32_t> written;
	bool declaredLocal = false;
	for (;;) {
		std::vector<uint32_t> tables;
		for (const auto& pair : mTableMap) {
			if (!written.count(pair.first)) tables.push_back(pair.first);
		}
		if (!tables.empty()) {
			out.Print("\t--Initializing Tables\n");
			if (!declaredLocal) {
				out.Print("\tlocal table\n\n");
				declaredLocal = true;
			}
			for (uint32_t id : tables) {
				WriteTableEntries(state, out, id);
				written.insert(id);
			}
		}
		if (mPending.empty()) break;
		while (!mPending.empty()) {
			uint32_t id = mPending.front();
			mPending.pop_front();
			WriteObjectInit(state, out, id);
		}
	}
	out.Print("end\n\n");

	out.Print("--Declaring Objects\n");
	out.Print("local objects = {\n\n");
	if (!mTableMap.empty()) {
		out.Print("\t--Declaring Tables\n");
		for (const auto& pair : mTableMap) out.Print("\t[ 0x%08X ] = {},\n", pair.first);
		out.Print("\n");
	}
	if (!mObjectMap.empty()) {
		out.Print("\t--Declaring Instances\n");
		for (const auto& pair : mObjectMap) {
			if (pair.second.mSingleton) continue;
			out.Print("\t[ 0x%08X ] = serializer:registerObjectID ( %s.new (), 0x%08X ),\n", pair.first,
			          pair.second.mClassName.c_str(), pair.first);
		}
		out.Print("\n");
	}
	out.Print("}\n\n");
	out.Print("init ( objects )\n");

	if (!mRoots.empty()) {
		out.Print("\n");
		out.Print("--Returning Tables\n");
		out.Print("return ");
		for (size_t i = 0; i < mRoots.size(); ++i) {
			if (i > 0) out.Print(", ");
			auto it = mObjectMap.find(mRoots[i]);
			if (it != mObjectMap.end() && it->second.mSingleton) out.Print("%s", it->second.mClassName.c_str());
			else out.Print("objects [ 0x%08X ]", mRoots[i]);
		}
		out.Print("\n");
	}
}

STLString KOVASerializer::ExportToString(KOVALuaState& state) {
	USChunkedStream stream;
	WriteScript(state, stream);
	STLString text(stream.GetLength(), '\0');
	stream.SetCursor(0);
	if (!text.empty()) stream.ReadBytes(&text[0], (uint32_t)text.size());
	return text;
}

bool KOVASerializer::ExportToFile(KOVALuaState& state, const char* fileName) {
	USFileHandleStream file;
	if (!fileName || !file.OpenWrite(fileName)) return false;
	WriteScript(state, file);
	return true;
}

//----------------------------------------------------------------//

/// Lua class: KOVASerializer
/// Area: Core
/// Saves tables and engine objects (with their members and the objects they refer to) as a
/// Lua script that rebuilds them when run. Running the script sets the global `serializer` to
/// the deserializer it was given as its argument, or to a new KOVADeserializer (a global a
/// game's own `serializer` variable would be overwritten by).
/// Made by: KOVASerializer.new()
/// Example:
///     local text = KOVASerializer.serializeToString({ score = 10, prop = prop })
///     local copy = loadstring(text)()
void KOVASerializer::FillClassTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"serializeToFile", _serializeToFile},
		{"serializeToString", _serializeToString},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

void KOVASerializer::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"exportToFile", _exportToFile},
		{"exportToString", _exportToString},
		{"serialize", _serialize},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua: serializer:exportToFile(fileName: string) -> nil
/// Writes the script of everything serialized so far to the file; nothing is written when
/// the file cannot be opened.
/// Param: fileName: the path of the script file to write, created or replaced
int KOVASerializer::_exportToFile(lua_State* L) {
	KOVA_LUA_SETUP(KOVASerializer, "US")
	self->ExportToFile(state, state.GetString(2, ""));
	return 0;
}

/// Lua: serializer:exportToString() -> script: string
/// The script of everything serialized so far.
/// Return: script: the Lua script that rebuilds the values serialized so far
int KOVASerializer::_exportToString(lua_State* L) {
	KOVA_LUA_SETUP(KOVASerializer, "U")
	state.PushString(self->ExportToString(state));
	return 1;
}

/// Lua: serializer:serialize(value: table|KOVALuaObject) -> nil
/// Adds a table or engine object as one more root of the script (other values are ignored).
/// Param: value: the table or engine object to add as a root
int KOVASerializer::_serialize(lua_State* L) {
	KOVA_LUA_SETUP(KOVASerializer, "U")
	if (state.Top() >= 2) self->SerializeValue(state, 2);
	return 0;
}

/// Lua: KOVASerializer.serializeToFile(fileName: string, value: table|KOVALuaObject) -> nil
/// Writes the script that rebuilds value to the file; other arguments do nothing.
/// Param: fileName: the path of the script file to write, created or replaced
/// Param: value: the table or engine object the script rebuilds
int KOVASerializer::_serializeToFile(lua_State* L) {
	KOVALuaState state(L);
	if (!state.HasType(1, LUA_TSTRING) || !state.HoldsTableOrUserdata(2)) return 0;
	KOVASerializer serializer;
	serializer.SerializeValue(state, 2);
	serializer.ExportToFile(state, state.GetString(1, ""));
	return 0;
}

/// Lua: KOVASerializer.serializeToString(value: table|KOVALuaObject) -> script: string?
/// The script that rebuilds value (run it to get a copy); nothing for other values.
/// Param: value: the table or engine object the script rebuilds
/// Return: script: the Lua script that rebuilds value; nothing when value is neither kind
int KOVASerializer::_serializeToString(lua_State* L) {
	KOVALuaState state(L);
	if (!state.HoldsTableOrUserdata(1)) return 0;
	KOVASerializer serializer;
	serializer.SerializeValue(state, 1);
	state.PushString(serializer.ExportToString(state));
	return 1;
}
