// KOVAFrameBuffer.cpp: one frame buffer's render, its render table, reading its pixels,
// window-to-GL rectangles, and its Lua methods.
#include <gfx/render/KOVAFrameBuffer.h>
#include <gfx/render/KOVARenderable.h>
#include <gfx/render/KOVARenderTableWalk_private.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/device/KOVAGLBackend.h>
#include <gfx/images/KOVAImage.h>
#include <core/log/KOVALogMgr.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/lua/KOVALuaStateGuard.h>
#include <cstring>

KOVAFrameBuffer::KOVAFrameBuffer() {
	RTTI_BEGIN(KOVAFrameBuffer)
		RTTI_EXTEND(KOVAClearableView)
	RTTI_END
}

KOVAFrameBuffer::~KOVAFrameBuffer() {
	if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) device->OnFrameBufferDestroyed(*this);
	KOVAImage* image = mGrabImage;
	mGrabImage = nullptr;
	ReleaseHeldObject(image);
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

//----------------------------------------------------------------//
// Rendering

uint32_t KOVAFrameBuffer::Render() {
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (!device) return 0;
	AddRef();  // a script may drop the last reference while the buffer renders
	uint32_t drawCount = device->GetDrawCount();

	device->SetFrameBuffer(this);
	device->DisableScissor();
	ClearSurface();

	if (!mRenderTable.IsEmpty()) {
		KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
		if (runtime && runtime->IsOpen()) {
			KOVALuaStateGuard state = runtime->AcquireState();
			if (mRenderTable.Push(state)) RenderTable(state, -1);
		}
	}

	device->Flush();
	device->ProcessDeleters();
	if (mGrabNextFrame) ServeGrab();

	++mFrameCount;
	mLastDrawCount = device->GetDrawCount() - drawCount;
	uint32_t result = mLastDrawCount;
	DropRef();
	return result;
}

void KOVAFrameBuffer::RenderTable(KOVALuaState& state, int idx) {
	KOVARenderTableWalk::Walk<KOVARenderable>(state, idx, [](KOVARenderable& renderable) {
		renderable.AddRef();  // retained while it draws
		renderable.Render();
		renderable.DropRef();
	});
}

//----------------------------------------------------------------//
// Pixels

bool KOVAFrameBuffer::ReadPixelsTopDown(uint32_t width, uint32_t height, USLeanArray<uint8_t>& pixels) {
	uint64_t bytes = (uint64_t)width * height * 4;
	if (bytes == 0 || bytes > 0x7fffffffull) return false;
	pixels.Init((uint32_t)bytes);
	if (!pixels.Data()) return false;
	KOVAGLBackend::Get().ReadPixels(0, 0, (GLsizei)width, (GLsizei)height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.Data());

	// GL's rows start at the bottom; pictures start at the top.
	uint32_t rowBytes = width * 4;
	USLeanArray<uint8_t> row;
	row.Init(rowBytes);
	if (!row.Data()) return false;
	uint8_t* data = pixels.Data();
	for (uint32_t r = 0; r < height / 2; ++r) {
		uint8_t* top = data + (size_t)r * rowBytes;
		uint8_t* bottom = data + (size_t)(height - 1 - r) * rowBytes;
		memcpy(row.Data(), top, rowBytes);
		memcpy(top, bottom, rowBytes);
		memcpy(bottom, row.Data(), rowBytes);
	}
	return true;
}

bool KOVAFrameBuffer::GrabNextFrame(KOVAImage* image) {
	if (KOVAImage::RefuseWhileLoading(image)) return false;
	if (image != mGrabImage) {
		KOVAImage* old = mGrabImage;
		RetainHeldObject(image);
		mGrabImage = image;
		ReleaseHeldObject(old);
	}
	mGrabNextFrame = true;
	return true;
}

bool KOVAFrameBuffer::GrabImage(KOVAImage& image) {
	// The loader thread writes into a loading image: it is not ours to fill.
	if (KOVAImage::RefuseWhileLoading(&image)) return false;
	USLeanArray<uint8_t> pixels;
	if (!GrabPixels(pixels)) return false;
	image.CopyFromBits(pixels.Data(), mBufferWidth, mBufferHeight, USPixelFormat::COLOR_RGBA_8888);
	image.OnPixelsReplaced();
	return true;
}

