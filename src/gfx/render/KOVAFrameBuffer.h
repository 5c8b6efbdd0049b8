// KOVAFrameBuffer.h: a render target: a GL frame buffer name, its size, its clear settings
// and its render table of renderables. Rendering binds it, clears it, draws the table,
// flushes the device's batch and deletes the GL names queued meanwhile. The device holds
// the default one (the host's view); scripts list others in the render manager's table.
#pragma once
#include <gfx/render/KOVAClearableView.h>
#include <core/containers/USLeanArray.h>
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/lua/KOVALuaRef.h>
#include <core/math/USMetaRect.h>
#include <cstdint>

class KOVAImage;

class KOVAFrameBuffer : public KOVAClearableView {
protected:
	uint32_t mBufferWidth = 0;
	uint32_t mBufferHeight = 0;
	uint32_t mGLFrameBufferID = 0;
	uint32_t mFrameCount = 0;
	uint32_t mLastDrawCount = 0;
	KOVALuaRef mRenderTable;  ///< strong
	bool mGrabNextFrame = false;
	KOVAImage* mGrabImage = nullptr;  ///< held while a grab is pending
	KOVALuaLocal mGrabCallback;

	/// Serves an armed grab after a render: the pixels into the grab image, then the callback.
	void ServeGrab();

	static int _getPerformanceDrawCount(lua_State* L);
	static int _grabNextFrame(lua_State* L);
	static int _getRenderTable(lua_State* L);
	static int _setRenderTable(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAFrameBuffer)

	KOVAFrameBuffer();
	/// Tells the device, which forgets it when it is the bound buffer.
	~KOVAFrameBuffer() override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// Binds, clears, draws the render table, flushes and deletes queued GL names; returns
	/// the draw calls it made. The buffer is retained while it renders.
	virtual uint32_t Render();
	/// Renders every renderable of the list at idx (see KOVARenderTableWalk_private.h).
	void RenderTable(KOVALuaState& state, int idx);

	uint32_t GetBufferWidth() const { return mBufferWidth; }
	uint32_t GetBufferHeight() const { return mBufferHeight; }
	void SetBufferSize(uint32_t width, uint32_t height) {
		mBufferWidth = width;
		mBufferHeight = height;
	}
	uint32_t GetGLFrameBuffer() const { return mGLFrameBufferID; }
	/// The GL name this buffer binds (the host gives the default buffer its own).
	void SetGLFrameBuffer(uint32_t name) { mGLFrameBufferID = name; }
	uint32_t GetFrameCount() const { return mFrameCount; }
	uint32_t GetLastDrawCount() const { return mLastDrawCount; }
	/// (x-min, x-max, height - y-max, height - y-min) of the ordered window rectangle.
	USMetaRect<float> WndRectToDevice(const USMetaRect<float>& rect) const;

	/// Arms a one-shot grab: the next render reads its pixels into image (null: none are
	/// read), then calls the grab callback. False, with nothing armed, when the image is
	/// loading in the background.
	bool GrabNextFrame(KOVAImage* image);
	bool IsGrabPending() const { return mGrabNextFrame; }
	/// Reads the bound buffer into image as an RGBA8888 picture, top row first; an image that
	/// is loading in the background is left alone (false).
	bool GrabImage(KOVAImage& image);

	/// Reads the whole buffer (it must be the one bound) as RGBA8 rows, the top row first.
	bool GrabPixels(USLeanArray<uint8_t>& pixels);
	/// Reads width x height RGBA8 pixels of the bound frame buffer, flipped so that the top
	/// row comes first (GL's first row is the bottom one).
	static bool ReadPixelsTopDown(uint32_t width, uint32_t height, USLeanArray<uint8_t>& pixels);
};
