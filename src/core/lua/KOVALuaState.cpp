// KOVALuaState.cpp: argument checks, typed reads and pushes, protected calls, loading,
// stack traces and the string encodings used by the Lua bindings.
#include <core/lua/KOVALuaState.h>
#include <core/lua/KOVABinding.h>
#include <core/lua/KOVALuaObject.h>
#include <core/lua/KOVALuaRef.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/log/KOVAMessageCatalog.h>

#include <core/streams/USBase64DecodeReader.h>
#include <core/streams/USBase64EncodeWriter.h>
#include <core/streams/USBlockStream.h>
#include <core/streams/USChunkedStream.h>
#include <core/streams/USCompressWriter.h>
#include <core/streams/USDecompressReader.h>
#include <core/streams/USHexDecodeReader.h>
#include <core/streams/USHexEncodeWriter.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Numbers to integers without undefined casts: saturated into 64 bits (NaN is 0), then
// wrapped by the callers to their width.
int64_t ToInt64(double d) { return USSaturate<int64_t>(d, 0); }

// Negative input wraps through int64, so -1 becomes all ones, while 1e19, which is past the int64
// limit, still fits because it saturates straight to uint64. NaN fails the comparison and ends as
// the fallback 0.
uint64_t ToUInt64(double d) {
	if (d < 0.0) return (uint64_t)ToInt64(d);
	return USSaturate<uint64_t>(d, 0);
}

constexpr int kTraceFirstPart = 11;   // frames printed from the start level up to this one
constexpr int kTraceLastPart = 10;    // frames kept at the bottom of a deep stack

} // namespace

//----------------------------------------------------------------//
// Stack

int KOVALuaState::Top() const {
	return lua_gettop(mState);
}

void KOVALuaState::SetTop(int top) {
	lua_settop(mState, top);
}

// Methods resolve an index here before they push, because each push changes what a negative index
// means. With five values on the stack -1 becomes 5, and 5 still names that slot after further
// pushes.
int KOVALuaState::AbsoluteIndex(int idx) const {
	return idx < 0 ? lua_gettop(mState) + idx + 1 : idx;
}

void KOVALuaState::Drop(int n) {
	lua_pop(mState, n);
}

void KOVALuaState::DuplicateToTop(int idx) {
	lua_pushvalue(mState, idx);
}

void KOVALuaState::LiftToTop(int idx) {
	idx = AbsoluteIndex(idx);
	lua_pushvalue(mState, idx);
	// Removing the original closes the gap, so the stack height ends unchanged and the values that
	// were above idx each move down one slot.
	lua_remove(mState, idx);
}

bool KOVALuaState::HasType(int idx, int luaType) const {
	return lua_type(mState, idx) == luaType;
}

bool KOVALuaState::HoldsTableOrUserdata(int idx) const {
	int type = lua_type(mState, idx);
	return type == LUA_TTABLE || type == LUA_TUSERDATA;
}

int KOVALuaState::BeginTableIteration(int idx) {
	int iterator = AbsoluteIndex(idx);
	// The lowest nil is the start key lua_next expects. The two above it only stand in for the key
	// copy and value that NextTableEntry pops first, so the first step needs no special case.
	lua_pushnil(mState);
	lua_pushnil(mState);
	lua_pushnil(mState);
	return iterator;
}

// Each call expects the three iteration slots on top, so a loop body must pop whatever it pushed.
// A loop left early still has those three values on the stack and must drop them itself.
bool KOVALuaState::NextTableEntry(int iterator) {
	lua_pop(mState, 2);  // the key copy and the value of the last step
	// Anything but a table walks as an empty one (type checks may be off).
	if (!lua_istable(mState, iterator)) {
		// Drops the remaining key as well, so all three slots from BeginTableIteration are gone.
		lua_pop(mState, 1);
		return false;
	}
	// At the end lua_next has popped the key and pushed nothing, which brings the stack back to
	// its height before BeginTableIteration.
	if (lua_next(mState, iterator) == 0) return false;
	// Callers get a copy because lua_tolstring turns a number key into a string in place, and
	// lua_next would then fail to find the key it has to continue from.
	lua_pushvalue(mState, -2);
	lua_insert(mState, -2);  // key, key copy, value
	return true;
}

