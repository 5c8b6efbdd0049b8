// LuaPack.cpp: string.pack (format, values...) and string.unpack (s, format [, init]).
// Items are a letter and an optional decimal count; "<", ">" and "=" switch the byte order of
// the items that follow; spaces and commas are ignored.
#include <services/ext/pack/LuaPack.h>
#include <services/ext/LuaNumber.h>
#include <lua.hpp>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kMaxCount = 0x7fffffff;

bool HostIsLittleEndian() {
	const uint16_t probe = 1;
	uint8_t first;
	memcpy(&first, &probe, 1);
	return first == 1;
}

int BadCode(lua_State* L, char c) {
	// Reported against argument 1 by both functions, as scripts have always seen it.
	lua_pushfstring(L, "bad code `%c'", c);
	return luaL_argerror(L, 1, lua_tostring(L, -1));
}

/// Walks a format: yields the data items and follows the byte-order letters itself.
struct FormatReader {
	const char* mAt;
	const char* mEnd;
	int mArg;  ///< stack position of the format, for errors
	bool mLittle = HostIsLittleEndian();

	/// Next data item: its letter and count (1 when none is written); false at the end.
	/// Raises the bad-code error for an unknown letter.
	bool Next(lua_State* L, char& code, size_t& count) {
		for (;;) {
			while (mAt < mEnd && (*mAt == ' ' || *mAt == ',')) ++mAt;
			if (mAt >= mEnd) return false;
			code = *mAt++;
			count = 1;
			if (mAt < mEnd && *mAt >= '0' && *mAt <= '9') {
				count = 0;
				while (mAt < mEnd && *mAt >= '0' && *mAt <= '9') {
					count = count * 10 + (size_t)(*mAt++ - '0');
					if (count > kMaxCount) luaL_argerror(L, mArg, "count too large");
				}
			}
			switch (code) {
				case '<': mLittle = true; continue;
				case '>': mLittle = false; continue;
				case '=': mLittle = HostIsLittleEndian(); continue;
				default: break;
			}
			if (code == '\0' || !strchr("zAapPbchHiIlLfdn", code)) BadCode(L, code);
			return true;
		}
	}
};

float ToFloat(lua_Number n) {
	if (std::isfinite(n) && std::fabs(n) > FLT_MAX) return n > 0 ? INFINITY : -INFINITY;
	return (float)n;
}

/// Appends `width` bytes of value in the given order.
void PutBytes(luaL_Buffer* b, uint64_t value, int width, bool little) {
	for (int i = 0; i < width; ++i) {
		int shift = little ? i : width - 1 - i;
		luaL_addchar(b, (char)((value >> (8 * shift)) & 0xff));
	}
}

uint64_t GetBytes(const unsigned char* at, int width, bool little) {
	uint64_t value = 0;
	for (int i = 0; i < width; ++i) {
		int shift = little ? i : width - 1 - i;
		value |= (uint64_t)at[i] << (8 * shift);
	}
	return value;
}

/// Lua module: string
/// Area: Extension modules
/// The engine adds pack and unpack to Lua's string library: binary records written and read by
/// a format of item letters, each with an optional decimal count. Letters: z (zero-ended
/// string), a, p, P (string after a 4-, 1- or 2-byte length), A (string; in unpack the count is
/// its length), b and c (unsigned and signed byte), h and H (signed and unsigned 16-bit), i, l
/// and I, L (signed and unsigned 32-bit), f (float), d and n (double). "<", ">" and "=" set
/// little-endian, big-endian or the host's order for the items after them; spaces and commas
/// are skipped; an unknown letter raises "bad code".
/// Example:
///     local record = string.pack("<Hz", 7, "hero")
///     local nextPos, id, name = string.unpack(record, "<Hz")

/// Lua: string.pack(format: string, ...: number|string) -> data: string
/// Writes the values, one per item (a count repeats the item), in the format's order and byte
/// order. A number where a string is expected is packed as its text (10 as "10"), and a string
/// that reads as a number where a number is as that number; any other value of the wrong type
/// raises an argument error.
/// Param: format: the item letters, each with an optional count, and the byte-order marks "<", ">" and "="
/// Param: ...: the values in item order: strings (or numbers, as their text) for z, A, a, p and P; numbers for the others, integers truncated toward zero and cut to the item's width
/// Return: data: the packed bytes
int Pack(lua_State* L) {
	size_t formatSize;
	const char* format = luaL_checklstring(L, 1, &formatSize);
	FormatReader reader { format, format + formatSize, 1 };
	int arg = 2;

	luaL_Buffer b;
	luaL_buffinit(L, &b);
	char code;
	size_t count;
	while (reader.Next(L, code, count)) {
		const bool little = reader.mLittle;
		for (size_t i = 0; i < count; ++i, ++arg) {
			switch (code) {
				case 'z': case 'A': case 'a': case 'p': case 'P': {
					size_t size;
					const char* s = luaL_checklstring(L, arg, &size);
					if (code == 'a') PutBytes(&b, (uint32_t)size, 4, little);
					if (code == 'p') luaL_addchar(&b, (char)(size & 0xff));
					if (code == 'P') PutBytes(&b, (uint16_t)size, 2, little);
					luaL_addlstring(&b, s, size);
					if (code == 'z') luaL_addchar(&b, '\0');
					break;
				}
				case 'b': case 'c':
					luaL_addchar(&b, (char)(LuaNumberToInt64(luaL_checknumber(L, arg)) & 0xff));
					break;
				case 'h': case 'H':
					PutBytes(&b, (uint64_t)LuaNumberToInt64(luaL_checknumber(L, arg)), 2, little);
					break;
				case 'i': case 'I': case 'l': case 'L':
					PutBytes(&b, (uint64_t)LuaNumberToInt64(luaL_checknumber(L, arg)), 4, little);
					break;
				case 'f': {
					float f = ToFloat(luaL_checknumber(L, arg));
					uint32_t bits;
					memcpy(&bits, &f, 4);
					PutBytes(&b, bits, 4, little);
					break;
				}
				case 'd': case 'n': {
					double d = luaL_checknumber(L, arg);
					uint64_t bits;
					memcpy(&bits, &d, 8);
					PutBytes(&b, bits, 8, little);
					break;
				}
			}
		}
	}
	luaL_pushresult(&b);
	return 1;
}

