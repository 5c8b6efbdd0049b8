// KOVALuaState.h: the thin wrapper every Lua-bound function works through: argument checks
// by type letters, typed reads with defaults, pushes, fields, checked casts of engine
// objects, protected calls and stack traces. Two words; owns nothing; allocates nothing.
#pragma once
#include <core/math/USSaturate.h>
#include <core/registry/RTTIRecord.h>
#include <core/strings/STLString.h>
#include <lua.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

class KOVALuaObject;
class KOVALuaRef;
// The geometry readers below are templates: a caller includes the geometry it reads.
class USBox;
class USColorVec;
template <typename TYPE>
class USMetaRect;
class USFilterReader;
class USFilterWriter;

class KOVALuaState {
protected:
	lua_State* mState = nullptr;

	/// The RTTI part of the engine object at idx: null unless the value is an engine
	/// userdata (its metatable is an engine field table) holding a live object.
	RTTIBase* GetRTTIObject(int idx);

public:
	KOVALuaState() = default;
	KOVALuaState(lua_State* L) : mState(L) {}
	virtual ~KOVALuaState() = default;

	lua_State* Get() const { return mState; }
	operator lua_State*() const { return mState; }
	bool IsValid() const { return mState != nullptr; }

	//----------------------------------------------------------------//
	// Stack
	int Top() const;
	void SetTop(int top);
	/// A negative index becomes top + index + 1; others are unchanged (no pseudo-indices).
	int AbsoluteIndex(int idx) const;
	void Drop(int n = 1);
	void DuplicateToTop(int idx);
	/// Moves the value at idx to the top.
	void LiftToTop(int idx);
	bool HasType(int idx, int luaType) const;
	bool IsNil(int idx) const { return HasType(idx, LUA_TNIL) || AbsoluteIndex(idx) > Top(); }
	bool HoldsTableOrUserdata(int idx) const;
	/// Pushes three nils; returns the table's absolute index (the iterator).
	int BeginTableIteration(int idx);
	/// Advances; when true: -1 value, -2 a copy of the key (safe to convert to text),
	/// -3 the key for the next step. When false the iteration has left nothing behind;
	/// a value that is no table walks as an empty one.
	bool NextTableEntry(int iterator);
	/// Pushes a shallow copy (same keys, values and metatable); nil when not a table.
	void PushTableCopy(int idx);

	//----------------------------------------------------------------//
	// Argument checks and engine objects
	/// Letters: B boolean, C thread, F function, L light userdata, N number, S string,
	/// T table, U full userdata; any other character accepts anything (also nothing).
	/// With report, the first mismatch logs message 8 with the Lua stack trace.
	bool VerifyParams(int start, const char* types, bool report);
	/// Lua type name as the engine reports it ("coroutine" for threads, "unknown" for any other code, LuaJIT's FFI values included).
	static const char* GetLuaTypeName(int luaType);
	/// The engine object at idx cast to TYPE through the type records; null when absent,
	/// not an engine object, orphaned or of another class (the last logs message 0 with report).
	template <typename TYPE>
	TYPE* GetLuaObject(int idx, bool report) {
		RTTIBase* object = GetRTTIObject(idx);
		if (!object) return nullptr;
		TYPE* result = object->AsType<TYPE>();
		if (!result && report) LogBadCast(idx, object->GetClassName());
		return result;
	}
	void LogBadCast(int idx, const char* className);
	/// The KOVALuaObject pointer stored in an engine userdata; null for any other value
	/// (tables, io files, orphaned userdata, singleton globals).
	KOVALuaObject* GetUserdataPointer(int idx);