void KOVALuaState::PushTableCopy(int idx) {
	idx = AbsoluteIndex(idx);
	if (!lua_istable(mState, idx)) {
		lua_pushnil(mState);
		return;
	}
	lua_newtable(mState);
	int copy = lua_gettop(mState);
	lua_pushnil(mState);
	while (lua_next(mState, idx) != 0) {
		// Turns key, value into key, key, value: lua_settable consumes the upper two and the lower
		// key stays for the next lua_next.
		lua_pushvalue(mState, -2);
		lua_insert(mState, -2);
		lua_settable(mState, copy);
	}
	// The metatable is attached only after the entries are in, so a __newindex in it cannot
	// intercept the copying. It is shared with the source table, not duplicated.
	if (lua_getmetatable(mState, idx)) lua_setmetatable(mState, copy);
}

//----------------------------------------------------------------//
// Argument checks and engine objects

const char* KOVALuaState::GetLuaTypeName(int luaType) {
	switch (luaType) {
		case LUA_TNONE:
		case LUA_TNIL: return "nil";
		case LUA_TBOOLEAN: return "boolean";
		case LUA_TLIGHTUSERDATA: return "lightuserdata";
		case LUA_TNUMBER: return "number";
		case LUA_TSTRING: return "string";
		case LUA_TTABLE: return "table";
		case LUA_TFUNCTION: return "function";
		case LUA_TUSERDATA: return "userdata";
		case LUA_TTHREAD: return "coroutine";
		// Any other code, such as LuaJIT's FFI values (10), is reported as unknown.
		default: return "unknown";
	}
}

// Letter i is checked against stack position start + i, and the check stops at the first mismatch,
// so at most one message is logged per call. A null types string accepts everything.
bool KOVALuaState::VerifyParams(int start, const char* types, bool report) {
	if (!types) return true;
	int top = lua_gettop(mState);
	if (start < 0) start = top + start + 1;
	for (int i = 0; types[i]; ++i) {
		int pos = start + i;
		int expected;
		switch (types[i]) {
			case 'B': expected = LUA_TBOOLEAN; break;
			case 'C': expected = LUA_TTHREAD; break;
			case 'F': expected = LUA_TFUNCTION; break;
			case 'L': expected = LUA_TLIGHTUSERDATA; break;
			case 'N': expected = LUA_TNUMBER; break;
			case 'S': expected = LUA_TSTRING; break;
			case 'T': expected = LUA_TTABLE; break;
			case 'U': expected = LUA_TUSERDATA; break;
			// Leaves the switch and goes on with the next letter, and the position advances with
			// it: with start 1 and "U.N", the number is expected at position 3.
			default: continue;
		}
		// A missing argument counts as nil. No letter expects nil, so an argument that is left out
		// fails its letter just as an explicit nil does.
		int actual = pos <= top ? lua_type(mState, pos) : LUA_TNIL;
		if (actual != expected) {
			if (report) {
				LogByMessageID(mState, KOVA_ParamTypeMismatch_DSS, pos, GetLuaTypeName(expected),
				               GetLuaTypeName(actual));
			}
			return false;
		}
	}
	return true;
}

KOVALuaObject* KOVALuaState::GetUserdataPointer(int idx) {
	// Past the top lua_type sees none.
	if (lua_type(mState, idx) != LUA_TUSERDATA) return nullptr;
	return KOVALuaObject::GetEngineObject(mState, idx);
}

RTTIBase* KOVALuaState::GetRTTIObject(int idx) {
	KOVALuaObject* object = GetUserdataPointer(idx);
	return object ? static_cast<RTTIBase*>(object) : nullptr;
}

void KOVALuaState::LogBadCast(int idx, const char* className) {
	LogByMessageID(mState, KOVA_BadCast_DS, AbsoluteIndex(idx), className ? className : "");
}

//----------------------------------------------------------------//
// Typed reads

bool KOVALuaState::GetBool(int idx, bool value) const {
	// The type test comes first because lua_toboolean accepts any value: nil would read as false
	// and the number 0 as true instead of giving the default.
	return lua_type(mState, idx) == LUA_TBOOLEAN ? lua_toboolean(mState, idx) != 0 : value;
}

