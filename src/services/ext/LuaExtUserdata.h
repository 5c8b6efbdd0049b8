// LuaExtUserdata.h: how the extension modules make and read their own userdata. A script can
// give any userdata a module's metatable (debug.setmetatable), so the metatable alone does not
// make a module object: its block must also be the size the module made and end in a word
// drawn once per process that no script can read or write; otherwise it is never read.
#pragma once
#include <lua.hpp>
#include <cstdint>
#include <cstring>
#include <random>

/// The word every module object's block ends with; random, so a script cannot guess it. Not
/// the engine objects' seal: a 16-byte module block would then read as an engine object's.
inline uint64_t ExtUserdataSeal() {
	static const uint64_t seal = [] {
		std::random_device device;
		return ((uint64_t)device() << 32) ^ device() ^ 0x9e3779b97f4a7c15ull;
	}();
	return seal;
}

/// A new userdata on the stack for one T (its bytes to construct in place), sealed.
template <typename T>
void* NewExtUserdata(lua_State* L) {
	auto* block = (unsigned char*)lua_newuserdata(L, sizeof(T) + sizeof(uint64_t));
	const uint64_t seal = ExtUserdataSeal();
	memcpy(block + sizeof(T), &seal, sizeof(seal));
	return block;
}

/// The userdata at index when it has the module's metatable and is a block NewExtUserdata<T>
/// made, else null.
template <typename T>
T* TestExtUserdata(lua_State* L, int index, const char* metatable) {
	auto* block = (unsigned char*)luaL_testudata(L, index, metatable);
	if (!block || lua_objlen(L, index) != sizeof(T) + sizeof(uint64_t)) return nullptr;
	uint64_t seal;
	memcpy(&seal, block + sizeof(T), sizeof(seal));
	return seal == ExtUserdataSeal() ? (T*)block : nullptr;
}

/// As TestExtUserdata, raising the usual wrong-argument error when it is not one.
template <typename T>
T* CheckExtUserdata(lua_State* L, int index, const char* metatable) {
	T* object = TestExtUserdata<T>(L, index, metatable);
	if (!object) luaL_typerror(L, index, metatable);
	return object;
}
