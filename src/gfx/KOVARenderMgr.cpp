// KOVARenderMgr.cpp: walks the frame buffers' render tables.
#include <gfx/KOVARenderMgr.h>

KOVARenderMgr::KOVARenderMgr() {
	RTTI_BEGIN(KOVARenderMgr)
		RTTI_EXTEND(RTTIBase)
	RTTI_END
}

void KOVARenderMgr::Render() { ++mRenderCount; }
