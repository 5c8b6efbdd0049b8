// KOVAColorSource.cpp: the colour source's place in the type records.
#include <gfx/render/KOVAColorSource.h>

KOVAColorSource::KOVAColorSource() {
	RTTI_BEGIN(KOVAColorSource)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAColorSource::~KOVAColorSource() {}
