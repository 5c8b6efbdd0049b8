// KOVAFrameBufferTexture.cpp: making the GL frame buffer, renderbuffers and colour texture of
// a frame-buffer texture, their deletion, its render and its Lua class.
#include <gfx/textures/KOVAFrameBufferTexture.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/device/KOVAGLBackend.h>
#include <gfx/resources/KOVAGfxDeleter.h>
#include <core/log/KOVAMessageCatalog.h>
#include <core/lua/KOVABinding.h>
#include <GLES2/gl2ext.h>

KOVAFrameBufferTexture::KOVAFrameBufferTexture() {
	RTTI_BEGIN(KOVAFrameBufferTexture)
		RTTI_EXTEND(KOVAFrameBuffer)
		RTTI_EXTEND(KOVATextureBase)
	RTTI_END
}

KOVAFrameBufferTexture::~KOVAFrameBufferTexture() { KOVATextureBase::Destroy(); }

void KOVAFrameBufferTexture::ForgetDeviceBinding() {
	if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) device->OnFrameBufferDestroyed(*this);
}

void KOVAFrameBufferTexture::Init(uint32_t width, uint32_t height, uint32_t colorFormat, uint32_t depthFormat,
                                  uint32_t stencilFormat) {
	KOVATextureBase::Destroy();
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (!device || !device->IsFramebufferSupported()) {
		LogByMessageID(nullptr, KOVATexture_NoFramebuffer);
		return;
	}
	mWidth = width;
	mHeight = height;
	mColorFormat = colorFormat;
	mDepthFormat = depthFormat;
	mStencilFormat = stencilFormat;
	Reload();
}

void KOVAFrameBufferTexture::AbandonCreation() {
	DeleteGpuObject();
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (device) device->RestoreFrameBufferBinding();
}

void KOVAFrameBufferTexture::CreateGpuObject() {
	if (!mWidth || !mHeight) return;
	if (!mColorFormat && !mDepthFormat && !mStencilFormat) return;
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (!device || !device->HasContext()) return;
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	device->Flush();
	device->ClearErrors();
	SetBufferSize(mWidth, mHeight);

	GLuint frameBuffer = 0;
	gl.GenFramebuffers(1, &frameBuffer);
	if (!frameBuffer) return;
	mGLFrameBufferID = frameBuffer;
	ForgetDeviceBinding();

	// Separate depth and stencil renderbuffers are refused by many drivers: where the packed
	// format exists, one renderbuffer serves both.
	bool packed = mDepthFormat && mStencilFormat && HasGLExtension("GL_OES_packed_depth_stencil");
	auto makeBuffer = [&](uint32_t format, uint32_t& name) {
		GLuint buffer = 0;
		gl.GenRenderbuffers(1, &buffer);
		name = buffer;
		if (!buffer) return false;
		gl.BindRenderbuffer(GL_RENDERBUFFER, buffer);
		gl.RenderbufferStorage(GL_RENDERBUFFER, format, (GLsizei)mWidth, (GLsizei)mHeight);
		return device->LogErrors() == 0;
	};
	if (mColorFormat && !makeBuffer(mColorFormat, mGLColorBufferID)) return AbandonCreation();
	if (packed) {
		if (!makeBuffer(GL_DEPTH24_STENCIL8_OES, mGLDepthBufferID)) return AbandonCreation();
	} else {
		if (mDepthFormat && !makeBuffer(mDepthFormat, mGLDepthBufferID)) return AbandonCreation();
		if (mStencilFormat && !makeBuffer(mStencilFormat, mGLStencilBufferID)) return AbandonCreation();
	}

	gl.BindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
	if (mGLColorBufferID) gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mGLColorBufferID);
	if (mGLDepthBufferID) gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mGLDepthBufferID);
	if (packed) {
		gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mGLDepthBufferID);
	} else if (mGLStencilBufferID) {
		gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mGLStencilBufferID);
	}

	// The colour texture takes the colour attachment over from the renderbuffer.
	GLuint texture = 0;
	gl.GenTextures(1, &texture);
	if (!texture) return AbandonCreation();
	gl.BindTexture(GL_TEXTURE_2D, texture);
	gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei)mWidth, (GLsizei)mHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
	mGLTexID = texture;
	mGLInternalFormat = GL_RGBA;
	mGLPixelType = GL_UNSIGNED_BYTE;
	mTextureSize = 0;
	mIsDirty = true;
	bool failed = device->LogErrors() > 0;

	// Checked with every attachment in place.
	if (failed || gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return AbandonCreation();
	// The texture unit now shows this texture, not what the device recorded there.
	device->SetActiveTextureUnits(0);
	device->RestoreFrameBufferBinding();
}

