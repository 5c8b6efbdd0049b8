// KOVAJsonParser.cpp: the mapping between jansson values and Lua values in both directions,
// and the Lua binding of decode and encode.
#include <services/json/KOVAJsonParser.h>
#include <jansson.h>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Stack slots one level needs: the table, a key, a value and one spare.
constexpr int kJsonSlotsPerLevel = 4;

enum PushResult {
	PUSHED_NOTHING,  ///< null: nothing pushed
	PUSHED_VALUE,
	PUSH_FAILED,     ///< the Lua stack cannot grow; partial tables may be left behind
};

PushResult PushJsonValue(lua_State* L, json_t* value) {
	switch (json_typeof(value)) {
		case JSON_OBJECT: {
			if (!lua_checkstack(L, kJsonSlotsPerLevel)) return PUSH_FAILED;
			lua_createtable(L, 0, (int)json_object_size(value));
			const char* key;
			size_t keyLength;
			json_t* member;
			json_object_keylen_foreach(value, key, keyLength, member) {
				lua_pushlstring(L, key, keyLength);
				PushResult result = PushJsonValue(L, member);
				if (result == PUSH_FAILED) return PUSH_FAILED;
				if (result == PUSHED_NOTHING) {
					lua_pop(L, 1);
				} else {
					lua_rawset(L, -3);
				}
			}
			return PUSHED_VALUE;
		}
		case JSON_ARRAY: {
			if (!lua_checkstack(L, kJsonSlotsPerLevel)) return PUSH_FAILED;
			size_t size = json_array_size(value);
			lua_createtable(L, (int)size, 0);
			for (size_t i = 0; i < size; ++i) {
				PushResult result = PushJsonValue(L, json_array_get(value, i));
				if (result == PUSH_FAILED) return PUSH_FAILED;
				if (result == PUSHED_VALUE) lua_rawseti(L, -2, (int)(i + 1));
			}
			return PUSHED_VALUE;
		}
		case JSON_STRING:
			lua_pushlstring(L, json_string_value(value), json_string_length(value));
			return PUSHED_VALUE;
		case JSON_INTEGER:
			lua_pushnumber(L, (lua_Number)json_integer_value(value));
			return PUSHED_VALUE;
		case JSON_REAL:
			lua_pushnumber(L, json_real_value(value));
			return PUSHED_VALUE;
		case JSON_TRUE:
			lua_pushboolean(L, 1);
			return PUSHED_VALUE;
		case JSON_FALSE:
			lua_pushboolean(L, 0);
			return PUSHED_VALUE;
		case JSON_NULL:
		default:
			return PUSHED_NOTHING;
	}
}

/// Builds jansson values from Lua values. A failure (a table inside itself, nesting beyond the
/// limit, a Lua stack that cannot grow) sets mFailed and makes every caller give up.
class JsonBuilder {
	lua_State* L;
	std::vector<const void*> mPath;  ///< the tables being converted, outermost first
	bool mFailed = false;

	json_t* FromNumber(lua_Number number) {
		if (!std::isfinite(number)) return nullptr;
		double whole;
		if (std::modf(number, &whole) != 0.0) return json_real(number);
		// Only values inside the signed 64-bit range convert to integers exactly.
		if (whole >= -9223372036854775808.0 && whole < 9223372036854775808.0) return json_integer((json_int_t)whole);
		return json_real(number);
	}

	json_t* FromTable(int idx) {
		const void* table = lua_topointer(L, idx);
		if ((int)mPath.size() >= KOVAJsonParser::MAX_DEPTH || !lua_checkstack(L, kJsonSlotsPerLevel)) {
			mFailed = true;
			return nullptr;
		}
		for (const void* outer : mPath) {
			if (outer == table) {
				mFailed = true;
				return nullptr;
			}
		}
		mPath.push_back(table);
		json_t* result = nullptr;
		size_t length = lua_objlen(L, idx);
		if (length > 0) {
			result = json_array();
			for (size_t i = 1; result && i <= length; ++i) {
				lua_rawgeti(L, idx, (int)i);
				json_t* item = From(lua_gettop(L));
				lua_pop(L, 1);
				if (mFailed) break;
				if (!item) break;
				json_array_append_new(result, item);
			}
		} else {
			result = json_object();
			lua_pushnil(L);
			while (result && lua_next(L, idx) != 0) {
				if (lua_type(L, -2) == LUA_TSTRING) {
					json_t* member = From(lua_gettop(L));
					if (mFailed) {
						lua_pop(L, 2);
						break;
					}
					if (member) {
						size_t keyLength = 0;
						const char* key = lua_tolstring(L, -2, &keyLength);
						json_object_setn_new(result, key, keyLength, member);  // refuses keys that are not UTF-8
					}
				}
				lua_pop(L, 1);
			}
		}
		mPath.pop_back();
		if (mFailed || !result) {
			json_decref(result);
			mFailed = true;
			return nullptr;
		}
		return result;
	}

public:
	explicit JsonBuilder(lua_State* state) : L(state) {}
	bool Failed() const { return mFailed; }

	/// The JSON value of the Lua value at the absolute index idx; null when it has none.
	json_t* From(int idx) {
		switch (lua_type(L, idx)) {
			case LUA_TBOOLEAN:
				return json_boolean(lua_toboolean(L, idx));
			case LUA_TLIGHTUSERDATA:
				return json_null();
			case LUA_TNUMBER:
				return FromNumber(lua_tonumber(L, idx));
			case LUA_TSTRING: {
				size_t length = 0;
				const char* text = lua_tolstring(L, idx, &length);
				return json_stringn(text, length);
			}
			case LUA_TTABLE:
				return FromTable(idx);
			default:
				return nullptr;
		}
	}
};

} // namespace

