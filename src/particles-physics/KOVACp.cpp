// KOVACp.cpp: the Chipmunk settings singleton's life cycle.
#include <particles-physics/KOVACp.h>

KOVACp::KOVACp() {
	RTTI_BEGIN(KOVACp)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVACp::~KOVACp() {}