const char* KOVALuaState::GetString(int idx, const char* value) const {
	// Numbers are refused through lua_type, since lua_tostring would convert them to strings in
	// place on the stack. The returned pointer belongs to Lua and holds only while the string
	// stays reachable, for example on the stack.
	return lua_type(mState, idx) == LUA_TSTRING ? lua_tostring(mState, idx) : value;
}

const char* KOVALuaState::GetLString(int idx, size_t* len, const char* value) const {
	if (lua_type(mState, idx) == LUA_TSTRING) return lua_tolstring(mState, idx, len);
	if (len) *len = 0;
	return value;
}

int32_t KOVALuaState::GetInt(int idx, int32_t value) const {
	if (lua_type(mState, idx) != LUA_TNUMBER) return value;
	// The casts through unsigned types keep the low 32 bits: 3e9 comes back as 3000000000 -
	// 4294967296 = -1294967296.
	return (int32_t)(uint32_t)(uint64_t)ToInt64(lua_tonumber(mState, idx));
}

int8_t KOVALuaState::GetInt8(int idx, int8_t value) const {
	if (lua_type(mState, idx) != LUA_TNUMBER) return value;
	// The type is tested here so that the caller's own default is returned, which leaves the 0
	// given to GetInt unused. The low 8 bits are kept, so 200 reads as -56.
	return (int8_t)(uint8_t)GetInt(idx, 0);
}

int16_t KOVALuaState::GetInt16(int idx, int16_t value) const {
	if (lua_type(mState, idx) != LUA_TNUMBER) return value;
	return (int16_t)(uint16_t)GetInt(idx, 0);
}

uint8_t KOVALuaState::GetUInt8(int idx, uint8_t value) const {
	if (lua_type(mState, idx) != LUA_TNUMBER) return value;
	// Keeps the low byte: 300 reads as 44 and -1 as 255.
	return (uint8_t)GetInt(idx, 0);
}

uint16_t KOVALuaState::GetUInt16(int idx, uint16_t value) const {
	if (lua_type(mState, idx) != LUA_TNUMBER) return value;
	return (uint16_t)GetInt(idx, 0);
}

uint32_t KOVALuaState::GetUInt(int idx, uint32_t value) const {
	if (lua_type(mState, idx) != LUA_TNUMBER) return value;
	return (uint32_t)(uint64_t)ToInt64(lua_tonumber(mState, idx));
}

uint64_t KOVALuaState::GetUInt64(int idx, uint64_t value) const {
	if (lua_type(mState, idx) != LUA_TNUMBER) return value;
	return ToUInt64(lua_tonumber(mState, idx));
}

size_t KOVALuaState::GetSize(int idx, size_t value) const {
	if (lua_type(mState, idx) != LUA_TNUMBER) return value;
	return (size_t)ToUInt64(lua_tonumber(mState, idx));
}

STLString KOVALuaState::GetStringField(int idx, const char* key, const char* value) {
	return GetStringFieldOr(idx, key, STLString(value));
}

STLString KOVALuaState::GetStringFieldOr(int idx, const char* key, const STLString& value) {
	idx = AbsoluteIndex(idx);
	if (!lua_istable(mState, idx)) return value;
	// This lookup honours __index, so an inherited field is found too. It pushes one value, which
	// is popped again below whatever its type.
	lua_getfield(mState, idx, key);
	STLString result = value;
	if (lua_type(mState, -1) == LUA_TSTRING) {
		size_t len = 0;
		const char* s = lua_tolstring(mState, -1, &len);
		// The bytes are copied before the pop, because Lua may collect the string once it is off
		// the stack. Passing the length keeps embedded zeros.
		result.assign(s, len);
	}
	lua_pop(mState, 1);
	return result;
}

uint32_t KOVALuaState::GetPackedColorFromArgs(int idx, float r, float g, float b, float a) {
	// Each component falls back to its own default, so a caller may leave out trailing ones. The
	// values 1, 0.5, 0, 1 become the bytes 255, 127, 0, 255 and pack to 0xFF007FFF.
	return PackColor(GetFloat(idx, r), GetFloat(idx + 1, g), GetFloat(idx + 2, b), GetFloat(idx + 3, a));
}

