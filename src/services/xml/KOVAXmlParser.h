// KOVAXmlParser.h: the XML parser singleton. Reads an XML document from a file or a string
// with tinyxml2 and hands it to Lua as nested tables, one table per element.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <cstddef>

namespace tinyxml2 {
class XMLNode;
}

/// An element's table holds "type" (its name), "attributes" (name -> value, when it has
/// any), "children" (child name -> list of child tables in document order, when it has any)
/// and "value" (the text, when its first child node is text). Children of different names
/// are grouped by name, so their relative order is lost; comments, processing instructions
/// and text after the first child are dropped.
///
/// Depth: tinyxml2 refuses documents nested deeper than its element limit (100 levels), so
/// such a document has no root element and converts to nil, like any malformed document.
class KOVAXmlParser : public KOVAGlobalClass<KOVAXmlParser, KOVALuaObject> {
	static int _parseFile(lua_State* L);
	static int _parseString(lua_State* L);

public:
	KOVA_DECL_LUA_SINGLETON(KOVAXmlParser)

	KOVAXmlParser();
	~KOVAXmlParser() override;
	void FillClassTable(KOVALuaState& state) override;

	/// Pushes exactly one value: the table of the element, or nil when node is null or not an
	/// element, or when the Lua stack cannot grow deep enough for the tree.
	static void ElementToTable(KOVALuaState& state, const tinyxml2::XMLNode* node);
	/// Parses size bytes (no terminating zero needed) with entities processed and white space
	/// preserved, and pushes the root element's table (nil when the text is not a document).
	static void PushDocument(KOVALuaState& state, const char* text, size_t size);
};
