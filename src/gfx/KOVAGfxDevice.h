// KOVAGfxDevice.h: the graphics device singleton. For now it keeps the default frame
// buffer size and the context probe that the host API reaches; drawing grows here.
#pragma once
#include <core/KOVAObjectBase.h>
#include <cstdint>

class KOVAGfxDevice : public virtual KOVAObjectBase {
	uint32_t mWidth = 0;
	uint32_t mHeight = 0;
	bool mProbed = false;

public:
	KOVAGfxDevice();
	const char* GetClassName() const override { return "KOVAGfxDevice"; }

	uint32_t GetWidth() const { return mWidth; }
	uint32_t GetHeight() const { return mHeight; }
	void SetBufferSize(uint32_t width, uint32_t height);
	/// Reads what the GL context current on this thread offers.
	void DetectContext();
	bool IsProbed() const { return mProbed; }
};
