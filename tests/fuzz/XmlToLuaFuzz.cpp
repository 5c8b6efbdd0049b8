// XmlToLuaFuzz.cpp: libFuzzer target: arbitrary text parsed as XML and converted to Lua tables;
// the conversion must push exactly one value and make one table per element tinyxml2 found.
#include <services/xml/KOVAXmlParser.h>
#include <tinyxml2.h>
#include <lua.hpp>
#include <cstdint>
#include <cstdlib>

namespace {

lua_State* State() {
	static lua_State* L = luaL_newstate();
	return L;
}

size_t CountElements(const tinyxml2::XMLElement* element) {
	size_t count = 1;
	for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
		count += CountElements(child);
	}
	return count;
}

/// Tables of elements reachable from the table on top; aborts on a malformed one.
size_t CountTables(lua_State* L) {
	lua_getfield(L, -1, "type");
	if (!lua_isstring(L, -1)) abort();
	lua_pop(L, 1);
	size_t count = 1;
	lua_getfield(L, -1, "children");
	if (lua_istable(L, -1)) {
		lua_pushnil(L);
		while (lua_next(L, -2)) {
			size_t length = lua_objlen(L, -1);
			if (length == 0) abort();
			for (size_t i = 1; i <= length; ++i) {
				lua_rawgeti(L, -1, (int)i);
				count += CountTables(L);
				lua_pop(L, 1);
			}
			lua_pop(L, 1);
		}
	}
	lua_pop(L, 1);
	return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	lua_State* L = State();
	KOVALuaState state(L);
	int top = lua_gettop(L);
	KOVAXmlParser::PushDocument(state, (const char*)data, size);
	if (lua_gettop(L) != top + 1) abort();
	if (lua_istable(L, -1)) {
		tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
		if (document.Parse((const char*)data, size) != tinyxml2::XML_SUCCESS) abort();
		if (CountTables(L) != CountElements(document.FirstChildElement())) abort();
	} else if (!lua_isnil(L, -1)) {
		abort();
	}
	lua_settop(L, top);
	lua_gc(L, LUA_GCSTEP, 0);
	return 0;
}
