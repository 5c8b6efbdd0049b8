// LuaCharset.cpp: the `lc` functions. Each conversion takes one string and returns the
// converted string and its length in bytes, or nothing for a value that is not a string
// (numbers count as strings), an empty string, or an empty result.
#include <services/ext/charset/LuaCharset.h>
#include <services/ext/charset/USCharsetConv.h>
#include <lua.hpp>
#include <cmath>
#include <string>

namespace {

/// Lua module: lc
/// Area: Extension modules
/// Converts text between UTF-8, GBK and "wide" strings (UCS-2 code units, two bytes each, low
/// byte first), and shows bytes in hex. The global lc, also loaded by require("lc").
/// Example:
///     local gbk, size = lc.u82gbk("中文")
///     print(lc.bstr(gbk, size))   -- 0xd6 0xd0 0xce 0xc4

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

// The conversions, each from the argument's bytes to the result's bytes.

std::string Utf8ToWide(const char* s, size_t size) {
	std::u16string wide;
	utf8_to_ucs2(s, size, wide);
	return WideToBytes(wide);
}

std::string WideToUtf8(const char* s, size_t size) {
	std::u16string wide = BytesToWide(s, size);
	std::string out;
	ucs2_to_utf8(wide.data(), wide.size(), out);
	return out;
}

std::string GbkToWide(const char* s, size_t size) {
	std::u16string wide;
	gbk_to_ucs2(s, size, wide);
	return WideToBytes(wide);
}

std::string WideToGbk(const char* s, size_t size) {
	std::u16string wide = BytesToWide(s, size);
	std::string out;
	ucs2_to_gbk(wide.data(), wide.size(), out);
	return out;
}

std::string Utf8ToGbk(const char* s, size_t size) {
	std::u16string wide;
	utf8_to_ucs2(s, size, wide);
	std::string out;
	ucs2_to_gbk(wide.data(), wide.size(), out);  // ends at the first zero unit
	return out;
}

std::string GbkToUtf8(const char* s, size_t size) {
	std::u16string wide;
	gbk_to_ucs2(s, size, wide);
	std::string out;
	ucs2_to_utf8(wide.data(), wide.size(), out);
	return out;
}

/// Lua: lc.u82w(s: string|number) -> converted: string?, size: integer?
/// Converts UTF-8 to a wide string; returns the result and its length in
/// bytes. Nothing for a value that is not a string or number, an empty string or an empty result.
/// Param: s: the UTF-8 text; a number is taken as its text; a cut-short sequence's lead byte stands for itself
/// Return: converted: the wide string, two bytes per code unit, low byte first; nil when s is empty or neither a string nor a number
/// Return: size: the length of the wide string in bytes; nil with converted

/// Lua: lc.w2u8(s: string|number) -> converted: string?, size: integer?
/// Converts a wide string to UTF-8; returns the result and its length in
/// bytes. Nothing for a value that is not a string or number, an empty string or an empty result.
/// Param: s: the wide string, two bytes per code unit, low byte first, or a number, taken as its text; an odd last byte is dropped
/// Return: converted: the UTF-8 text; nil when s is empty, shorter than two bytes or neither a string nor a number
/// Return: size: the length of the UTF-8 text in bytes; nil with converted

/// Lua: lc.gbk2w(s: string|number) -> converted: string?, size: integer?
/// Converts GBK to a wide string; returns the result and its length in
/// bytes. Nothing for a value that is not a string or number, an empty string or an empty result.
/// Param: s: the GBK text, read up to its first zero byte, or a number, taken as its text; a pair GBK lacks, or a last lead byte alone, gives a zero code unit
/// Return: converted: the wide string, two bytes per code unit, low byte first; nil when s is empty, starts with a zero byte or is neither a string nor a number
/// Return: size: the length of the wide string in bytes; nil with converted

/// Lua: lc.w2gbk(s: string|number) -> converted: string?, size: integer?
/// Converts a wide string to GBK (ending at the first zero code
/// unit); returns the result and its length in bytes. Nothing for a value that is not a string or number, an empty string or an empty result.
/// Param: s: the wide string, two bytes per code unit, low byte first, read up to its first zero code unit, or a number, taken as its text
/// Return: converted: the GBK text, two zero bytes for a character GBK lacks; nil when s is empty, starts with a zero code unit or is neither a string nor a number
/// Return: size: the length of the GBK text in bytes; nil with converted

/// Lua: lc.u82gbk(s: string|number) -> converted: string?, size: integer?
/// Converts UTF-8 to GBK (ending at the first zero code
/// unit); returns the result and its length in bytes. Nothing for a value that is not a string or number, an empty string or an empty result.
/// Param: s: the UTF-8 text, read up to its first zero character, or a number, taken as its text
/// Return: converted: the GBK text, two zero bytes for a character GBK lacks; nil when s is empty, starts with a zero byte or is neither a string nor a number
/// Return: size: the length of the GBK text in bytes; nil with converted

/// Lua: lc.gbk2u8(s: string|number) -> converted: string?, size: integer?
/// Converts GBK to UTF-8; returns the result and its length in
/// bytes. Nothing for a value that is not a string or number, an empty string or an empty result.
/// Param: s: the GBK text, read up to its first zero byte, or a number, taken as its text; a pair GBK lacks, or a last lead byte alone, gives a zero byte
/// Return: converted: the UTF-8 text; nil when s is empty, starts with a zero byte or is neither a string nor a number
/// Return: size: the length of the UTF-8 text in bytes; nil with converted

template <std::string (*Convert)(const char*, size_t)>
int _convert(lua_State* L) {
	if (!lua_isstring(L, 1)) return 0;
	size_t size;
	const char* s = lua_tolstring(L, 1, &size);
	if (size == 0) return 0;
	std::string out = Convert(s, size);
	if (out.empty()) return 0;
	lua_pushlstring(L, out.data(), out.size());
	lua_pushnumber(L, (lua_Number)out.size());
	return 2;
}

/// Lua: lc.bstr(s: string, [count: integer = 0]) -> text: string
/// The first count bytes of s as hex, each like "0x41 "; s itself when it is empty, not a
/// string, or count is 0 or not a number.
/// Param: s: the bytes to show; a number is taken as its text
/// Param: count: how many of the first bytes to show, at most all of them; absent, 0 or not a number gives s back, below 0 gives an empty string
/// Return: text: the bytes as hex, each like "0x41 "; s itself when it is empty, not a string, or count is 0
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
	{ "u82w", _convert<Utf8ToWide> },
	{ "w2u8", _convert<WideToUtf8> },
	{ "gbk2w", _convert<GbkToWide> },
	{ "w2gbk", _convert<WideToGbk> },
	{ "u82gbk", _convert<Utf8ToGbk> },
	{ "gbk2u8", _convert<GbkToUtf8> },
	{ "bstr", _bstr },
	{ nullptr, nullptr },
};

} // namespace

int luaopen_lc(lua_State* L) {
	luaL_register(L, "lc", kCharsetFunctions);
	return 1;
}