//----------------------------------------------------------------//
// Pushes

void KOVALuaState::PushNil() { lua_pushnil(mState); }
void KOVALuaState::PushBool(bool value) { lua_pushboolean(mState, value ? 1 : 0); }
void KOVALuaState::PushDouble(double value) { lua_pushnumber(mState, (lua_Number)value); }
void KOVALuaState::PushFloat(float value) { lua_pushnumber(mState, (lua_Number)value); }

void KOVALuaState::PushString(const char* value) {
	if (value) lua_pushstring(mState, value);
	else lua_pushnil(mState);
}

void KOVALuaState::PushString(const STLString& value) {
	lua_pushlstring(mState, value.data(), value.size());
}

void KOVALuaState::PushLString(const void* data, size_t size) {
	lua_pushlstring(mState, (const char*)data, size);
}

void KOVALuaState::PushInt(int32_t value) { lua_pushnumber(mState, (lua_Number)value); }
void KOVALuaState::PushUInt16(uint16_t value) { lua_pushnumber(mState, (lua_Number)value); }
void KOVALuaState::PushUInt(uint32_t value) { lua_pushnumber(mState, (lua_Number)value); }
// A Lua number is a double, so integers above 2^53 may be rounded: 2^53 + 1 reaches the script as
// 2^53.
void KOVALuaState::PushUInt64(uint64_t value) { lua_pushnumber(mState, (lua_Number)value); }
void KOVALuaState::PushSize(size_t value) { lua_pushnumber(mState, (lua_Number)value); }
void KOVALuaState::PushCFunction(lua_CFunction fn) { lua_pushcfunction(mState, fn); }

void KOVALuaState::PushObject(KOVALuaObject* object) {
	if (object) object->PushBoundUserdata(*this);
	else lua_pushnil(mState);
}

namespace {

// Indexing anything but a table, or a userdata whose metatable answers it, would raise
// an error outside any protected call.
bool CanIndex(lua_State* L, int idx, const char* event) {
	int type = lua_type(L, idx);
	if (type == LUA_TTABLE) return true;
	// lua_getmetatable pushes nothing when there is no metatable, so this early return leaves the
	// stack balanced.
	if (type != LUA_TUSERDATA || !lua_getmetatable(L, idx)) return false;
	lua_pushstring(L, event);
	// The raw lookup keeps the probe itself from running a metamethod of the metatable.
	lua_rawget(L, -2);
	bool ok = !lua_isnil(L, -1);
	lua_pop(L, 2);
	return ok;
}

} // namespace

// Leaves exactly one value on the stack, nil when the target cannot be indexed. PushFieldOfType
// relies on this when it pops one value after a mismatch.
void KOVALuaState::PushField(int idx, const char* key) {
	idx = AbsoluteIndex(idx);
	if (CanIndex(mState, idx, "__index")) lua_getfield(mState, idx, key);
	else lua_pushnil(mState);
}

void KOVALuaState::PushIndexedField(int idx, int key) {
	// Needed because the key is pushed before the lookup: with idx -1, the unresolved index would
	// then name the key instead of the table.
	idx = AbsoluteIndex(idx);
	if (CanIndex(mState, idx, "__index")) {
		lua_pushnumber(mState, key);
		lua_gettable(mState, idx);
	} else {
		lua_pushnil(mState);
	}
}

bool KOVALuaState::PushFieldOfType(int idx, const char* key, int luaType) {
	PushField(idx, key);
	if (lua_type(mState, -1) == luaType) return true;
	lua_pop(mState, 1);
	return false;
}

bool KOVALuaState::PushIndexedFieldOfType(int idx, int key, int luaType) {
	PushIndexedField(idx, key);
	if (lua_type(mState, -1) == luaType) return true;
	lua_pop(mState, 1);
	return false;
}

bool KOVALuaState::PushRefValue(KOVALuaRef& ref) {
	return ref.Push(*this);
}

