// KOVALuaArgs.h: a C function's arguments read straight from the Lua stack, for the few
// bindings a script calls for every vertex of every frame, where the C API's two calls per
// number (its type, then its value) cost more than the write they feed.
//
// LuaJIT keeps a running C function's arguments in a row of 8-byte values between two
// pointers of its lua_State. Where the row is found as LuaJIT's 64-bit layout places it (the
// layout with 47-bit references, the only one read here), a number is its double's own bits
// and every other value wears a tag in its top 17 bits (a full userdata's with the address of
// its header). Whether this library lays its state
// out so is probed once per process, on a state of its own, against the C API's answers for
// values of every kind; anywhere else (another layout, another build of LuaJIT) Row answers
// null and the callers take the C API's path. Each use checks the row's length against
// lua_gettop too.
#pragma once
#include <lua.hpp>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace KOVALuaArgs {

/// Where the row's two pointers sit in a lua_State, or -1 when the probe did not find this
/// library's layout (made once, by the first call). The probe also checks that a userdata is
/// allocated and freed with its header, as one piece of USERDATA_HEADER bytes and its
/// block's, through the state's allocator (what KOVALuaRuntime watches to keep its block set),
/// and answers -1 when it is not.
int RowOffset();

/// The running C function's arguments, position 1 first, when there are top of them (top
/// from lua_gettop) and the layout is known; else null.
inline const uint64_t* Row(lua_State* L, int top) {
	static const int offset = RowOffset();
	if (offset < 0) return nullptr;
	const char* at = reinterpret_cast<const char*>(L) + offset;
	const uint64_t* base;
	const uint64_t* end;
	memcpy(&base, at, sizeof(base));
	memcpy(&end, at + sizeof(base), sizeof(end));
	return end - base == top ? base : nullptr;
}

/// What lua_type(L, idx) == LUA_TNUMBER says of a value of the row.
inline bool IsNumber(uint64_t value) { return (uint32_t)((int64_t)value >> 47) <= 0xfffffff2u; }

/// The value as lua_tonumber reads a number.
inline double AsNumber(uint64_t value) {
	double number;
	memcpy(&number, &value, sizeof(number));
	return number;
}

/// The bytes of a full userdata's header, which lies before its block: Lua allocates and
/// frees the two as one, of this size and the block's.
constexpr size_t USERDATA_HEADER = 48;

/// A full userdata of the row: its block (what lua_touserdata gives) and the block's length
/// (lua_objlen); null for any other value, a light userdata among them. Its header lies
/// before the block, the length 24 bytes into it.
inline void* GetUserdata(uint64_t value, uint32_t& length) {
	if ((int32_t)((int64_t)value >> 47) != -13) return nullptr;
	char* header = reinterpret_cast<char*>(value & ((uint64_t(1) << 47) - 1));
	memcpy(&length, header + 24, sizeof(length));
	return header + USERDATA_HEADER;
}

/// What KOVALuaState::GetFloat gives for the value: the number as a float, else the default.
inline float GetFloat(uint64_t value, float fallback) { return IsNumber(value) ? (float)AsNumber(value) : fallback; }

} // namespace KOVALuaArgs