KOVAJsonParser::KOVAJsonParser() {
	RTTI_BEGIN(KOVAJsonParser)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAJsonParser::~KOVAJsonParser() {}

/// Lua singleton: KOVAJsonParser
/// Area: Network and data
/// Turns JSON text into Lua tables and back. Neither function raises or logs an error: a value
/// that cannot be converted gives no result.
/// Field: JSON_NULL: lightuserdata: a null light userdata; encode writes it as JSON null (decode drops nulls)
/// Constant: JSON_INDENT: encode flag: pretty-prints with an indent of 4 spaces
/// Constant: JSON_COMPACT: encode flag: no spaces after separators
/// Constant: JSON_ENSURE_ASCII: encode flag: writes every non-ASCII character as a \u escape
/// Constant: JSON_SORT_KEYS: encode flag: writes object keys in sorted order
/// Constant: JSON_PRESERVE_ORDER: encode flag: writes object keys in insertion order
/// Constant: JSON_ENCODE_ANY: encode flag: accepted for compatibility (encode takes tables only)
/// Example:
///     local t = KOVAJsonParser.decode('{"name": "kova", "levels": [1, 2, 3]}')
///     print(t.name, #t.levels)
///     print(KOVAJsonParser.encode(t, KOVAJsonParser.JSON_SORT_KEYS))

void KOVAJsonParser::FillClassTable(KOVALuaState& state) {
	lua_pushlightuserdata(state, nullptr);
	lua_setfield(state, -2, "JSON_NULL");
	state.SetField(-1, "JSON_INDENT", (uint32_t)4);
	state.SetField(-1, "JSON_COMPACT", (uint32_t)JSON_COMPACT);
	state.SetField(-1, "JSON_ENSURE_ASCII", (uint32_t)JSON_ENSURE_ASCII);
	state.SetField(-1, "JSON_SORT_KEYS", (uint32_t)JSON_SORT_KEYS);
	state.SetField(-1, "JSON_PRESERVE_ORDER", (uint32_t)JSON_PRESERVE_ORDER);
	state.SetField(-1, "JSON_ENCODE_ANY", (uint32_t)JSON_ENCODE_ANY);

	luaL_Reg regTable[] = {
		{"decode", _decode},
		{"encode", _encode},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

bool KOVAJsonParser::Decode(KOVALuaState& state, const char* text, size_t size) {
	if (!text) return false;
	json_error_t error;
	json_t* root = json_loadb(text, size, JSON_DISABLE_EOF_CHECK, &error);
	if (!root) return false;
	lua_State* L = state;
	int top = lua_gettop(L);
	PushResult result = PushJsonValue(L, root);
	json_decref(root);
	if (result != PUSHED_VALUE) {
		lua_settop(L, top);
		return false;
	}
	return true;
}

bool KOVAJsonParser::Encode(KOVALuaState& state, int idx, uint32_t flags) {
	lua_State* L = state;
	idx = state.AbsoluteIndex(idx);
	if (lua_type(L, idx) != LUA_TTABLE) return false;
	int top = lua_gettop(L);
	JsonBuilder builder(L);
	json_t* root = builder.From(idx);
	lua_settop(L, top);
	if (!root) return false;
	char* text = json_dumps(root, flags);
	json_decref(root);
	if (!text) return false;
	lua_pushstring(L, text);
	free(text);
	return true;
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua: KOVAJsonParser.decode(text: string) -> value: table?
/// Decodes the JSON object or array at the start of text (what follows it is ignored) into a
/// table: arrays from key 1, null left out (a hole in an array). Returns nothing for text that
/// is not an object or array, text nested deeper than 2,048 levels (jansson's limit), or a
/// value that is not a string.
/// Param: text: the JSON text, starting with an object or array
/// Return: value: the decoded table; nil when text is not an object or array
int KOVAJsonParser::_decode(lua_State* L) {
	KOVALuaState state(L);
	if (lua_type(L, 1) != LUA_TSTRING) return 0;
	size_t size = 0;
	const char* text = lua_tolstring(L, 1, &size);
	return Decode(state, text, size) ? 1 : 0;
}

/// Lua: KOVAJsonParser.encode(value: table, [flags: integer = 0]) -> text: string?
/// Encodes a table: one with a sequence part (#t > 0) as an array of t[1] to t[#t], any other as
/// an object of its string keys; flags adds the JSON_ constants together. Functions, userdata
/// other than JSON_NULL and non-finite numbers are left out (in an array they end it). Returns
/// nothing for a table inside itself (one met twice side by side is written twice), tables
/// nested deeper than 2,048 levels, or a value that is not a table: converting such a cycle
/// would never end, and deeper nesting would run the C stack out and end the game.
/// Param: value: the table to encode
/// Param: flags: the JSON_ constants added together; absent means 0
/// Return: text: the JSON text; nil for a table inside itself, too deep, or not a table
int KOVAJsonParser::_encode(lua_State* L) {
	KOVALuaState state(L);
	if (lua_type(L, 1) != LUA_TTABLE) return 0;
	uint32_t flags = state.GetUInt(2, 0);
	return Encode(state, 1, flags) ? 1 : 0;
}