namespace {

// Shared body of the SetField overloads. The callback must push exactly one value, which
// lua_setfield then pops, so the stack height does not change.
template <typename PUSH>
void SetFieldWith(lua_State* L, int idx, const char* key, PUSH push) {
	// Resolved before push() runs, since the new value would shift a negative index by one.
	if (idx < 0) idx = lua_gettop(L) + idx + 1;
	// Tested before the value is pushed, so a refused target leaves nothing to clean up.
	if (!CanIndex(L, idx, "__newindex")) return;
	push();
	lua_setfield(L, idx, key);
}

} // namespace

void KOVALuaState::SetField(int idx, const char* key, const char* value) {
	SetFieldWith(mState, idx, key, [&] { PushString(value); });
}
void KOVALuaState::SetField(int idx, const char* key, const STLString& value) {
	SetFieldWith(mState, idx, key, [&] { PushString(value); });
}
void KOVALuaState::SetField(int idx, const char* key, float value) {
	SetFieldWith(mState, idx, key, [&] { PushFloat(value); });
}
void KOVALuaState::SetField(int idx, const char* key, double value) {
	SetFieldWith(mState, idx, key, [&] { PushDouble(value); });
}
void KOVALuaState::SetField(int idx, const char* key, bool value) {
	SetFieldWith(mState, idx, key, [&] { PushBool(value); });
}
void KOVALuaState::SetField(int idx, const char* key, int32_t value) {
	SetFieldWith(mState, idx, key, [&] { PushInt(value); });
}
void KOVALuaState::SetField(int idx, const char* key, uint32_t value) {
	SetFieldWith(mState, idx, key, [&] { PushUInt(value); });
}
void KOVALuaState::SetField(int idx, const char* key, unsigned long value) {
	SetFieldWith(mState, idx, key, [&] { PushUInt64((uint64_t)value); });
}
void KOVALuaState::SetField(int idx, const char* key, unsigned long long value) {
	SetFieldWith(mState, idx, key, [&] { PushUInt64((uint64_t)value); });
}
void KOVALuaState::SetField(int idx, const char* key, lua_CFunction value) {
	SetFieldWith(mState, idx, key, [&] { PushCFunction(value); });
}

//----------------------------------------------------------------//
// Calls, loading, diagnostics

int KOVALuaState::ProtectedCall(int nargs, int nresults) {
	lua_State* L = mState;
	// With five values on the stack and nargs 2, the arguments are at 4 and 5 and the function at
	// 3.
	int base = lua_gettop(L) - nargs;  // the function's position
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();

	int handler = 0;
	if (runtime && runtime->TracebackRef().Push(*this)) {
		// The handler goes in below the function so that function and arguments stay together on
		// top as lua_pcall needs them. In the example it takes slot 3 and the function moves to 4,
		// hence the increment of base.
		lua_insert(L, base);
		handler = base;
		++base;
	} else if (runtime) {
		lua_pop(L, 1);  // the nil pushed for an empty reference
	}

	int status = lua_pcall(L, nargs, nresults, handler);
	if (status != 0) {
		if ((!handler || status == LUA_ERRERR) && lua_type(L, -1) == LUA_TSTRING) {
			// No traceback function yet, or an error raised while handling one (which the
			// handler never sees): the error would otherwise vanish.
			printf("%s\n", lua_tostring(L, -1));
			fflush(stdout);
		}
		// Drops the error value together with the handler, down to the slot below the function's
		// first position: with base 4 and a handler the top becomes 2. Callers get only the
		// status, not the message.
		lua_settop(L, base - 1 - (handler ? 1 : 0));
		if (runtime) runtime->CountError();
		return status;
	}
	// The results lie just above the handler, so removing it moves them down to where the function
	// was. This holds for any number of results, LUA_MULTRET included.
	if (handler) lua_remove(L, handler);
	return 0;
}

int KOVALuaState::RunBuffer(const void* data, size_t size, int nargs, int nresults) {
	// Loaded with the Lua loader itself, not a global a script could replace. Like
	// loadstring, source text names the chunk by its own beginning; bytecode carries its name.
	std::string name((const char*)data, size < 256 ? size : 256);
	int status = luaL_loadbuffer(mState, (const char*)data, size, name.c_str());
	if (status != 0) {
		PrintLoadError(nullptr, status);
		// PrintLoadError has already popped the message. Dropping the arguments too leaves the
		// stack as ProtectedCall does after a failed call, so callers treat both failures alike.
		if (nargs > 0) lua_pop(mState, nargs);
		return status;
	}
	// The loaded chunk is on top of its arguments, but a call needs it below them: with two
	// arguments it moves to index -3.
	if (nargs > 0) lua_insert(mState, -(nargs + 1));
	return ProtectedCall(nargs, nresults);
}

