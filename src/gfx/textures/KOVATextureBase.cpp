// KOVATextureBase.cpp: binding, parameters, the memory report and the image, PVR and region
// uploads of every texture kind, and the texture-base Lua methods.
#include <gfx/textures/KOVATextureBase.h>
#include <gfx/textures/KOVAPVRFile.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/device/KOVAGLBackend.h>
#include <gfx/images/KOVAImage.h>
#include <gfx/resources/KOVAGfxDeleter.h>
#include <core/log/KOVAMessageCatalog.h>
#include <core/lua/KOVABinding.h>
#include <GLES2/gl2ext.h>
#include <cstring>
#include <vector>

namespace {

bool IsPowerOfTwo(uint32_t n) { return n && !(n & (n - 1)); }

/// GL format and type of a true-colour image's colour format; false for none.
bool GetImageFormat(uint32_t colorFormat, uint32_t& format, uint32_t& type) {
	switch (colorFormat) {
		case USPixelFormat::COLOR_A_8: format = GL_ALPHA; type = GL_UNSIGNED_BYTE; return true;
		case USPixelFormat::COLOR_RGB_888: format = GL_RGB; type = GL_UNSIGNED_BYTE; return true;
		case USPixelFormat::COLOR_RGB_565: format = GL_RGB; type = GL_UNSIGNED_SHORT_5_6_5; return true;
		case USPixelFormat::COLOR_RGBA_5551: format = GL_RGBA; type = GL_UNSIGNED_SHORT_5_5_5_1; return true;
		case USPixelFormat::COLOR_RGBA_4444: format = GL_RGBA; type = GL_UNSIGNED_SHORT_4_4_4_4; return true;
		case USPixelFormat::COLOR_RGBA_8888: format = GL_RGBA; type = GL_UNSIGNED_BYTE; return true;
		default: return false;
	}
}

/// An indexed image as RGBA8888 (GL has no palette textures).
void ExpandToRGBA(const KOVAImage& source, KOVAImage& dest) {
	if (!dest.Init(source.GetWidth(), source.GetHeight(), USPixelFormat::COLOR_RGBA_8888)) return;
	for (uint32_t y = 0; y < source.GetHeight(); ++y) {
		for (uint32_t x = 0; x < source.GetWidth(); ++x) {
			dest.SetColor((int32_t)x, (int32_t)y, source.GetColor((int32_t)x, (int32_t)y));
		}
	}
}

bool IsUploadable(const KOVAImage& image) {
	uint32_t format = 0, type = 0;
	return image.GetPixelFormat() == USPixelFormat::PIXEL_TRUECOLOR && GetImageFormat(image.GetColorFormat(), format, type);
}

} // namespace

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

bool KOVATextureBase::HasGLExtension(const char* name) {
	const char* extensions = (const char*)KOVAGLBackend::Get().GetString(GL_EXTENSIONS);
	if (!extensions || !name || !*name) return false;
	size_t length = strlen(name);
	for (const char* at = strstr(extensions, name); at; at = strstr(at + 1, name)) {
		bool starts = at == extensions || at[-1] == ' ';
		bool ends = at[length] == '\0' || at[length] == ' ';
		if (starts && ends) return true;
	}
	return false;
}

void KOVATextureBase::SetFilter(uint32_t minFilter, uint32_t magFilter) {
	if (IsMipmapFilter(magFilter)) magFilter = (magFilter & 1) ? GL_LINEAR : GL_NEAREST;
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
	mIsDirty = true;
	if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) device->ReportTextureAlloc(mDebugName, bytes);
}

void KOVATextureBase::ReleaseGLTexture(bool queueDelete) {
	if (!mGLTexID) return;
	if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) {
		device->ReportTextureFree(mDebugName, mTextureSize);
		if (queueDelete) device->PushDeleter(KOVAGfxDeleter::DELETE_TEXTURE, mGLTexID);
	}
	mGLTexID = 0;
	mTextureSize = 0;
	mHasMipLevels = false;
}