void KOVAFrameBufferTexture::DeleteGpuObject() {
	if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) {
		if (mGLFrameBufferID) device->PushDeleter(KOVAGfxDeleter::DELETE_FRAMEBUFFER, mGLFrameBufferID);
		if (mGLColorBufferID) device->PushDeleter(KOVAGfxDeleter::DELETE_RENDERBUFFER, mGLColorBufferID);
		if (mGLDepthBufferID) device->PushDeleter(KOVAGfxDeleter::DELETE_RENDERBUFFER, mGLDepthBufferID);
		if (mGLStencilBufferID) device->PushDeleter(KOVAGfxDeleter::DELETE_RENDERBUFFER, mGLStencilBufferID);
	}
	ForgetDeviceBinding();
	mGLFrameBufferID = mGLColorBufferID = mGLDepthBufferID = mGLStencilBufferID = 0;
	KOVATextureBase::DeleteGpuObject();
}

void KOVAFrameBufferTexture::ForgetGpuObject() {
	ForgetDeviceBinding();
	mGLFrameBufferID = mGLColorBufferID = mGLDepthBufferID = mGLStencilBufferID = 0;
	KOVATextureBase::ForgetGpuObject();
}

uint32_t KOVAFrameBufferTexture::Render() {
	if (!Affirm()) return 0;
	return KOVAFrameBuffer::Render();
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAFrameBufferTexture : KOVAFrameBuffer, KOVATextureBase
/// Area: Graphics
/// A frame buffer that renders into a texture: its render table is drawn into the texture each frame, and the texture can be shown by any deck, for render-to-texture effects.
/// Its first row is the bottom of what it drew, where an image's first row is its top, so a
/// quad shows it upside down unless the quad's uv rectangle is (0, 0, 1, 1) (docs/shaders.md).
/// Made by: KOVAFrameBufferTexture.new()
/// Example:
///     local target = KOVAFrameBufferTexture.new()
///     target:init(256, 256)
///     target:setRenderTable({ offscreenLayer })
///     KOVARenderMgr.setBufferTable({ target }) -- then the screen's, as every frame
///     local quad = KOVAGfxQuad2D.new()
///     quad:setTexture(target)
///     quad:setRect(-128, -128, 128, 128)
///     quad:setUVRect(0, 0, 1, 1) -- the right way up
void KOVAFrameBufferTexture::FillClassTable(KOVALuaState& state) {
	KOVAFrameBuffer::FillClassTable(state);
	KOVATextureBase::FillClassTable(state);
}

void KOVAFrameBufferTexture::FillMethodTable(KOVALuaState& state) {
	KOVAFrameBuffer::FillMethodTable(state);
	KOVATextureBase::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"init", _init},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: frameBufferTexture:init(width: integer, height: integer, [colorFormat: integer = KOVAFrameBufferTexture.GL_RGBA8], [depthFormat: integer = 0], [stencilFormat: integer = 0]) -> nil
/// Sizes the frame buffer in pixels and chooses its buffers' formats (0: no such buffer); made on first use. Without frame-buffer support it logs the no-frame-buffer message and stays empty.
/// Param: width: the width in pixels
/// Param: height: the height in pixels
/// Param: colorFormat: the colour buffer's format, GL_RGBA8, GL_RGBA4 or GL_RGB5_A1 (KOVATextureBase constants); absent means GL_RGBA8
/// Param: depthFormat: the depth buffer's format, GL_DEPTH_COMPONENT16; absent or 0 means no depth buffer
/// Param: stencilFormat: the stencil buffer's format, GL_STENCIL_INDEX8; absent or 0 means no stencil buffer
int KOVAFrameBufferTexture::_init(lua_State* L) {
	KOVA_LUA_SETUP(KOVAFrameBufferTexture, "UNN")
	self->Init(state.GetUInt(2, 0), state.GetUInt(3, 0), state.GetUInt(4, GL_RGBA8_OES), state.GetUInt(5, 0),
	           state.GetUInt(6, 0));
	return 0;
}