bool KOVALuaState::PrintLoadError(FILE* file, int status) {
	if (status == 0) return false;
	const char* msg = lua_tostring(mState, -1);
	fprintf(file ? file : stdout, "-- %s\n", msg ? msg : "(error object is not a string)");
	fflush(file ? file : stdout);
	lua_pop(mState, 1);
	return true;
}

STLString KOVALuaState::FormatStackTrace(int level) {
	STLString out = "stack traceback:";
	lua_Debug ar;
	bool firstPart = true;
	while (lua_getstack(mState, level, &ar)) {
		if (level > kTraceFirstPart && firstPart) {
			firstPart = false;
			// Frames are skipped only if more than eleven remain. From level 0 with 100 frames, 0
			// to 11 are printed, level 23 exists, and the inner loop raises level to 90, which
			// leaves 90 to 99. With 23 frames nothing is skipped.
			if (lua_getstack(mState, level + kTraceFirstPart, &ar)) {
				out += "\n\t...";
				while (lua_getstack(mState, level + kTraceLastPart, &ar)) ++level;
			}
			// The probes have overwritten ar, so the outer condition must fetch the frame for the
			// new level. firstPart is now false, which keeps this branch from running twice.
			continue;
		}
		lua_getstack(mState, level, &ar);
		lua_getinfo(mState, "Snl", &ar);
		out += "\n\t";
		out += ar.short_src;
		// Lua reports -1 when no current line is known, as for C functions, and the number is then
		// left out.
		if (ar.currentline > 0) out.AppendFormat(":%d", ar.currentline);
		if (ar.name && *ar.name) {
			out.AppendFormat(" in function '%s'", ar.name);
		} else if (*ar.what == 'm') {
			out += " in main chunk";
		} else if (*ar.what == 'C' || *ar.what == 't') {
			// In Lua 5.1 what is "C" for a C function and "tail" for a frame replaced by a tail
			// call. Neither has a source line to point to.
			out += " ?";
		} else {
			out.AppendFormat(" in function <%s:%d>", ar.short_src, ar.linedefined);
		}
		++level;
	}
	out += "\n";
	return out;
}

void KOVALuaState::WriteStackTrace(FILE* file, int level) {
	STLString trace = FormatStackTrace(level);
	FILE* out = file ? file : stdout;
	fwrite(trace.data(), 1, trace.size(), out);
	fflush(out);
}

void KOVALuaState::PreloadModule(int idx, const char* name, bool autoload) {
	// Resolved first because the package table and its fields are pushed on top of the value.
	idx = AbsoluteIndex(idx);
	lua_getglobal(mState, "package");
	if (!lua_istable(mState, -1)) {
		lua_pop(mState, 1);
		return;
	}
	int package = lua_gettop(mState);
	lua_getfield(mState, package, "preload");
	if (lua_istable(mState, -1)) {
		lua_pushvalue(mState, idx);
		lua_setfield(mState, -2, name);
	}
	lua_pop(mState, 1);
	if (autoload) {
		lua_getfield(mState, package, "loaded");
		if (lua_istable(mState, -1)) {
			lua_pushvalue(mState, idx);
			lua_pushstring(mState, name);
			// Calls the value with the module name, as require does. Success or failure, exactly
			// one value is left for the lua_setfield below. A nil result stores no entry, so a
			// later require still goes through package.preload.
			lua_pcall(mState, 1, 1, 0);  // an error leaves its message as the loaded value
			lua_setfield(mState, -2, name);
		}
		lua_pop(mState, 1);
	}
	lua_pop(mState, 1);
}

void KOVALuaState::PreloadCFunction(lua_CFunction fn, const char* name, bool autoload) {
	lua_pushcfunction(mState, fn);
	// Passing -1 works because PreloadModule makes the index absolute before it pushes. The
	// function stays on the stack and is popped here afterwards.
	PreloadModule(-1, name, autoload);
	lua_pop(mState, 1);
}

