// KOVAGfxDevice.cpp: frame buffer size and context detection.
#include <gfx/KOVAGfxDevice.h>

// Holds the frame buffer size and a probed flag for the graphics device, and gives its Lua class
// table a resize event number and a listener function.
KOVAGfxDevice::KOVAGfxDevice() {
	RTTI_BEGIN(KOVAGfxDevice)
		RTTI_EXTEND(KOVAGlobalEventSource)
	RTTI_END
}

KOVAGfxDevice::~KOVAGfxDevice() {}

void KOVAGfxDevice::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "EVENT_RESIZE", (uint32_t)EVENT_RESIZE);
	luaL_Reg regTable[] = {
		{"setListener", &KOVAGlobalEventSource::_setListener<KOVAGfxDevice>},
		{nullptr, nullptr},
	};
	// With a null name, luaL_register fills the table on top of the stack.
	luaL_register(state, nullptr, regTable);
}

void KOVAGfxDevice::SetBufferSize(uint32_t width, uint32_t height) {
	mWidth = width;
	mHeight = height;
}

void KOVAGfxDevice::DetectContext() { mProbed = true; }