	//----------------------------------------------------------------//
	// Typed reads: the default unless the value has exactly the named Lua type.
	// Numbers to integers: NaN gives 0; otherwise truncated toward zero into 64 bits
	// (saturating at the 64-bit limits, so +-inf clamp), then wrapped to the target
	// width, so -1 read as unsigned is all ones and 1e10 read as int32 wraps.
	bool GetBool(int idx, bool value) const;
	const char* GetString(int idx, const char* value) const;
	/// The string's bytes and length (embedded zeros kept); value and 0 when not a string.
	const char* GetLString(int idx, size_t* len, const char* value = nullptr) const;
	// The two readers of every numeric argument are inline, always: they sit on the hot path
	// of calls such as setLoc, made thousands of times per frame, where a call each costs
	// more than the read.
	__attribute__((always_inline)) double GetDouble(int idx, double value) const {
		return lua_type(mState, idx) == LUA_TNUMBER ? (double)lua_tonumber(mState, idx) : value;
	}
	__attribute__((always_inline)) float GetFloat(int idx, float value) const {
		return lua_type(mState, idx) == LUA_TNUMBER ? (float)lua_tonumber(mState, idx) : value;
	}
	int32_t GetInt(int idx, int32_t value) const;
	int8_t GetInt8(int idx, int8_t value) const;
	int16_t GetInt16(int idx, int16_t value) const;
	uint8_t GetUInt8(int idx, uint8_t value) const;
	uint16_t GetUInt16(int idx, uint16_t value) const;
	uint32_t GetUInt(int idx, uint32_t value) const;
	/// Negative numbers wrap through int64; numbers at or above 2^64 saturate.
	uint64_t GetUInt64(int idx, uint64_t value) const;
	/// Sizes, byte counts and member ids (pointer width).
	size_t GetSize(int idx, size_t value) const;
	/// Indices, counts and sizes that must not wrap: the number truncated toward zero and
	/// clamped to INT's range (+-inf to its limits); the default for NaN and non-numbers.
	template <typename INT>
	INT GetSaturated(int idx, INT value) const {
		return lua_type(mState, idx) == LUA_TNUMBER ? USSaturate<INT>(lua_tonumber(mState, idx), value) : value;
	}
	/// The field of the table at idx as a string, else the default; the field is popped.
	STLString GetStringField(int idx, const char* key, const char* value);
	STLString GetStringFieldOr(int idx, const char* key, const STLString& value);

	/// Four numbers from idx: x min, y min, x max, y max (0 for non-numbers), stored
	/// in the rectangle's x0, x1, y0, y1 unchanged (not reordered).
	template <typename TYPE>
	USMetaRect<TYPE> GetRect(int idx) {
		USMetaRect<TYPE> rect;
		rect.mXMin = (TYPE)GetDouble(idx, 0.0);
		rect.mYMin = (TYPE)GetDouble(idx + 1, 0.0);
		rect.mXMax = (TYPE)GetDouble(idx + 2, 0.0);
		rect.mYMax = (TYPE)GetDouble(idx + 3, 0.0);
		return rect;
	}
	/// Six numbers from idx in the box's field order (min x, y, z, max x, y, z); 0 for non-numbers.
	template <typename BOX = USBox>
	BOX GetBoxFromArgs(int idx) {
		BOX box;
		box.mMin.mX = GetFloat(idx, 0.0f);
		box.mMin.mY = GetFloat(idx + 1, 0.0f);
		box.mMin.mZ = GetFloat(idx + 2, 0.0f);
		box.mMax.mX = GetFloat(idx + 3, 0.0f);
		box.mMax.mY = GetFloat(idx + 4, 0.0f);
		box.mMax.mZ = GetFloat(idx + 5, 0.0f);
		return box;
	}
	/// Four numbers r, g, b, a from idx, each with its own default.
	template <typename COLOR = USColorVec>
	COLOR GetColorVecFromArgs(int idx, float r, float g, float b, float a) {
		COLOR color;
		color.mR = GetFloat(idx, r);
		color.mG = GetFloat(idx + 1, g);
		color.mB = GetFloat(idx + 2, b);
		color.mA = GetFloat(idx + 3, a);
		return color;
	}
	/// The same colour packed RGBA8 (PackColor).
	uint32_t GetPackedColorFromArgs(int idx, float r, float g, float b, float a);
	/// Four components packed RGBA8: each x 255 clamped to 0..255 (NaN to 0) and truncated;
	/// red in the low byte.
	static uint32_t PackColor(float r, float g, float b, float a) {
		return PackColorComponent(r) | (PackColorComponent(g) << 8) | (PackColorComponent(b) << 16) |
		       (PackColorComponent(a) << 24);
	}
	static uint32_t PackColorComponent(float f) {
		float v = f * 255.0f;
		if (!(v > 0.0f)) return 0;  // also NaN
		if (v >= 255.0f) return 255;
		return (uint32_t)(uint8_t)v;
	}