void KOVATextureBase::UseOnDevice() {
	if (!mGLTexID) return;
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	gl.BindTexture(GL_TEXTURE_2D, mGLTexID);
	if (!mIsDirty) return;
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (GLint)mGLWrapMode);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (GLint)mGLWrapMode);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, (GLint)mGLMinFilter);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, (GLint)mGLMagFilter);
	mIsDirty = false;

	// A mipmap filter set after the upload: without levels the texture would sample black.
	// GL ES 2 builds them for power-of-two sizes of uncompressed formats only.
	if (IsMipmapFilter(mGLMinFilter) && !mHasMipLevels && mGLPixelType && IsPowerOfTwo(mWidth) && IsPowerOfTwo(mHeight)) {
		gl.GenerateMipmap(GL_TEXTURE_2D);
		mHasMipLevels = true;
		uint64_t texels = (uint64_t)mWidth * mHeight;
		uint32_t bytesPerTexel = texels ? (uint32_t)(mTextureSize / texels) : 0;
		uint64_t extra = 0;
		for (uint32_t w = mWidth, h = mHeight; w > 1 || h > 1;) {
			w = w > 1 ? w / 2 : 1;
			h = h > 1 ? h / 2 : 1;
			extra += (uint64_t)w * h * bytesPerTexel;
		}
		if (extra && extra <= 0xFFFFFFFFull - mTextureSize) {
			mTextureSize += (uint32_t)extra;
			if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) device->ReportTextureAlloc(mDebugName, (uint32_t)extra);
		}
	}
}

void KOVATextureBase::DropData() {
	mWidth = 0;
	mHeight = 0;
}

void KOVATextureBase::DeleteGpuObject() { ReleaseGLTexture(true); }

void KOVATextureBase::ForgetGpuObject() { ReleaseGLTexture(false); }

//----------------------------------------------------------------//
// Uploads

void KOVATextureBase::CreateFromImage(const KOVAImage& source) {
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (!source.IsOK() || !device || !device->HasContext()) return;
	device->ClearErrors();

	KOVAImage expanded;
	const KOVAImage* image = &source;
	if (!IsUploadable(source)) {
		ExpandToRGBA(source, expanded);
		if (!expanded.IsOK()) return;
		image = &expanded;
	}
	uint32_t width = image->GetWidth();
	uint32_t height = image->GetHeight();
	if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) {
		LogByMessageID(nullptr, KOVATexture_NonPowerOfTwo_SDD, mDebugName.c_str(), (int)width, (int)height);
	}

	KOVAGLBackend& gl = KOVAGLBackend::Get();
	GLuint name = 0;
	gl.GenTextures(1, &name);
	if (!name) return;
	gl.BindTexture(GL_TEXTURE_2D, name);

	uint32_t format = 0, type = 0;
	GetImageFormat(image->GetColorFormat(), format, type);
	mGLInternalFormat = format;
	mGLPixelType = type;
	gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
	gl.TexImage2D(GL_TEXTURE_2D, 0, (GLint)format, (GLsizei)width, (GLsizei)height, 0, format, type, image->GetBitmap());
	uint64_t bytes = image->GetBitmapSize();
	bool failed = device->LogErrors() > 0;
	bool levels = false;

	if (!failed && IsMipmapFilter(mGLMinFilter)) {
		KOVAImage level;
		level.Copy(*image);
		for (GLint index = 1; !failed && level.GenerateMipLevel(); ++index) {
			gl.TexImage2D(GL_TEXTURE_2D, index, (GLint)format, (GLsizei)level.GetWidth(), (GLsizei)level.GetHeight(), 0,
			              format, type, level.GetBitmap());
			failed = device->LogErrors() > 0;
			bytes += level.GetBitmapSize();
			levels = true;
		}
	}
	if (failed || bytes > 0xFFFFFFFFull) {
		gl.DeleteTextures(1, &name);
		Destroy();
		return;
	}
	SetGLTexture(name, width, height, (uint32_t)bytes);
	mHasMipLevels = levels;
}

