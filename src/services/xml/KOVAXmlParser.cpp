// KOVAXmlParser.cpp: the conversion of a tinyxml2 element tree into Lua tables, the two
// loaders and their Lua binding.
#include <services/xml/KOVAXmlParser.h>
#include <core/log/KOVALogMgr.h>
#include <core/log/KOVAMessageCatalog.h>
#include <core/streams/USFileHandleStream.h>
#include <tinyxml2.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Stack slots one level of the conversion needs: the element table, the children table, one
// list, and a key and a value on top.
constexpr int kXmlSlotsPerLevel = 6;

struct ChildEntry {
	const char* mName;
	const tinyxml2::XMLElement* mElement;
	uint32_t mOrder;  ///< position among its siblings, to keep document order within a name
};

class TableBuilder {
	lua_State* L;
	int mKeys;  ///< stack index of the interned field names, in the order of the enum below
	// Child elements of every level being converted; each level works on its own range and
	// leaves the entries below it untouched, so indices stay valid while the vector grows.
	std::vector<ChildEntry> mScratch;

	enum { KEY_TYPE, KEY_ATTRIBUTES, KEY_CHILDREN, KEY_VALUE, KEY_COUNT };

	void PushKey(int key) { lua_pushvalue(L, mKeys + key); }

public:
	/// Pushes the field names once; they stay on the stack while the builder works.
	explicit TableBuilder(lua_State* state) : L(state) {
		mKeys = lua_gettop(L) + 1;
		lua_pushliteral(L, "type");
		lua_pushliteral(L, "attributes");
		lua_pushliteral(L, "children");
		lua_pushliteral(L, "value");
	}

	/// Pushes the element's table; false (with partial tables left on the stack) when the
	/// Lua stack cannot grow.
	bool Push(const tinyxml2::XMLElement* element) {
		if (!lua_checkstack(L, kXmlSlotsPerLevel)) return false;

		const tinyxml2::XMLAttribute* firstAttribute = element->FirstAttribute();
		const tinyxml2::XMLNode* firstChild = element->FirstChild();
		const tinyxml2::XMLText* text = firstChild ? firstChild->ToText() : nullptr;
		size_t begin = mScratch.size();
		uint32_t order = 0;
		for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
			mScratch.push_back({child->Name(), child, order++});
		}
		size_t end = mScratch.size();

		lua_createtable(L, 0, 1 + (firstAttribute ? 1 : 0) + (end > begin ? 1 : 0) + (text ? 1 : 0));
		PushKey(KEY_TYPE);
		lua_pushstring(L, element->Name());
		lua_rawset(L, -3);

		if (firstAttribute) {
			int count = 0;
			for (const tinyxml2::XMLAttribute* a = firstAttribute; a; a = a->Next()) ++count;
			PushKey(KEY_ATTRIBUTES);
			lua_createtable(L, 0, count);
			for (const tinyxml2::XMLAttribute* a = firstAttribute; a; a = a->Next()) {
				lua_pushstring(L, a->Name());
				lua_pushstring(L, a->Value());
				lua_rawset(L, -3);  // a repeated name keeps the last value
			}
			lua_rawset(L, -3);
		}

		if (end > begin) {
			// Names in ascending bytewise order (strcmp compares as unsigned char); document
			// order within one name.
			std::sort(mScratch.begin() + begin, mScratch.begin() + end, [](const ChildEntry& a, const ChildEntry& b) {
				int byName = strcmp(a.mName, b.mName);
				return byName != 0 ? byName < 0 : a.mOrder < b.mOrder;
			});
			int groups = 1;
			for (size_t i = begin + 1; i < end; ++i) {
				if (strcmp(mScratch[i].mName, mScratch[i - 1].mName) != 0) ++groups;
			}
			PushKey(KEY_CHILDREN);
			lua_createtable(L, 0, groups);
			size_t i = begin;
			while (i < end) {
				const char* name = mScratch[i].mName;
				size_t groupEnd = i + 1;
				while (groupEnd < end && strcmp(mScratch[groupEnd].mName, name) == 0) ++groupEnd;
				lua_pushstring(L, name);
				lua_createtable(L, (int)(groupEnd - i), 0);
				for (size_t k = i; k < groupEnd; ++k) {
					if (!Push(mScratch[k].mElement)) return false;
					lua_rawseti(L, -2, (int)(k - i + 1));
				}
				lua_rawset(L, -3);
				i = groupEnd;
			}
			lua_rawset(L, -3);
		}
		mScratch.resize(begin);

		if (text) {
			PushKey(KEY_VALUE);
			lua_pushstring(L, text->Value());
			lua_rawset(L, -3);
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

/// Lua singleton: KOVAXmlParser
/// Area: Network and data
/// Reads an XML document into nested tables: each element is { type = name, attributes =
/// { name = value }, children = { childName = { element, ... } }, value = text }, where
/// attributes, children and value are present only when the element has them.
/// Example:
///     local root = KOVAXmlParser.parseString('<level name="one"><enemy hp="3"/><enemy hp="5"/></level>')
///     print(root.type, root.attributes.name, #root.children.enemy)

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
	if (!lua_checkstack(L, 4)) {
		lua_pushnil(L);
		return;
	}
	TableBuilder builder(L);
	if (builder.Push(element)) {
		lua_replace(L, top + 1);  // the table takes the first key's slot
		lua_settop(L, top + 1);
	} else {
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

/// Lua: KOVAXmlParser.parseFile(fileName: string) -> root: table?
/// Reads and parses a file (mounted archives included) and returns its root element's table;
/// nil when the file cannot be read or is not well-formed XML, nothing (and the missing-file
/// message) when it does not exist.
/// Param: fileName: the XML file's path, in mounted archives too
/// Return: root: the root element's table; nil when unreadable, malformed or missing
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

/// Lua: KOVAXmlParser.parseString(xml: string) -> root: table?
/// Parses XML text and returns its root element's table; nil when the text is empty or not
/// well-formed. Child lists are grouped by name in ascending name order, document order within a name.
/// Param: xml: the XML text to parse
/// Return: root: the root element's table; nil when the text is empty or malformed
int KOVAXmlParser::_parseString(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("S")
	size_t size = 0;
	const char* text = state.GetLString(1, &size, "");
	PushDocument(state, text, size);
	return 1;
}
