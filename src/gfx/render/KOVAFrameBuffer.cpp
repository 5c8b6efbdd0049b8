// KOVAFrameBuffer.cpp: frame buffer size, GL name and the window-to-GL rectangle.
#include <gfx/render/KOVAFrameBuffer.h>
#include <gfx/device/KOVAGfxDevice.h>

KOVAFrameBuffer::KOVAFrameBuffer() {
	RTTI_BEGIN(KOVAFrameBuffer)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAFrameBuffer::~KOVAFrameBuffer() {
	if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) device->OnFrameBufferDestroyed(*this);
}

USMetaRect<float> KOVAFrameBuffer::WndRectToDevice(const USMetaRect<float>& rect) const {
	float xMin = rect.mXMin < rect.mXMax ? rect.mXMin : rect.mXMax;
	float xMax = rect.mXMin < rect.mXMax ? rect.mXMax : rect.mXMin;
	float yMin = rect.mYMin < rect.mYMax ? rect.mYMin : rect.mYMax;
	float yMax = rect.mYMin < rect.mYMax ? rect.mYMax : rect.mYMin;
	float height = (float)mBufferHeight;
	USMetaRect<float> result;
	result.mXMin = xMin;
	result.mXMax = xMax;
	result.mYMin = height - yMax;
	result.mYMax = height - yMin;
	return result;
}