void KOVALuaState::WrapGlobalFunction(const char* table, const char* field, lua_CFunction wrapper) {
	lua_getglobal(mState, table);
	if (lua_istable(mState, -1)) {
		lua_getfield(mState, -1, field);
		if (lua_isfunction(mState, -1)) {
			// The closure takes the original function off the stack as its upvalue, so the table
			// is at -2 for the store. Wrapping the same field again would wrap the earlier
			// wrapper.
			lua_pushcclosure(mState, wrapper, 1);
			lua_setfield(mState, -2, field);
		} else {
			lua_pop(mState, 1);
		}
	}
	lua_pop(mState, 1);
}

//----------------------------------------------------------------//
// Encodings

namespace {

// The pointer handed back refers to Lua's own bytes, so the string must stay on the stack while
// the filters read it. Numbers are refused, not converted.
bool ReadInput(lua_State* L, int idx, const char** data, size_t* size) {
	if (lua_type(L, idx) != LUA_TSTRING) return false;
	*data = lua_tolstring(L, idx, size);
	// The streams take 32-bit sizes, so a longer string is refused here before the callers cast
	// its length.
	return *size > 0 && *size <= 0xFFFFFFFFu;
}

void PushStream(lua_State* L, USChunkedStream& stream) {
	std::string bytes(stream.GetLength(), '\0');
	// Writing left the cursor at the end, so it is moved back to read the output from its first
	// byte.
	stream.SetCursor(0);
	uint32_t n = bytes.empty() ? 0 : stream.ReadBytes(&bytes[0], (uint32_t)bytes.size());
	lua_pushlstring(L, bytes.data(), n);
}

} // namespace

// False comes from unusable input or from a reader that will not open. Once it is open, whatever
// it yields before the first zero-length read is pushed, even if that is an empty string.
bool KOVALuaState::DecodeWith(int idx, USFilterReader& reader) {
	const char* data;
	size_t size;
	if (!ReadInput(mState, idx, &data, &size)) return false;
	USBlockStream source;
	source.SetBuffer((void*)data, (uint32_t)size, (uint32_t)size);
	if (!reader.Open(&source)) return false;
	USChunkedStream output;
	char buffer[4096];
	uint32_t n;
	while ((n = reader.ReadBytes(buffer, sizeof(buffer))) > 0) output.WriteBytes(buffer, n);
	reader.Close();
	PushStream(mState, output);
	return true;
}

bool KOVALuaState::EncodeWith(int idx, USFilterWriter& writer) {
	const char* data;
	size_t size;
	if (!ReadInput(mState, idx, &data, &size)) return false;
	USChunkedStream output;
	if (!writer.Open(&output)) return false;
	writer.WriteBytes(data, (uint32_t)size);
	// Closing must come before PushStream, because the encoder writes out what it still holds only
	// at this point and the end of the output would be missing.
	writer.Close();
	PushStream(mState, output);
	return true;
}

bool KOVALuaState::Base64Encode(int idx) {
	USBase64EncodeWriter writer;
	return EncodeWith(idx, writer);
}

bool KOVALuaState::Base64Decode(int idx) {
	USBase64DecodeReader reader;
	return DecodeWith(idx, reader);
}

bool KOVALuaState::HexEncode(int idx) {
	USHexEncodeWriter writer;
	return EncodeWith(idx, writer);
}

bool KOVALuaState::HexDecode(int idx) {
	USHexDecodeReader reader;
	return DecodeWith(idx, reader);
}

bool KOVALuaState::Deflate(int idx, int level, int windowBits) {
	USCompressWriter writer;
	// Level and window bits are set before EncodeWith, which opens the writer.
	writer.SetLevel(level);
	writer.SetWindowBits(windowBits);
	return EncodeWith(idx, writer);
}

bool KOVALuaState::Inflate(int idx, int windowBits) {
	USDecompressReader reader;
	// Set before DecodeWith opens the reader. The value has to suit the way the data was packed:
	// raw deflate data needs negative window bits here too.
	reader.SetWindowBits(windowBits);
	return DecodeWith(idx, reader);
}
