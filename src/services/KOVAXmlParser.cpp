// KOVAXmlParser.cpp: the XML parser singleton's life cycle.
#include <services/KOVAXmlParser.h>

KOVAXmlParser::KOVAXmlParser() {
	RTTI_BEGIN(KOVAXmlParser)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAXmlParser::~KOVAXmlParser() {}