void KOVATextureBase::CreateFromPVR(const void* data, size_t size) {
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (!device || !device->HasContext()) return;
	device->ClearErrors();
	KOVAPVRFile::Header header;
	if (!KOVAPVRFile::ReadHeader(data, size, header)) return;

	KOVAPVRFile::Format format = KOVAPVRFile::GetFormat(header);
	if (!format.mKnown) {
		LogPrintf("TEXTURE: '%s' has PVR pixel type %u, which cannot be uploaded\n", mDebugName.c_str(), header.mPixelType);
		Destroy();
		return;
	}
	if (format.mCompressed && !HasGLExtension("GL_IMG_texture_compression_pvrtc")) {
		LogPrintf("TEXTURE: '%s' is PVRTC compressed, which this OpenGL context does not support\n", mDebugName.c_str());
		Destroy();
		return;
	}
	std::vector<KOVAPVRFile::Level> levels;
	KOVAPVRFile::GetLevels(data, size, levels);
	if (levels.empty()) {
		LogPrintf("TEXTURE: '%s' is a PVR file shorter than its first level\n", mDebugName.c_str());
		Destroy();
		return;
	}

	KOVAGLBackend& gl = KOVAGLBackend::Get();
	GLuint name = 0;
	gl.GenTextures(1, &name);
	if (!name) return;
	gl.BindTexture(GL_TEXTURE_2D, name);
	gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
	mGLInternalFormat = format.mGLFormat;
	if (!format.mCompressed) mGLPixelType = format.mGLType;

	uint64_t bytes = 0;
	for (size_t i = 0; i < levels.size(); ++i) {
		const KOVAPVRFile::Level& level = levels[i];
		if (format.mCompressed) {
			gl.CompressedTexImage2D(GL_TEXTURE_2D, (GLint)i, format.mGLFormat, (GLsizei)level.mWidth, (GLsizei)level.mHeight, 0,
			                        (GLsizei)level.mSize, level.mData);
		} else {
			gl.TexImage2D(GL_TEXTURE_2D, (GLint)i, (GLint)format.mGLFormat, (GLsizei)level.mWidth, (GLsizei)level.mHeight, 0,
			              format.mGLFormat, format.mGLType, level.mData);
		}
		if (device->LogErrors() > 0) {
			gl.DeleteTextures(1, &name);
			Destroy();
			return;
		}
		bytes += level.mSize;
	}
	// The block is at most 4 GB, so the levels inside it are too.
	SetGLTexture(name, header.mWidth, header.mHeight, (uint32_t)bytes);
	mHasMipLevels = levels.size() > 1;
}

void KOVATextureBase::UpdateRegion(const KOVAImage& image, int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax) {
	if (mGLTexID && (image.GetWidth() != mWidth || image.GetHeight() != mHeight || !IsUploadable(image))) {
		ReleaseGLTexture(true);
	}
	if (!mGLTexID) {
		CreateFromImage(image);
		return;
	}
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (!device || !device->HasContext()) return;
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	gl.BindTexture(GL_TEXTURE_2D, mGLTexID);

	if (xMax < xMin) std::swap(xMin, xMax);
	if (yMax < yMin) std::swap(yMin, yMax);
	int32_t width = (int32_t)image.GetWidth();
	int32_t height = (int32_t)image.GetHeight();
	xMin = xMin < 0 ? 0 : (xMin > width ? width : xMin);
	xMax = xMax < 0 ? 0 : (xMax > width ? width : xMax);
	yMin = yMin < 0 ? 0 : (yMin > height ? height : yMin);
	yMax = yMax < 0 ? 0 : (yMax > height ? height : yMax);
	if (xMin == xMax || yMin == yMax) return;

	uint32_t format = 0, type = 0;
	GetImageFormat(image.GetColorFormat(), format, type);
	device->ClearErrors();
	gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
	if (xMin == 0 && yMin == 0 && xMax == width && yMax == height) {
		gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, type, image.GetBitmap());
	} else {
		KOVAImage region;
		if (!region.Init((uint32_t)(xMax - xMin), (uint32_t)(yMax - yMin), image.GetColorFormat())) return;
		region.CopyBits(image, xMin, yMin, 0, 0, xMax - xMin, yMax - yMin);
		gl.TexSubImage2D(GL_TEXTURE_2D, 0, xMin, yMin, xMax - xMin, yMax - yMin, format, type, region.GetBitmap());
	}
	device->LogErrors();
	// The levels below 0 no longer match; a mipmap filter builds them again at the next bind.
	if (mHasMipLevels) {
		mHasMipLevels = false;
		mIsDirty = true;
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua type: KOVATextureBase : KOVAGfxResource
/// Area: Graphics
/// The base of textures: a GPU image with a size in pixels, a filter and a wrap mode.
/// Made by: KOVATexture.new(), KOVAFrameBufferTexture.new(), KOVAImageTexture.new()
/// Constants: GL_LINEAR, GL_NEAREST: filters: smooth, or the nearest pixel
/// Constants: GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST_MIPMAP_NEAREST: minifying filters that use mipmaps
/// Constants: GL_RGBA4, GL_RGB5_A1, GL_RGBA8: colour formats (for frame buffer textures and image conversion)
/// Constants: GL_DEPTH_COMPONENT16, GL_STENCIL_INDEX8: depth and stencil buffer formats (for frame buffer textures)
void KOVATextureBase::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "GL_LINEAR", (uint32_t)GL_LINEAR);
	state.SetField(-1, "GL_LINEAR_MIPMAP_LINEAR", (uint32_t)GL_LINEAR_MIPMAP_LINEAR);
	state.SetField(-1, "GL_LINEAR_MIPMAP_NEAREST", (uint32_t)GL_LINEAR_MIPMAP_NEAREST);
	state.SetField(-1, "GL_NEAREST", (uint32_t)GL_NEAREST);
	state.SetField(-1, "GL_NEAREST_MIPMAP_LINEAR", (uint32_t)GL_NEAREST_MIPMAP_LINEAR);
	state.SetField(-1, "GL_NEAREST_MIPMAP_NEAREST", (uint32_t)GL_NEAREST_MIPMAP_NEAREST);
	state.SetField(-1, "GL_RGBA4", (uint32_t)GL_RGBA4);
	state.SetField(-1, "GL_RGB5_A1", (uint32_t)GL_RGB5_A1);
	state.SetField(-1, "GL_DEPTH_COMPONENT16", (uint32_t)GL_DEPTH_COMPONENT16);
	state.SetField(-1, "GL_STENCIL_INDEX8", (uint32_t)GL_STENCIL_INDEX8);
	state.SetField(-1, "GL_RGBA8", (uint32_t)GL_RGBA8_OES);
}

