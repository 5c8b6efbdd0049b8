// KOVAJsonParser.h: the JSON parser singleton. Converts JSON text to Lua values and Lua
// tables to JSON text through jansson, with jansson's dump flags and a null sentinel.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <cstddef>
#include <cstdint>

/// Decoding: objects and arrays become tables (array item i at index i + 1), numbers become
/// numbers, and null becomes nil (a null member or item leaves a hole). The text must start
/// with an array or an object; text after the first complete value is ignored.
///
/// Encoding: a table whose length (#) is above 0 is an array of items 1, 2, ... up to the
/// first item that gives no JSON value; any other table is an object of its string-keyed
/// members (members that give no JSON value are skipped). Light userdata (JSON_NULL among
/// them) is null. A number with a fraction, or one outside the signed 64-bit range, is a
/// real; other numbers are integers; infinities and NaN give no JSON value. Strings must be
/// valid UTF-8. A table that contains itself, or tables nested deeper than MAX_DEPTH, make
/// the whole encode fail.
class KOVAJsonParser : public KOVAGlobalClass<KOVAJsonParser, KOVALuaObject> {
	static int _decode(lua_State* L);
	static int _encode(lua_State* L);

public:
	KOVA_DECL_LUA_SINGLETON(KOVAJsonParser)

	/// Deepest nesting of arrays and objects that encode accepts (jansson's own limit for
	/// decoding is the same).
	static constexpr int MAX_DEPTH = 2048;

	KOVAJsonParser();
	~KOVAJsonParser() override;
	void FillClassTable(KOVALuaState& state) override;

	/// Parses size bytes of JSON text and pushes its value; pushes nothing and returns false
	/// when the text does not parse or the Lua stack cannot grow deep enough.
	static bool Decode(KOVALuaState& state, const char* text, size_t size);
	/// Dumps the table at idx with the flags and pushes the text; pushes nothing and returns
	/// false when there is no table there or the value cannot be written as JSON.
	static bool Encode(KOVALuaState& state, int idx, uint32_t flags);
};
