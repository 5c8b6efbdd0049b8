// KOVALuaArgs.cpp: the probe that tells whether this LuaJIT lays its stack and its userdata
// out as the row readers and the block set expect.
#include <core/lua/KOVALuaArgs.h>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

/// Where LuaJIT's 64-bit layout keeps the pointers to the running function's first argument
/// and one past its last (after the header, the global state and the gray list).
constexpr int kRowOffset = 32;

/// Called with values of every kind: stores kRowOffset in its upvalue when the row at that
/// offset holds as many values as lua_gettop counts and each one reads as the C API reads it
/// (a number or not by lua_type, a number's bits by lua_tonumber, a full userdata's block and
/// length by lua_touserdata and lua_objlen).
int ProbeRow(lua_State* L) {
	int* found = static_cast<int*>(lua_touserdata(L, lua_upvalueindex(1)));
	const int top = lua_gettop(L);
	const char* at = reinterpret_cast<const char*>(L) + kRowOffset;
	const uint64_t* base;
	const uint64_t* end;
	memcpy(&base, at, sizeof(base));
	memcpy(&end, at + sizeof(base), sizeof(end));
	if (!base || end - base != top) return 0;
	for (int i = 1; i <= top; ++i) {
		const bool number = lua_type(L, i) == LUA_TNUMBER;
		if (KOVALuaArgs::IsNumber(base[i - 1]) != number) return 0;
		if (number) {
			const double value = lua_tonumber(L, i);
			if (memcmp(&value, &base[i - 1], sizeof(value)) != 0) return 0;
		}
		uint32_t length = 0;
		void* block = KOVALuaArgs::GetUserdata(base[i - 1], length);
		if ((block != nullptr) != (lua_type(L, i) == LUA_TUSERDATA)) return 0;
		if (block && (block != lua_touserdata(L, i) || length != lua_objlen(L, i))) return 0;
	}
	*found = kRowOffset;
	return 0;
}

/// The probe's allocator: the state's own, noting whether a piece of the size and address
/// watched was freed.
struct WatchedFree {
	lua_Alloc mAlloc;
	void* mData;
	const void* mPiece = nullptr;
	size_t mSize = 0;
	bool mFreed = false;
};

void* AllocWatchingFree(void* ud, void* ptr, size_t osize, size_t nsize) {
	auto* watch = static_cast<WatchedFree*>(ud);
	if (nsize == 0 && ptr && ptr == watch->mPiece && osize == watch->mSize) watch->mFreed = true;
	return watch->mAlloc(watch->mData, ptr, osize, nsize);
}

/// Whether a 16-byte userdata is freed as one piece with its header, through the allocator.
bool UserdataFreedWithHeader(lua_State* L) {
	lua_settop(L, 0);
	WatchedFree watch;
	watch.mAlloc = lua_getallocf(L, &watch.mData);
	const char* block = static_cast<const char*>(lua_newuserdata(L, 16));
	watch.mPiece = block - KOVALuaArgs::USERDATA_HEADER;
	watch.mSize = KOVALuaArgs::USERDATA_HEADER + 16;
	lua_setallocf(L, AllocWatchingFree, &watch);
	lua_settop(L, 0);
	lua_gc(L, LUA_GCCOLLECT, 0);
	lua_gc(L, LUA_GCCOLLECT, 0);
	lua_setallocf(L, watch.mAlloc, watch.mData);
	return watch.mFreed;
}

} // namespace

int KOVALuaArgs::RowOffset() {
	// A state of its own: the probe leaves nothing behind in any script's.
	lua_State* L = luaL_newstate();
	if (!L) return -1;
	int found = -1;
	lua_pushlightuserdata(L, &found);
	lua_pushcclosure(L, ProbeRow, 1);
	const double inf = std::numeric_limits<double>::infinity();
	const double numbers[] = {1.5,  -0.0, 0.0, std::nan(""), inf,          -inf, 1e300, -1e300, DBL_MAX,
	                          5e-324, 3.4e38, -2.5, 9007199254740993.0, 4294967296.0};
	int pushed = 0;
	for (double number : numbers) {
		lua_pushnumber(L, number);
		lua_pushnil(L);  // every number beside a value of another kind
		++pushed;
		++pushed;
	}
	lua_pushboolean(L, 1);
	lua_pushboolean(L, 0);
	lua_pushstring(L, "12");
	lua_pushstring(L, "x");
	lua_newtable(L);
	lua_pushcfunction(L, ProbeRow);
	lua_newuserdata(L, 16);
	lua_pushlightuserdata(L, &found);
	lua_newthread(L);
	lua_newuserdata(L, 37);
	lua_newuserdata(L, 0);
	pushed += 11;
	if (lua_pcall(L, pushed, 0, 0) != 0) found = -1;
	if (found >= 0 && !UserdataFreedWithHeader(L)) found = -1;
	lua_close(L);
	return found;
}