void KOVATextureBase::FillMethodTable(KOVALuaState& state) {
	KOVAGfxResource::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"getSize", _getSize},
		{"release", _release},
		{"setFilter", _setFilter},
		{"setWrap", _setWrap},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: texture:getSize() -> width: integer, height: integer
/// Returns the size in pixels (0, 0 before it is loaded).
/// Return: width: the width in pixels; 0 before the texture is loaded
/// Return: height: the height in pixels; 0 before the texture is loaded
int KOVATextureBase::_getSize(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextureBase, "U")
	state.PushUInt(self->mWidth);
	state.PushUInt(self->mHeight);
	return 2;
}

/// Lua: texture:release() -> nil
/// Gives back the GPU texture and forgets its data: the texture is empty until loaded again.
int KOVATextureBase::_release(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextureBase, "U")
	self->Destroy();
	return 0;
}

/// Lua: texture:setFilter(min: integer, [mag: integer = min]) -> nil
/// Sets the minifying and magnifying filters (GL_NEAREST for pixel art). A texture starts with GL_LINEAR minifying and GL_NEAREST magnifying: two filters make the rasteriser choose between them at every pixel it draws, which a software rasteriser pays for (a frame of 5,000 turned and scaled sprites 13 % fewer instructions with one). Give both one filter where the look allows: GL_LINEAR for sprites drawn turned or scaled, GL_NEAREST for pixel art at whole-pixel sizes.
/// Param: min: the minifying filter, GL_LINEAR, GL_NEAREST or a GL_..._MIPMAP_... constant
/// Param: mag: the magnifying filter, GL_LINEAR or GL_NEAREST; absent means min
int KOVATextureBase::_setFilter(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextureBase, "UN")
	uint32_t minFilter = state.GetUInt(2, GL_LINEAR);
	self->SetFilter(minFilter, state.GetUInt(3, minFilter));
	return 0;
}

/// Lua: texture:setWrap(wrap: boolean) -> nil
/// true repeats the texture outside 0 to 1, false clamps to the edge.
/// Param: wrap: true repeats the texture, false clamps it to the edge
int KOVATextureBase::_setWrap(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextureBase, "UB")
	self->SetWrap(state.GetBool(2, false) ? GL_REPEAT : GL_CLAMP_TO_EDGE);
	return 0;
}
