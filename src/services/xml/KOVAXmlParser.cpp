// KOVAXmlParser.cpp: the conversion of a tinyxml2 element tree into Lua tables, the two
// loaders and their Lua binding.
#include <services/xml/KOVAXmlParser.h>
#include <core/log/KOVALogMgr.h>
#include <core/log/KOVAMessageCatalog.h>
#include <core/streams/USFileHandleStream.h>
#include <tinyxml2.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Stack slots one level of the conversion needs: the element table, the children table, one
// list and a key or value on top.
constexpr int kSlotsPerLevel = 5;

struct ChildEntry {
	const char* mName;
	const tinyxml2::XMLElement* mElement;
};

class TableBuilder {
	lua_State* L;
	// Child elements of every level being converted; each level works on its own range and
	// leaves the entries below it untouched, so indices stay valid while the vector grows.
	std::vector<ChildEntry> mScratch;

public:
	explicit TableBuilder(lua_State* state) : L(state) {}

	/// Pushes the element's table; false (with the stack left where it was found plus
	/// whatever partial tables) when the Lua stack cannot grow.
	bool Push(const tinyxml2::XMLElement* element) {
		if (!lua_checkstack(L, kSlotsPerLevel)) return false;
		lua_createtable(L, 0, 4);
		lua_pushstring(L, element->Name());
		lua_setfield(L, -2, "type");

		if (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute()) {
			lua_newtable(L);
			for (; attribute; attribute = attribute->Next()) {
				lua_pushstring(L, attribute->Value());
				lua_setfield(L, -2, attribute->Name());
			}
			lua_setfield(L, -2, "attributes");
		}

		size_t begin = mScratch.size();
		for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
			mScratch.push_back({child->Name(), child});
		}
		size_t end = mScratch.size();
		if (end > begin) {
			// Names in ascending bytewise order (strcmp compares as unsigned char); document
			// order within one name.
			std::stable_sort(mScratch.begin() + begin, mScratch.begin() + end,
			                 [](const ChildEntry& a, const ChildEntry& b) { return strcmp(a.mName, b.mName) < 0; });
			lua_newtable(L);
			size_t i = begin;
			while (i < end) {
				const char* name = mScratch[i].mName;
				size_t groupEnd = i + 1;
				while (groupEnd < end && strcmp(mScratch[groupEnd].mName, name) == 0) ++groupEnd;
				lua_createtable(L, (int)(groupEnd - i), 0);
				for (size_t k = i; k < groupEnd; ++k) {
					if (!Push(mScratch[k].mElement)) return false;
					lua_rawseti(L, -2, (int)(k - i + 1));
				}
				lua_setfield(L, -2, name);
				i = groupEnd;
			}
			lua_setfield(L, -2, "children");
		}
		mScratch.resize(begin);

		const tinyxml2::XMLNode* first = element->FirstChild();
		if (first && first->ToText()) {
			lua_pushstring(L, first->Value());
			lua_setfield(L, -2, "value");
		}
		return true;
	}
};

} // namespace

KOVAXmlParser::KOVAXmlParser() {
	RTTI_BEGIN(KOVAXmlParser)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAXmlParser::~KOVAXmlParser() {}

void KOVAXmlParser::FillClassTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"parseFile", _parseFile},
		{"parseString", _parseString},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

void KOVAXmlParser::ElementToTable(KOVALuaState& state, const tinyxml2::XMLNode* node) {
	lua_State* L = state;
	const tinyxml2::XMLElement* element = node ? node->ToElement() : nullptr;
	if (!element || !lua_checkstack(L, 1)) {
		lua_pushnil(L);
		return;
	}
	int top = lua_gettop(L);
	TableBuilder builder(L);
	if (!builder.Push(element)) {
		lua_settop(L, top);
		lua_pushnil(L);
	}
}

void KOVAXmlParser::PushDocument(KOVALuaState& state, const char* text, size_t size) {
	tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
	if (!text || size == 0 || document.Parse(text, size) != tinyxml2::XML_SUCCESS) {
		state.PushNil();
		return;
	}
	ElementToTable(state, document.FirstChildElement());
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua: KOVAXmlParser.parseFile(fileName) -> table or nil   (nothing when the file is missing)
int KOVAXmlParser::_parseFile(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("S")
	const char* fileName = state.GetString(1, "");
	if (!KOVAMessageCatalog::FileExistsOrReport(fileName, L)) return 0;
	// Read through the file layer, so files in mounted archives read like any other.
	USFileHandleStream file;
	if (!file.OpenRead(fileName)) {
		state.PushNil();
		return 1;
	}
	std::string text;
	char block[16384];
	for (;;) {
		uint32_t n = file.ReadBytes(block, sizeof(block));
		if (n == 0) break;
		text.append(block, n);
	}
	PushDocument(state, text.data(), text.size());
	return 1;
}

/// Lua: KOVAXmlParser.parseString(xml) -> table or nil
int KOVAXmlParser::_parseString(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("S")
	size_t size = 0;
	const char* text = state.GetLString(1, &size, "");
	PushDocument(state, text, size);
	return 1;
}
