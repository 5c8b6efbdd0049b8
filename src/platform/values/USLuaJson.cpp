// USLuaJson.cpp: the Lua <-> JSON conversions. Tables are walked with lua_next; the set of
// tables on the current path stops cycles.
#include <platform/values/USLuaJson.h>
#include <lua.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Converts values both ways between a Lua stack and jansson trees, reads typed members from JSON
// objects, and turns times into ISO 8601 text and back. FromLua makes the stack index absolute;
// Convert and TableToObject then call each other down through nested tables, sharing one path of
// the tables still open. Push recurses the other way and leaves one value per call. The numeric
// getters rest on NumberOf, which takes the number a string starts with, so "12px" reads as 12.
double NumberOf(const json_t* value, bool& ok) {
	ok = true;
	if (json_is_integer(value)) return (double)json_integer_value(value);
	if (json_is_real(value)) return json_real_value(value);
	if (json_is_true(value)) return 1.0;
	if (json_is_false(value)) return 0.0;
	if (json_is_string(value)) {
		const char* text = json_string_value(value);
		char* end = nullptr;
		double number = strtod(text, &end);
		if (end != text) return number;
	}
	ok = false;
	return 0.0;
}

json_t* NumberToJson(double number) {
	if (!std::isfinite(number)) return nullptr;  // JSON has no form for these
	// Below 2^53 every whole double converts exactly, so 3.0 is written as 3, while 2.5 and 1e16
	// stay reals.
	if (number == std::floor(number) && std::fabs(number) < 9007199254740992.0) return json_integer((json_int_t)number);
	return json_real(number);
}

json_t* Convert(lua_State* L, int idx, std::vector<const void*>& path);

// The index must be absolute, because the loop pushes keys and values above the table. Arrays
// become objects too: {5, 6} gives {"1": 5, "2": 6}.
json_t* TableToObject(lua_State* L, int idx, std::vector<const void*>& path) {
	const void* table = lua_topointer(L, idx);
	if ((int)path.size() >= USLuaJson::MAX_DEPTH) return nullptr;
	// The path holds only the tables between the root and this one, so a table used twice side by
	// side converts twice and only a real cycle ends here.
	for (const void* seen : path) {
		if (seen == table) return nullptr;
	}
	if (!lua_checkstack(L, 4)) return nullptr;
	path.push_back(table);
	json_t* object = json_object();
	lua_pushnil(L);
	while (lua_next(L, idx) != 0) {
		std::string key;
		bool keyOk = false;
		// The type is tested before lua_tolstring, because that call would turn a number key into
		// a string in place and confuse lua_next. Number keys are formatted separately for this
		// reason.
		if (lua_type(L, -2) == LUA_TSTRING) {
			size_t size = 0;
			const char* text = lua_tolstring(L, -2, &size);
			key.assign(text, size);
			keyOk = true;
		} else if (lua_type(L, -2) == LUA_TNUMBER) {
			char text[64];
			snprintf(text, sizeof(text), "%.17g", lua_tonumber(L, -2));
			key = text;
			keyOk = true;
		}
		if (keyOk) {
			// json_object_setn_new takes over the value even when it fails, so neither outcome
			// leaves anything to release.
			json_t* value = Convert(L, lua_gettop(L), path);
			// Keys must be UTF-8 too; a key jansson refuses drops its pair.
			if (value && json_object_setn_new(object, key.data(), key.size(), value) != 0) value = nullptr;
		}
		// Drops the value but leaves the key, from which lua_next finds the next pair.
		lua_pop(L, 1);
	}
	path.pop_back();
	return object;
}

json_t* Convert(lua_State* L, int idx, std::vector<const void*>& path) {
	switch (lua_type(L, idx)) {
		case LUA_TNUMBER:
			return NumberToJson(lua_tonumber(L, idx));
		case LUA_TSTRING: {
			size_t size = 0;
			const char* text = lua_tolstring(L, idx, &size);
			return json_stringn(text, size);  // null for text that is not UTF-8
		}
		case LUA_TTABLE:
			return TableToObject(L, idx, path);
		default:
			return nullptr;
	}
}

// Moves text forward only on success. The terminating zero is not a digit, so short text ends the
// loop before anything beyond it is read.
bool ReadDigits(const char*& text, int count, int& value) {
	value = 0;
	for (int i = 0; i < count; ++i) {
		if (text[i] < '0' || text[i] > '9') return false;
		value = value * 10 + (text[i] - '0');
	}
	text += count;
	return true;
}

} // namespace

void USLuaJson::Push(lua_State* L, const json_t* value) {
	lua_checkstack(L, 3);
	switch (value ? json_typeof(value) : JSON_NULL) {
		case JSON_INTEGER:
			lua_pushnumber(L, (lua_Number)json_integer_value(value));
			break;
		case JSON_REAL:
			lua_pushnumber(L, json_real_value(value));
			break;
		case JSON_TRUE:
			lua_pushnumber(L, 1);
			break;
		case JSON_FALSE:
			lua_pushnumber(L, 0);
			break;
		case JSON_STRING:
			lua_pushlstring(L, json_string_value(value), json_string_length(value));
			break;
		case JSON_ARRAY: {
			lua_newtable(L);
			size_t count = json_array_size(value);
			for (size_t i = 0; i < count; ++i) {
				const json_t* element = json_array_get(value, i);
				// Later elements keep their positions: [7, null, 9] gives 7 at index 1 and 9 at
				// index 3.
				if (!element || json_is_null(element)) continue;
				Push(L, element);
				lua_rawseti(L, -2, (int)(i + 1));
			}
			break;
		}
		case JSON_OBJECT: {
			lua_newtable(L);
			const char* key;
			size_t keySize;
			json_t* member;
			json_object_keylen_foreach((json_t*)value, key, keySize, member) {
				// To a script, a null member therefore looks the same as an absent one.
				if (json_is_null(member)) continue;
				lua_pushlstring(L, key, keySize);
				Push(L, member);
				lua_rawset(L, -3);
			}
			break;
		}
		default:
			lua_pushnil(L);
			break;
	}
}

