// LuaCharset.cpp: the `lc` functions. Each conversion takes one string and returns the
// converted string and its length in bytes, or nothing for a value that is not a string
// (numbers count as strings), an empty string, or an empty result.
#include <services/ext/charset/LuaCharset.h>
#include <services/ext/charset/USCharsetConv.h>
#include <lua.hpp>
#include <cmath>
#include <string>

namespace {

/// Wide strings are code units, two bytes each, low byte first.
std::u16string BytesToWide(const char* bytes, size_t size) {
	std::u16string wide(size / 2, u'\0');
	for (size_t i = 0; i < wide.size(); ++i) {
		wide[i] = (char16_t)((unsigned char)bytes[2 * i] | ((unsigned char)bytes[2 * i + 1] << 8));
	}
	return wide;
}

std::string WideToBytes(const std::u16string& wide) {
	std::string bytes(wide.size() * 2, '\0');
	for (size_t i = 0; i < wide.size(); ++i) {
		bytes[2 * i] = (char)(wide[i] & 0xFF);
		bytes[2 * i + 1] = (char)(wide[i] >> 8);
	}
	return bytes;
}

/// The string argument, or null when there is nothing to convert.
const char* Input(lua_State* L, size_t& size) {
	if (!lua_isstring(L, 1)) return nullptr;
	const char* s = lua_tolstring(L, 1, &size);
	return size > 0 ? s : nullptr;
}

int PushResult(lua_State* L, const std::string& out) {
	if (out.empty()) return 0;
	lua_pushlstring(L, out.data(), out.size());
	lua_pushnumber(L, (lua_Number)out.size());
	return 2;
}

/// Lua: lc.u82w(s) -> wide, length | nothing
int _u82w(lua_State* L) {
	size_t size;
	const char* s = Input(L, size);
	if (!s) return 0;
	std::u16string wide;
	utf8_to_ucs2(s, size, wide);
	return PushResult(L, WideToBytes(wide));
}

/// Lua: lc.w2u8(wide) -> s, length | nothing
int _w2u8(lua_State* L) {
	size_t size;
	const char* s = Input(L, size);
	if (!s) return 0;
	std::u16string wide = BytesToWide(s, size);
	std::string out;
	ucs2_to_utf8(wide.data(), wide.size(), out);
	return PushResult(L, out);
}

/// Lua: lc.gbk2w(s) -> wide, length | nothing
int _gbk2w(lua_State* L) {
	size_t size;
	const char* s = Input(L, size);
	if (!s) return 0;
	std::u16string wide;
	gbk_to_ucs2(s, size, wide);
	return PushResult(L, WideToBytes(wide));
}

/// Lua: lc.w2gbk(wide) -> s, length | nothing
int _w2gbk(lua_State* L) {
	size_t size;
	const char* s = Input(L, size);
	if (!s) return 0;
	std::u16string wide = BytesToWide(s, size);
	std::string out;
	ucs2_to_gbk(wide.data(), wide.size(), out);
	return PushResult(L, out);
}

/// Lua: lc.u82gbk(s) -> s, length | nothing
int _u82gbk(lua_State* L) {
	size_t size;
	const char* s = Input(L, size);
	if (!s) return 0;
	std::u16string wide;
	utf8_to_ucs2(s, size, wide);
	std::string out;
	ucs2_to_gbk(wide.data(), wide.size(), out);
	return PushResult(L, out);
}

/// Lua: lc.gbk2u8(s) -> s, length | nothing
int _gbk2u8(lua_State* L) {
	size_t size;
	const char* s = Input(L, size);
	if (!s) return 0;
	std::u16string wide;
	gbk_to_ucs2(s, size, wide);
	std::string out;
	ucs2_to_utf8(wide.data(), wide.size(), out);
	return PushResult(L, out);
}

/// Lua: lc.bstr(s [, count=0]) -> "0x41 0x42 " for the first count bytes, or s itself when
/// it is empty or count is 0
int _bstr(lua_State* L) {
	size_t size = 0;
	const char* s = lua_isstring(L, 1) ? lua_tolstring(L, 1, &size) : nullptr;
	lua_Number count = lua_isnumber(L, 2) ? lua_tonumber(L, 2) : 0;
	if (!s || size == 0 || count == 0 || std::isnan(count)) {
		lua_settop(L, 1);
		return 1;
	}
	size_t n = count < 0 ? 0 : count >= (lua_Number)size ? size : (size_t)count;
	static const char kHex[] = "0123456789abcdef";
	std::string text;
	text.reserve(n * 5);
	for (size_t i = 0; i < n; ++i) {
		unsigned char c = (unsigned char)s[i];
		text += "0x";
		text += kHex[c >> 4];
		text += kHex[c & 0xF];
		text += ' ';
	}
	lua_pushlstring(L, text.data(), text.size());
	return 1;
}

const luaL_Reg kCharsetFunctions[] = {
	{ "u82w", _u82w },
	{ "w2u8", _w2u8 },
	{ "gbk2w", _gbk2w },
	{ "w2gbk", _w2gbk },
	{ "u82gbk", _u82gbk },
	{ "gbk2u8", _gbk2u8 },
	{ "bstr", _bstr },
	{ nullptr, nullptr },
};

} // namespace

int luaopen_lc(lua_State* L) {
	luaL_register(L, "lc", kCharsetFunctions);
	return 1;
}
