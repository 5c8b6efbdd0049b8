// KOVARenderMgr.cpp: one render of the current context.
#include <gfx/render/KOVARenderMgr.h>
#include <gfx/device/KOVAGfxDevice.h>

KOVARenderMgr::KOVARenderMgr() {
	RTTI_BEGIN(KOVARenderMgr)
		RTTI_EXTEND(RTTIBase)
	RTTI_END
}

void KOVARenderMgr::Render() {
	if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) {
		device->Flush();
		device->ProcessDeleters();
	}
	++mRenderCounter;
}
