// KOVAGfxState.cpp: type record of the graphics-state base.
#include <gfx/resources/KOVAGfxState.h>

KOVAGfxState::KOVAGfxState() {
	RTTI_BEGIN(KOVAGfxState)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAGfxState::~KOVAGfxState() {}
