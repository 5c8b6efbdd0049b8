// KOVACpPrim.cpp: the prim base's life cycle.
#include <particles-physics/chipmunk/KOVACpPrim.h>

KOVACpPrim::KOVACpPrim() {
	RTTI_BEGIN(KOVACpPrim)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
	mLinkInSpace.mData = this;
}

KOVACpPrim::~KOVACpPrim() {
	// The space held a reference while the prim was inserted; the link's own destructor
	// unlinks whatever is left.
	mSpace = nullptr;
}
