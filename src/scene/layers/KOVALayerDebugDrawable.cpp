// KOVALayerDebugDrawable.cpp: type record of the layer's debug-view interface.
#include <scene/layers/KOVALayerDebugDrawable.h>

KOVALayerDebugDrawable::KOVALayerDebugDrawable() {
	RTTI_BEGIN(KOVALayerDebugDrawable)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVALayerDebugDrawable::~KOVALayerDebugDrawable() {}
