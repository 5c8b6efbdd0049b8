// KOVATextureBase.h: what every texture kind shares as a GPU resource: the GL texture name,
// size, filters, wrap, upload format, reported memory and debug name, and the uploads of an
// image, of a PVR file and of an image region. Binding goes through the device's texture units.
#pragma once
#include <gfx/resources/KOVAGfxResource.h>
#include <core/strings/STLString.h>
#include <GLES2/gl2.h>
#include <cstdint>

class KOVAImage;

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
	bool mHasMipLevels = false; ///< the GL texture holds levels below 0
	/// Every texel of the GL texture has alpha 1 as GL samples it (an image upload without
	/// an alpha channel, or whose every alpha is full); false for anything else.
	bool mOpaque = false;

	/// Takes a GL name made by a texture kind, with its memory size (reported to the device).
	void SetGLTexture(GLuint name, uint32_t width, uint32_t height, uint32_t bytes);
	/// Reports the freed memory and forgets the name.
	void ReleaseGLTexture(bool queueDelete);

	bool CanReload() override { return false; }
	/// glBindTexture, then the parameters when they changed (building the mip levels when a
	/// mipmap filter arrived after the upload).
	void UseOnDevice() override;
	/// Width and height become 0.
	void DropData() override;
	/// Queues the name for deletion (kind texture) and forgets it.
	void DeleteGpuObject() override;
	/// Forgets the name without queueing it: after a context loss the number may already
	/// name another texture of the new context.
	void ForgetGpuObject() override;
	bool HasGpuObject() override { return mGLTexID != 0; }

	/// Uploads an image (indexed images as RGBA8888) into a new GL texture, with its mip
	/// levels when the min filter asks for them. A GL error destroys the texture.
	void CreateFromImage(const KOVAImage& image);
	/// Uploads a PVR file (header and payload) into a new GL texture. Unknown pixel types,
	/// PVRTC without the context's extension and GL errors destroy the texture.
	void CreateFromPVR(const void* data, size_t size);
	/// Sends the rectangle of the image again into the texture; a texture of another size
	/// (or none) is made anew from the whole image.
	void UpdateRegion(const KOVAImage& image, int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax);

	static int _getSize(lua_State* L);
	static int _release(lua_State* L);
	static int _setFilter(lua_State* L);
	static int _setWrap(lua_State* L);

public:
	KOVATextureBase();
	/// Destroys the GL object (queued for deletion) and the data.
	~KOVATextureBase() override;

	/// The filter and renderbuffer-format constants.
	void FillClassTable(KOVALuaState& state) override;
	/// The resource methods, then getSize, release, setFilter and setWrap.
	void FillMethodTable(KOVALuaState& state) override;
	void LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) override {}
	void SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) override {}

	/// Binds this texture on unit 0 through the device.
	bool ApplyToDevice() override;

	GLuint GetGLTexID() const { return mGLTexID; }
	uint32_t GetWidth() const { return mWidth; }
	uint32_t GetHeight() const { return mHeight; }
	uint32_t GetMinFilter() const { return mGLMinFilter; }
	uint32_t GetMagFilter() const { return mGLMagFilter; }
	uint32_t GetWrap() const { return mGLWrapMode; }
	bool IsOpaque() const { return mOpaque; }
	uint32_t GetMemorySize() const { return mTextureSize; }
	const STLString& GetDebugName() const { return mDebugName; }
	void SetDebugName(const char* name) { mDebugName = name ? name : ""; }
	/// Filters applied at the next bind. A mipmap value given as the mag filter becomes its
	/// plain counterpart (GL takes only GL_NEAREST and GL_LINEAR there).
	void SetFilter(uint32_t minFilter, uint32_t magFilter);
	void SetFilterBoth(uint32_t filter) { SetFilter(filter, filter); }
	void SetWrap(uint32_t wrap);
	static bool IsMipmapFilter(uint32_t filter) { return (filter & ~3u) == GL_NEAREST_MIPMAP_NEAREST; }
	/// Whether the current GL context names the extension.
	static bool HasGLExtension(const char* name);
};
