// KOVATextureBase.cpp: binding, parameters and the memory report of every texture kind.
#include <gfx/resources/KOVATextureBase.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/device/KOVAGLBackend.h>
#include <gfx/resources/KOVAGfxDeleter.h>

// Keeps a GL texture name with its size, parameters and reported memory, from the moment a derived
// kind hands it over until release. ReleaseGLTexture reports back the byte count that SetGLTexture
// stored. The filter and wrap setters make no GL call; they raise mIsDirty, and UseOnDevice sends
// the values once the texture is bound.
KOVATextureBase::KOVATextureBase() {
	RTTI_BEGIN(KOVATextureBase)
		RTTI_EXTEND(KOVAGfxResource)
	RTTI_END
}

KOVATextureBase::~KOVATextureBase() { Destroy(); }

bool KOVATextureBase::ApplyToDevice() {
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	return device && device->SetTexture(this);
}

void KOVATextureBase::SetFilter(uint32_t minFilter, uint32_t magFilter) {
	mGLMinFilter = minFilter;
	mGLMagFilter = magFilter;
	mIsDirty = true;
}

void KOVATextureBase::SetWrap(uint32_t wrap) {
	mGLWrapMode = wrap;
	mIsDirty = true;
}

void KOVATextureBase::SetGLTexture(GLuint name, uint32_t width, uint32_t height, uint32_t bytes) {
	mGLTexID = name;
	mWidth = width;
	mHeight = height;
	mTextureSize = bytes;
	// A new GL name starts with GL's default parameters, so the stored ones must be sent even if
	// no setter ran.
	mIsDirty = true;
	if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) device->ReportTextureAlloc(mDebugName, bytes);
}

void KOVATextureBase::ReleaseGLTexture(bool queueDelete) {
	if (!mGLTexID) return;
	if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) {
		device->ReportTextureFree(mDebugName, mTextureSize);
		if (queueDelete) device->PushDeleter(KOVAGfxDeleter::DELETE_TEXTURE, mGLTexID);
	}
	// Cleared after the report and the queueing, which need both values; a second release then
	// returns early and reports nothing twice.
	mGLTexID = 0;
	mTextureSize = 0;
}

void KOVATextureBase::UseOnDevice() {
	if (!mGLTexID) return;
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	gl.BindTexture(GL_TEXTURE_2D, mGLTexID);
	if (mIsDirty) {
		// These calls change whichever texture is bound, so they must follow BindTexture.
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (GLint)mGLWrapMode);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (GLint)mGLWrapMode);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, (GLint)mGLMinFilter);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, (GLint)mGLMagFilter);
		mIsDirty = false;
	}
}

void KOVATextureBase::DropData() {
	mWidth = 0;
	mHeight = 0;
}

void KOVATextureBase::DeleteGpuObject() { ReleaseGLTexture(true); }

void KOVATextureBase::ForgetGpuObject() { ReleaseGLTexture(false); }
