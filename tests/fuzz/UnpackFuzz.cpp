// UnpackFuzz.cpp: string.unpack on arbitrary data, formats and start positions, checking
// that reading stays inside the data (the sanitizers catch any read past it) and that
// errors are clean Lua errors; packing what was unpacked gives the bytes back.
#include <services/ext/pack/LuaPack.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <lua.hpp>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

lua_State* State() {
	static lua_State* L = [] {
		lua_State* state = luaL_newstate();
		luaL_openlibs(state);
		lua_pushcfunction(state, luaopen_pack);
		lua_call(state, 0, 0);
		return state;
	}();
	return L;
}

/// Runs string.unpack(data, format, init), leaving its results alone on the stack; answers
/// their number (-1 on error).
int Unpack(lua_State* L, const std::string& data, const std::string& format, double init) {
	lua_settop(L, 0);
	lua_getglobal(L, "string");
	lua_getfield(L, -1, "unpack");
	lua_remove(L, 1);
	lua_pushlstring(L, data.data(), data.size());
	lua_pushlstring(L, format.data(), format.size());
	lua_pushnumber(L, init);
	if (lua_pcall(L, 3, LUA_MULTRET, 0) != 0) return -1;
	return lua_gettop(L);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
	FuzzedDataProvider provider(bytes, size);
	std::string format = provider.ConsumeRandomLengthString(64);
	double init = provider.ConsumeIntegralInRange<int>(-2, 80);
	std::string data = provider.ConsumeRemainingBytesAsString();
	lua_State* L = State();

	int results = Unpack(L, data, format, init);
	if (results > 0) {
		double next = lua_tonumber(L, 1);
		if (!(next >= 1 && (next <= data.size() + 1 || next == init))) abort();
	}
	// A whole-data read with one fixed-size item per byte group packs back to the same bytes.
	if (!data.empty() && data.size() % 4 == 0) {
		const int count = (int)(data.size() / 4);
		std::string words = ">I" + std::to_string(count);
		// Results: the next position at 1, the words at 2 .. count + 1.
		if (Unpack(L, data, words, 1) != count + 1) abort();
		lua_getglobal(L, "string");
		lua_getfield(L, -1, "pack");
		lua_pushlstring(L, words.data(), words.size());
		for (int i = 2; i <= count + 1; ++i) lua_pushvalue(L, i);
		if (lua_pcall(L, count + 1, 1, 0) != 0) abort();
		size_t packedSize;
		const char* packed = lua_tolstring(L, -1, &packedSize);
		if (std::string(packed, packedSize) != data) abort();
	}
	lua_settop(L, 0);
	lua_gc(L, LUA_GCSTEP, 0);
	return 0;
}
