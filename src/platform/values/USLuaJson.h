// USLuaJson.h: moves values between Lua and the host's JSON values (jansson), the form in
// which platform services hand payloads, user information and results to scripts and take
// them back. Conversions work on the caller's Lua state; they push exactly one value or
// build one new JSON value.
#pragma once
#include <jansson.h>
#include <cstdint>
#include <string>

struct lua_State;

class USLuaJson {
public:
	/// Tables nested deeper than this (or holding themselves) convert no further.
	static constexpr int MAX_DEPTH = 64;

	/// Pushes the Lua form of value: numbers as numbers, true and false as 1 and 0 (a host
	/// boolean is a number to scripts), strings as strings (every byte), arrays as tables
	/// counting from 1 where a null element leaves its index empty, objects as tables;
	/// null and a null pointer push nil.
	static void Push(lua_State* L, const json_t* value);

	/// A new JSON value for the Lua value at idx: numbers (integers when whole), strings
	/// (valid UTF-8 only), tables as objects holding every pair whose key (a string or a
	/// number, written as text) and value both convert. Anything else, and a table met
	/// again inside itself, gives null. The caller owns the result (json_decref).
	static json_t* FromLua(lua_State* L, int idx);

	/// A member of an object converted to a type, or the fallback when the member is absent
	/// (or not of a convertible kind). Numbers and booleans convert into one another; a
	/// string member is read as a number.
	static bool GetBool(const json_t* object, const char* key, bool fallback);
	static double GetDouble(const json_t* object, const char* key, double fallback);
	static float GetFloat(const json_t* object, const char* key, float fallback);
	static int32_t GetInt(const json_t* object, const char* key, int32_t fallback);
	static int64_t GetInt64(const json_t* object, const char* key, int64_t fallback);
	/// The member's string, or "" when it is absent or not a string.
	static std::string GetString(const json_t* object, const char* key);

	/// A moment (seconds since 1970 UTC) as ISO 8601 text with the time, in UTC
	/// ("2013-05-04T10:20:30Z"); whole seconds.
	static std::string Iso8601FromTime(double seconds);
	/// Reads what Iso8601FromTime writes, and offsets (+hh:mm, -hhmm) in place of Z;
	/// false when text is none of these.
	static bool TimeFromIso8601(const char* text, double& seconds);
};
