// KOVAFrameBuffer.h: a render target: a GL frame buffer name and its size. The device holds
// the default one (the host's view); scripts render into others. Window rectangles (y down)
// become GL rectangles (y up) against the buffer's height.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/math/USMetaRect.h>
#include <cstdint>

class KOVAFrameBuffer : public virtual KOVALuaObject {
protected:
	uint32_t mBufferWidth = 0;
	uint32_t mBufferHeight = 0;
	uint32_t mGLFrameBufferID = 0;

public:
	KOVA_DECL_LUA_FACTORY(KOVAFrameBuffer)

	KOVAFrameBuffer();
	/// Tells the device, which forgets it when it is the bound buffer.
	~KOVAFrameBuffer() override;

	uint32_t GetBufferWidth() const { return mBufferWidth; }
	uint32_t GetBufferHeight() const { return mBufferHeight; }
	void SetBufferSize(uint32_t width, uint32_t height) {
		mBufferWidth = width;
		mBufferHeight = height;
	}
	uint32_t GetGLFrameBuffer() const { return mGLFrameBufferID; }
	/// The GL name this buffer binds (the host gives the default buffer its own).
	void SetGLFrameBuffer(uint32_t name) { mGLFrameBufferID = name; }
	/// (x-min, x-max, height - y-max, height - y-min) of the ordered window rectangle.
	USMetaRect<float> WndRectToDevice(const USMetaRect<float>& rect) const;
};
