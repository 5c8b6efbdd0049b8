// KOVAXmlParser.h: the XML parser singleton (a Lua singleton class). For now only what the
// start-up needs of it: made without arguments and published; parsing grows here.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaSingletonClass.h>

class KOVAXmlParser : public KOVAGlobalClass<KOVAXmlParser, KOVALuaObject> {
public:
	KOVA_DECL_LUA_SINGLETON(KOVAXmlParser)

	KOVAXmlParser();
	~KOVAXmlParser() override;
};
