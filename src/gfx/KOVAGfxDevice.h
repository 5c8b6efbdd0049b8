// KOVAGfxDevice.h: the graphics device singleton. For now it keeps the default frame
// buffer size and the context probe that the host API reaches; drawing grows here.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <sim/nodes/KOVAGlobalEventSource.h>
#include <cstdint>

class KOVAGfxDevice : public KOVAGlobalClass<KOVAGfxDevice, KOVAGlobalEventSource> {
	uint32_t mWidth = 0;
	uint32_t mHeight = 0;
	bool mProbed = false;
	uint32_t mTextureMemory = 0;

public:
	KOVA_DECL_LUA_SINGLETON(KOVAGfxDevice)

	enum : uint32_t {
		EVENT_RESIZE = 0,
	};

	KOVAGfxDevice();
	~KOVAGfxDevice() override;
	/// EVENT_RESIZE and setListener.
	void FillClassTable(KOVALuaState& state) override;

	uint32_t GetWidth() const { return mWidth; }
	uint32_t GetHeight() const { return mHeight; }
	void SetBufferSize(uint32_t width, uint32_t height);
	/// Reads what the GL context current on this thread offers.
	void DetectContext();
	bool IsProbed() const { return mProbed; }
	/// Bytes of texture memory reported by the textures.
	uint32_t GetTextureMemory() const { return mTextureMemory; }
};