	//----------------------------------------------------------------//
	// Pushes
	void PushNil();
	void PushBool(bool value);
	void PushDouble(double value);
	void PushFloat(float value);
	/// A null pointer pushes nil.
	void PushString(const char* value);
	void PushString(const STLString& value);
	void PushLString(const void* data, size_t size);
	void PushInt(int32_t value);
	void PushUInt16(uint16_t value);
	void PushUInt(uint32_t value);
	void PushUInt64(uint64_t value);
	void PushSize(size_t value);
	void PushCFunction(lua_CFunction fn);
	/// The object's userdata, bound on first use; null pushes nil.
	void PushObject(KOVALuaObject* object);
	void PushField(int idx, const char* key);
	void PushIndexedField(int idx, int key);
	/// Push the field and return true when it has the type; otherwise push nothing.
	bool PushFieldOfType(int idx, const char* key, int luaType);
	bool PushIndexedFieldOfType(int idx, int key, int luaType);
	/// KOVALuaRef::Push: false (nil pushed) for an empty or collected reference.
	bool PushRefValue(KOVALuaRef& ref);

	/// t[key] = value when the value at idx is a table or full userdata; else nothing.
	void SetField(int idx, const char* key, const char* value);
	void SetField(int idx, const char* key, const STLString& value);
	void SetField(int idx, const char* key, float value);
	void SetField(int idx, const char* key, double value);
	void SetField(int idx, const char* key, bool value);
	void SetField(int idx, const char* key, int32_t value);
	void SetField(int idx, const char* key, uint32_t value);
	void SetField(int idx, const char* key, unsigned long value);       // size_t
	void SetField(int idx, const char* key, unsigned long long value);  // uint64_t
	void SetField(int idx, const char* key, lua_CFunction value);

	//----------------------------------------------------------------//
	// Calls, loading, diagnostics
	/// Calls the function below nargs arguments with the runtime's traceback function as
	/// message handler (a plain protected call when none is installed). On error the stack
	/// is cut back to below the function and the status returned; 0 on success.
	int ProtectedCall(int nargs, int nresults);
	/// Loads a chunk (source or bytecode) from memory with the Lua loader and calls it with
	/// the nargs values already on the stack. A load error prints "-- <message>" and is
	/// returned without calling anything.
	int RunBuffer(const void* data, size_t size, int nargs, int nresults);
	/// Status 0: false. Otherwise writes "-- %s\n" with the error on top to file (standard
	/// output when null), pops it and returns true.
	bool PrintLoadError(FILE* file, int status);
	/// "stack traceback:" and one line per frame from level; beyond level 11 only the
	/// last ten frames are kept, after a "\n\t..." line.
	STLString FormatStackTrace(int level);
	void WriteStackTrace(FILE* file, int level);
	/// package.preload[name] = value at idx; with autoload, package.loaded[name] = value(name).
	void PreloadModule(int idx, const char* name, bool autoload);
	void PreloadCFunction(lua_CFunction fn, const char* name, bool autoload);
	/// Replaces the function table.field of the globals (os.exit) with a C closure of wrapper
	/// whose upvalue 1 is the function it replaces; nothing where either is missing.
	void WrapGlobalFunction(const char* table, const char* field, lua_CFunction wrapper);

	//----------------------------------------------------------------//
	// Encodings of the string at idx: push the whole output and return true; an empty or
	// missing string (or undecodable input) pushes nothing and returns false.
	bool Base64Decode(int idx);
	bool Base64Encode(int idx);
	bool HexDecode(int idx);
	bool HexEncode(int idx);
	/// Raw deflate (window bits -15) unless other window bits are given.
	bool Deflate(int idx, int level, int windowBits);
	bool Inflate(int idx, int windowBits);
	/// The shared steps: run the string at idx through an opened reading filter (decoders)
	/// or writing filter (encoders, flushed by closing) and push everything it produced.
	bool DecodeWith(int idx, USFilterReader& reader);
	bool EncodeWith(int idx, USFilterWriter& writer);
};