json_t* USLuaJson::FromLua(lua_State* L, int idx) {
	// With five values on the stack, -1 becomes 5 and stays right while the walk pushes more.
	// Pseudo-indices, at or below LUA_REGISTRYINDEX, pass unchanged.
	if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
	std::vector<const void*> path;
	return Convert(L, idx, path);
}

bool USLuaJson::GetBool(const json_t* object, const char* key, bool fallback) {
	bool ok = false;
	double number = NumberOf(json_object_get(object, key), ok);
	// The text "0" reads as false, while "true" holds no number and gives the fallback.
	return ok ? number != 0.0 : fallback;
}

double USLuaJson::GetDouble(const json_t* object, const char* key, double fallback) {
	bool ok = false;
	double number = NumberOf(json_object_get(object, key), ok);
	return ok ? number : fallback;
}

float USLuaJson::GetFloat(const json_t* object, const char* key, float fallback) {
	return (float)GetDouble(object, key, fallback);
}

int32_t USLuaJson::GetInt(const json_t* object, const char* key, int32_t fallback) {
	const json_t* member = json_object_get(object, key);
	if (json_is_integer(member)) return (int32_t)json_integer_value(member);
	bool ok = false;
	double number = NumberOf(member, ok);
	if (!ok || !std::isfinite(number)) return fallback;
	return (int32_t)(int64_t)number;
}

int64_t USLuaJson::GetInt64(const json_t* object, const char* key, int64_t fallback) {
	const json_t* member = json_object_get(object, key);
	// Read without going through double, which would round large integers beyond 2^53.
	if (json_is_integer(member)) return (int64_t)json_integer_value(member);
	bool ok = false;
	double number = NumberOf(member, ok);
	// The limit lies just under 2^63, about 9.223e18, so the cast below cannot overflow.
	if (!ok || !std::isfinite(number) || std::fabs(number) >= 9.2e18) return fallback;
	return (int64_t)number;
}

std::string USLuaJson::GetString(const json_t* object, const char* key) {
	const json_t* member = json_object_get(object, key);
	if (!json_is_string(member)) return std::string();
	return std::string(json_string_value(member), json_string_length(member));
}

std::string USLuaJson::Iso8601FromTime(double seconds) {
	// Rounding down also holds before 1970: -0.5 becomes -1, written as 1969-12-31T23:59:59Z.
	time_t whole = (time_t)std::floor(seconds);
	struct tm parts;
	if (!gmtime_r(&whole, &parts)) return std::string();
	char text[64];
	strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &parts);
	return text;
}

bool USLuaJson::TimeFromIso8601(const char* text, double& seconds) {
	if (!text) return false;
	struct tm parts;
	memset(&parts, 0, sizeof(parts));
	int year, month, day, hour, minute, second;
	const char* c = text;
	// Each test stops the chain at the first mismatch, so text that ends early is not read past
	// its terminating zero.
	if (!ReadDigits(c, 4, year) || *c++ != '-' || !ReadDigits(c, 2, month) || *c++ != '-' || !ReadDigits(c, 2, day)) {
		return false;
	}
	if (*c != 'T' && *c != 't' && *c != ' ') return false;
	++c;
	if (!ReadDigits(c, 2, hour) || *c++ != ':' || !ReadDigits(c, 2, minute) || *c++ != ':' || !ReadDigits(c, 2, second)) {
		return false;
	}
	// A second of 60 is let through for leap seconds; timegm carries it into the next minute.
	if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return false;
	long offset = 0;
	if (*c == 'Z' || *c == 'z') {
		++c;
	} else if (*c == '+' || *c == '-') {
		int sign = *c++ == '-' ? -1 : 1;
		int offHours, offMinutes;
		if (!ReadDigits(c, 2, offHours)) return false;
		if (*c == ':') ++c;
		if (!ReadDigits(c, 2, offMinutes) || offHours > 23 || offMinutes > 59) return false;
		offset = sign * (offHours * 3600L + offMinutes * 60L);
	} else {
		// A zone is required: text without one ends here, and so does text with fractional
		// seconds.
		return false;
	}
	if (*c != 0) return false;
	// The tm fields count years from 1900 and months from 0, so 2013-05 is stored as 113 and 4.
	parts.tm_year = year - 1900;
	parts.tm_mon = month - 1;
	parts.tm_mday = day;
	parts.tm_hour = hour;
	parts.tm_min = minute;
	parts.tm_sec = second;
	time_t utc = timegm(&parts);
	// Local time minus its offset is UTC: 12:00:00+02:00 has an offset of 7200 and gives
	// 10:00:00Z.
	seconds = (double)utc - (double)offset;
	return true;
}
