// KOVAGfxDevice.cpp: frame buffer size and context detection.
#include <gfx/KOVAGfxDevice.h>

KOVAGfxDevice::KOVAGfxDevice() {
	RTTI_BEGIN(KOVAGfxDevice)
		RTTI_EXTEND(RTTIBase)
	RTTI_END
}

void KOVAGfxDevice::SetBufferSize(uint32_t width, uint32_t height) {
	mWidth = width;
	mHeight = height;
}

void KOVAGfxDevice::DetectContext() { mProbed = true; }
