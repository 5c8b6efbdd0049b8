// KOVARenderable.cpp: type record of the renderable interface.
#include <gfx/render/KOVARenderable.h>

KOVARenderable::KOVARenderable() {
	RTTI_BEGIN(KOVARenderable)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVARenderable::~KOVARenderable() {}