void KOVAFrameBuffer::ServeGrab() {
	// Disarmed and let go before the callback runs: it may arm the next grab.
	mGrabNextFrame = false;
	KOVAImage* image = mGrabImage;
	mGrabImage = nullptr;
	if (image) {
		GrabImage(*image);
		ReleaseHeldObject(image);
	}
	if (mGrabCallback.IsEmpty()) return;
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return;
	KOVALuaStateGuard state = runtime->AcquireState();
	if (PushLocalValue(state, mGrabCallback) && lua_isfunction(state, -1)) state.ProtectedCall(0, 0);
}

bool KOVAFrameBuffer::GrabPixels(USLeanArray<uint8_t>& pixels) {
	return ReadPixelsTopDown(mBufferWidth, mBufferHeight, pixels);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAFrameBuffer : KOVAClearableView
/// Area: Graphics
/// A surface drawn each frame: it clears, then renders its render table (layers and other renderables, nested tables drawn in order). The screen's own is KOVAGfxDevice.getFrameBuffer(); others render into textures.
/// Made by: KOVAGfxDevice.getFrameBuffer() for the screen; KOVAFrameBufferTexture.new() for an off-screen one
/// Example:
///     KOVAGfxDevice.getFrameBuffer():setRenderTable({ backgroundLayer, gameLayer, hudLayer })
void KOVAFrameBuffer::FillClassTable(KOVALuaState& state) { PublishClassMembers(state); }

void KOVAFrameBuffer::FillMethodTable(KOVALuaState& state) {
	PublishMethods(state);
	luaL_Reg regTable[] = {
		{"getPerformanceDrawCount", _getPerformanceDrawCount},
		{"getRenderTable", _getRenderTable},
		{"grabNextFrame", _grabNextFrame},
		{"setRenderTable", _setRenderTable},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: frameBuffer:getPerformanceDrawCount() -> count: integer
/// Returns the number of draw calls the vertex batch made in its last render. A mesh draws
/// its buffers at once, not through the batch, and is not counted.
/// Return: count: the batch's draw calls of the buffer's last render (meshes not counted)
int KOVAFrameBuffer::_getPerformanceDrawCount(lua_State* L) {
	KOVA_LUA_SETUP(KOVAFrameBuffer, "U")
	state.PushUInt(self->mLastDrawCount);
	return 1;
}

/// Lua: frameBuffer:grabNextFrame([image: KOVAImage], [callback: fun()]) -> nil
/// At its next render, reads its pixels into image (RGBA, top row first, the image resized to the buffer), then calls callback with no arguments; without an image only the callback runs. An image still loading in the background is refused.
/// Param: image: the image the pixels are read into; nil or absent reads none
/// Param: callback: the function called with no arguments after the grab; absent or not a function drops the one set before
int KOVAFrameBuffer::_grabNextFrame(lua_State* L) {
	KOVA_LUA_SETUP(KOVAFrameBuffer, "U")
	KOVAImage* image = state.GetLuaObject<KOVAImage>(2, true);
	if (!self->GrabNextFrame(image)) return 0;
	if (lua_isfunction(L, 3)) {
		self->SetLocalValue(state, 3, self->mGrabCallback);
	} else {
		self->EraseLocal(self->mGrabCallback);
	}
	return 0;
}

/// Lua: frameBuffer:getRenderTable() -> renderTable: table?
/// Returns the render table set, or nil when none.
/// Return: renderTable: the render table set; nil when none is set
int KOVAFrameBuffer::_getRenderTable(lua_State* L) {
	KOVA_LUA_SETUP(KOVAFrameBuffer, "U")
	self->mRenderTable.Push(state);
	return 1;
}

/// Lua: frameBuffer:setRenderTable([renderTable: table]) -> nil
/// Sets the list of what is drawn, in order: layers and other renderables, or nested lists of them; nil draws nothing. The table is read at each render, so changes to it show.
/// Param: renderTable: the layers and other renderables to draw, in order, nested lists allowed; nil or absent draws nothing
int KOVAFrameBuffer::_setRenderTable(lua_State* L) {
	KOVA_LUA_SETUP(KOVAFrameBuffer, "U")
	self->mRenderTable.AssignStrong(state, 2);
	return 0;
}
