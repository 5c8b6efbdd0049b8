// KOVATextureBase.h: what every texture kind shares as a GPU resource: the GL texture name,
// size, filters, wrap, upload format, reported memory and debug name. Binding goes through
// the graphics device's texture units; kinds that load pixels derive from it.
#pragma once
#include <gfx/resources/KOVAGfxResource.h>
#include <core/strings/STLString.h>
#include <GLES2/gl2.h>
#include <cstdint>

class KOVATextureBase : public KOVAGfxResource {
protected:
	STLString mDebugName;
	GLuint mGLTexID = 0;
	uint32_t mWidth = 0;
	uint32_t mHeight = 0;
	uint32_t mGLMinFilter = GL_LINEAR;
	uint32_t mGLMagFilter = GL_NEAREST;
	uint32_t mGLWrapMode = GL_CLAMP_TO_EDGE;
	uint32_t mGLInternalFormat = 0;
	uint32_t mGLPixelType = 0;
	uint32_t mTextureSize = 0;  ///< bytes reported to the device's texture memory
	bool mIsDirty = false;      ///< the four parameters go to GL at the next bind

	/// Takes a GL name made by a texture kind, with its memory size (reported to the device).
	void SetGLTexture(GLuint name, uint32_t width, uint32_t height, uint32_t bytes);
	/// Reports the freed memory and forgets the name.
	void ReleaseGLTexture(bool queueDelete);

	bool CanReload() override { return false; }
	/// glBindTexture, then the parameters when they changed.
	void UseOnDevice() override;
	/// Width and height become 0.
	void DropData() override;
	/// Queues the name for deletion (kind texture) and forgets it.
	void DeleteGpuObject() override;
	/// Forgets the name without queueing it: after a context loss the number may already
	/// name another texture of the new context.
	void ForgetGpuObject() override;
	bool HasGpuObject() override { return mGLTexID != 0; }

public:
	KOVATextureBase();
	/// Destroys the GL object (queued for deletion) and the data.
	~KOVATextureBase() override;

	/// Binds this texture on unit 0 through the device.
	bool ApplyToDevice() override;

	GLuint GetGLTexID() const { return mGLTexID; }
	uint32_t GetWidth() const { return mWidth; }
	uint32_t GetHeight() const { return mHeight; }
	const STLString& GetDebugName() const { return mDebugName; }
	void SetDebugName(const char* name) { mDebugName = name ? name : ""; }
	/// Filters applied at the next bind.
	void SetFilter(uint32_t minFilter, uint32_t magFilter);
	void SetFilterBoth(uint32_t filter) { SetFilter(filter, filter); }
	void SetWrap(uint32_t wrap);
};