/// Pushes one more value, growing the stack first (a large count can ask for many values).
void MakeRoom(lua_State* L) {
	luaL_checkstack(L, 2, "too many values to unpack");
}

/// Lua: string.unpack(data: string, format: string, [init: integer = 1]) -> nextPos: integer, ...: number|string
/// Reads items of the format from data starting at byte init; returns the position after the
/// last item read, then the values. Reading stops at the first item the data is too short for.
/// A data or format that is not a string raises an argument error, an init below 1 the
/// argument error "initial position must be 1 or more" (0 or a negative init would read before
/// the data, and is no position from the end either), and a bad format an error. A fraction in
/// init is cut off.
/// Param: data: the bytes to read
/// Param: format: the item letters, each with an optional count, and the byte-order marks "<", ">" and "="
/// Param: init: the position of the first byte to read, from 1; past the end of data gives init back alone
/// Return: nextPos: the position just after the last item read, from 1
/// Return: ...: the values read, one per item read, strings for z, A, a, p and P and numbers for the others
int Unpack(lua_State* L) {
	size_t size;
	const unsigned char* s = (const unsigned char*)luaL_checklstring(L, 1, &size);
	size_t formatSize;
	const char* format = luaL_checklstring(L, 2, &formatSize);
	lua_Number init = luaL_optnumber(L, 3, 1);
	luaL_argcheck(L, init >= 1, 3, "initial position must be 1 or more");
	if (init - 1 > (lua_Number)size) {
		// Nothing left to read.
		lua_pushnumber(L, init);
		return 1;
	}
	size_t pos = (size_t)(init - 1);

	FormatReader reader { format, format + formatSize, 2 };
	const int base = lua_gettop(L);

	char code;
	size_t count;
	while (reader.Next(L, code, count)) {
		const bool little = reader.mLittle;
		if (code == 'A') {
			// The count is the string's length in bytes.
			if (size - pos < count) goto done;
			MakeRoom(L);
			lua_pushlstring(L, (const char*)s + pos, count);
			pos += count;
			continue;
		}
		for (size_t i = 0; i < count; ++i) {
			const size_t left = size - pos;
			const unsigned char* at = s + pos;
			MakeRoom(L);
			switch (code) {
				case 'z': {
					const void* zero = memchr(at, 0, left);
					if (!zero) goto done;
					size_t length = (size_t)((const unsigned char*)zero - at);
					lua_pushlstring(L, (const char*)at, length);
					pos += length + 1;
					break;
				}
				case 'a': case 'p': case 'P': {
					int prefix = code == 'a' ? 4 : code == 'P' ? 2 : 1;
					if (left < (size_t)prefix) goto done;
					size_t length = code == 'p' ? at[0] : (size_t)GetBytes(at, prefix, little);
					if (left - prefix < length) goto done;
					lua_pushlstring(L, (const char*)at + prefix, length);
					pos += prefix + length;
					break;
				}
				case 'b': case 'c':
					if (left < 1) goto done;
					lua_pushnumber(L, code == 'b' ? (lua_Number)at[0] : (lua_Number)(int8_t)at[0]);
					pos += 1;
					break;
				case 'h': case 'H': {
					if (left < 2) goto done;
					uint16_t v = (uint16_t)GetBytes(at, 2, little);
					lua_pushnumber(L, code == 'h' ? (lua_Number)(int16_t)v : (lua_Number)v);
					pos += 2;
					break;
				}
				case 'i': case 'I': case 'l': case 'L': {
					if (left < 4) goto done;
					uint32_t v = (uint32_t)GetBytes(at, 4, little);
					bool isSigned = code == 'i' || code == 'l';
					lua_pushnumber(L, isSigned ? (lua_Number)(int32_t)v : (lua_Number)v);
					pos += 4;
					break;
				}
				case 'f': {
					if (left < 4) goto done;
					uint32_t bits = (uint32_t)GetBytes(at, 4, little);
					float f;
					memcpy(&f, &bits, 4);
					lua_pushnumber(L, f);
					pos += 4;
					break;
				}
				case 'd': case 'n': {
					if (left < 8) goto done;
					uint64_t bits = GetBytes(at, 8, little);
					double d;
					memcpy(&d, &bits, 8);
					lua_pushnumber(L, d);
					pos += 8;
					break;
				}
			}
		}
	}
done:
	lua_pushnumber(L, (lua_Number)(pos + 1));
	lua_insert(L, base + 1);
	return lua_gettop(L) - base;
}

const luaL_Reg kPackFunctions[] = {
	{ "pack", Pack },
	{ "unpack", Unpack },
	{ nullptr, nullptr },
};

} // namespace

int luaopen_pack(lua_State* L) {
	luaL_register(L, LUA_STRLIBNAME, kPackFunctions);
	return 1;
}
