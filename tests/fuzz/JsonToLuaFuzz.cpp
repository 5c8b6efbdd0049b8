// JsonToLuaFuzz.cpp: libFuzzer target: arbitrary text decoded into Lua values, then encoded and
// decoded again; once normalised (an empty array comes back as an empty object) the text must
// stay the same through every further round.
#include <services/json/KOVAJsonParser.h>
#include <jansson.h>
#include <lua.hpp>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

lua_State* State() {
	static lua_State* L = luaL_newstate();
	return L;
}

/// Encodes the value on top (popping it); empty when there is no text.
std::string EncodeTop(KOVALuaState& state) {
	std::string text;
	if (KOVAJsonParser::Encode(state, -1, JSON_COMPACT | JSON_SORT_KEYS)) {
		text = lua_tostring(state, -1);
		lua_pop(state, 1);
	}
	lua_pop(state, 1);
	return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	lua_State* L = State();
	KOVALuaState state(L);
	int top = lua_gettop(L);
	if (KOVAJsonParser::Decode(state, (const char*)data, size)) {
		if (lua_gettop(L) != top + 1 || !lua_istable(L, -1)) abort();
		std::string first = EncodeTop(state);
		if (first.empty()) abort();  // a decoded table always has a JSON form
		std::string texts[2];
		std::string text = first;
		for (std::string& next : texts) {
			if (!KOVAJsonParser::Decode(state, text.data(), text.size())) abort();
			next = EncodeTop(state);
			text = next;
		}
		if (texts[0] != texts[1]) abort();
	}
	if (lua_gettop(L) != top) abort();
	lua_gc(L, LUA_GCSTEP, 0);
	return 0;
}
