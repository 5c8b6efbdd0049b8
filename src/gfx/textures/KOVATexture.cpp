// KOVATexture.cpp: loading a texture from files, images, data buffers and streams, the upload
// of what was loaded, the texture argument reader, serialisation and the Lua class.
#include <gfx/textures/KOVATexture.h>
#include <gfx/textures/KOVAMultiTexture.h>
#include <gfx/textures/KOVAPVRFile.h>
#include <gfx/textures/KOVATextureList.h>
#include <core/data/KOVADataBuffer.h>
#include <core/files/USFileUtil.h>
#include <core/files/heap.h>
#include <core/log/KOVAMessageCatalog.h>
#include <core/lua/KOVABinding.h>
#include <core/streams/KOVAStream.h>
#include <core/streams/USBlockStream.h>
#include <core/streams/USFileHandleStream.h>

KOVATexture::KOVATexture() {
	RTTI_BEGIN(KOVATexture)
		RTTI_EXTEND(KOVATextureBase)
	RTTI_END
}

KOVATexture::~KOVATexture() {
	Destroy();
	FreePVRData();
}

void KOVATexture::FreePVRData() {
	heap_free(mPVRData);
	mPVRData = nullptr;
	mPVRDataSize = 0;
}

bool KOVATexture::CanReload() { return !mPath.empty() || mImage.IsOK() || mPVRData; }

void KOVATexture::DropData() {
	KOVATextureBase::DropData();
	mPath.clear();
	mDebugName.clear();
	mImage.Clear();
	FreePVRData();
}

void KOVATexture::UpdateSizeFromData() {
	if (mImage.IsOK()) {
		mWidth = mImage.GetWidth();
		mHeight = mImage.GetHeight();
		return;
	}
	KOVAPVRFile::Header header;
	if (KOVAPVRFile::ReadHeader(mPVRData, mPVRDataSize, header)) {
		mWidth = header.mWidth;
		mHeight = header.mHeight;
	}
}

KOVATexture::Decoded::~Decoded() { heap_free(mPVRData); }

bool KOVATexture::Decode(USStreamBase& stream, uint32_t transform, Decoded& decoded) {
	uint32_t start = stream.GetCursor();
	if (decoded.mImage.Load(stream, transform)) return true;
	// The decoders read ahead: the PVR header is looked for where the stream started.
	stream.SetCursor(start);
	if (KOVAPVRFile::PeekHeader(stream)) decoded.mPVRData = KOVAPVRFile::ReadFromStream(stream, &decoded.mPVRDataSize);
	return decoded.IsOK();
}

bool KOVATexture::DecodeFile(const char* path, uint32_t transform, Decoded& decoded) {
	if (decoded.mImage.LoadFromFile(path, transform)) return true;
	USFileHandleStream file;
	if (file.OpenRead(path)) decoded.mPVRData = KOVAPVRFile::ReadFromStream(file, &decoded.mPVRDataSize);
	return decoded.IsOK();
}

void KOVATexture::TakeDecoded(Decoded& decoded) {
	decoded.mImage.MoveTo(mImage);
	FreePVRData();
	mPVRData = decoded.mPVRData;
	mPVRDataSize = decoded.mPVRDataSize;
	decoded.mPVRData = nullptr;
	decoded.mPVRDataSize = 0;
}

void KOVATexture::ReportNotAnImage(const char* name) {
	LogPrintf("TEXTURE: '%s' holds no image this engine reads (PNG, JPEG, WebP or PVR); nothing was loaded\n", name);
}

void KOVATexture::LoadData() {
	// A file texture reads its file again after its data was dropped (an upload, a context
	// renewal, a soft release); data an Init* has just read is used as it is.
	if (!mPath.empty() && !mImage.IsOK() && !mPVRData) {
		Decoded decoded;
		if (DecodeFile(mPath.c_str(), mTransform, decoded)) TakeDecoded(decoded);
	}
	UpdateSizeFromData();
}

void KOVATexture::CreateGpuObject() {
	if (mImage.IsOK()) {
		CreateFromImage(mImage);
	} else if (mPVRData) {
		CreateFromPVR(mPVRData, mPVRDataSize);
	}
	// A file texture reloads from its path after a context renewal; memory ones keep their data.
	if (!mPath.empty()) {
		mImage.Clear();
		FreePVRData();
	}
}

bool KOVATexture::InitFromFile(const char* path, uint32_t transform, const char* debugName) {
	if (!path) return false;
	Destroy();
	STLString absolute = USFileUtil::GetAbsoluteFilePath(path);
	if (!USFileUtil::CheckFileExists(path)) {
		LogByMessageID(nullptr, KOVA_FileNotFound_S, absolute.c_str());
		return false;
	}
	Decoded decoded;
	if (!DecodeFile(absolute.c_str(), transform, decoded)) {
		ReportNotAnImage(absolute.c_str());
		return false;
	}
	mPath = absolute;
	mDebugName = debugName ? debugName : absolute.c_str();
	mTransform = transform;
	TakeDecoded(decoded);
	Reload();
	return true;
}

bool KOVATexture::InitFromImage(const KOVAImage& image, const char* debugName) {
	if (&image == &mImage) return image.IsOK();
	Destroy();
	if (!image.IsOK()) {
		ReportNotAnImage(debugName ? debugName : "(texture from KOVAImage)");
		return false;
	}
	mImage.Copy(image);
	SetDebugName(debugName);
	Reload();
	return true;
}

bool KOVATexture::InitFromImageRegion(const KOVAImage& image, int32_t x, int32_t y, uint32_t width, uint32_t height,
                                      const char* debugName) {
	Decoded decoded;
	if (image.IsOK() && decoded.mImage.Init(width, height, image.GetColorFormat(), image.GetPixelFormat())) {
		decoded.mImage.CopyBits(image, x, y, 0, 0, (int32_t)width, (int32_t)height);
	}
	// Copied before Destroy: the source may be this texture's own image.
	Destroy();
	if (!decoded.IsOK()) {
		ReportNotAnImage(debugName ? debugName : "(texture from KOVAImage)");
		return false;
	}
	TakeDecoded(decoded);
	SetDebugName(debugName);
	Reload();
	return true;
}

bool KOVATexture::InitFromDataBuffer(KOVADataBuffer& buffer, uint32_t transform, const char* debugName) {
	void* bytes = nullptr;
	size_t size = 0;
	bool loaded = false;
	buffer.LockBytes(&bytes, &size);
	if (size <= 0xFFFFFFFFu) {
		USBlockStream stream;
		stream.SetBuffer(bytes, (uint32_t)size, (uint32_t)size);
		loaded = InitFromStream(stream, transform, debugName);
	} else {
		Destroy();
		ReportNotAnImage(debugName ? debugName : "(texture from KOVADataBuffer)");
	}
	buffer.UnlockBytes();
	return loaded;
}

bool KOVATexture::InitFromStream(USStreamBase& stream, uint32_t transform, const char* debugName) {
	uint32_t start = stream.GetCursor();
	Decoded decoded;
	bool decodedOK = Decode(stream, transform, decoded);
	Destroy();
	if (!decodedOK) {
		stream.SetCursor(start);
		ReportNotAnImage(debugName ? debugName : "(texture from KOVAStream)");
		return false;
	}
	TakeDecoded(decoded);
	SetDebugName(debugName);
	Reload();
	return true;
}

bool KOVATexture::InitFromLuaArgument(KOVALuaState& state, int idx) {
	uint32_t transform = state.GetUInt(idx + 1, DEFAULT_TRANSFORM);
	const char* debugName = state.GetString(idx + 2, nullptr);
	if (state.HasType(idx, LUA_TUSERDATA)) {
		if (KOVAImage* image = state.GetLuaObject<KOVAImage>(idx, false)) {
			// Its pixels belong to the background loader until it hands them back: no picture.
			if (KOVAImage::RefuseWhileLoading(image)) {
				Destroy();
				return false;
			}
			return InitFromImage(*image, debugName ? debugName : "(texture from KOVAImage)");
		}
		if (KOVADataBuffer* buffer = state.GetLuaObject<KOVADataBuffer>(idx, false)) {
			return InitFromDataBuffer(*buffer, transform, debugName ? debugName : "(texture from KOVADataBuffer)");
		}
		KOVAStream* stream = state.GetLuaObject<KOVAStream>(idx, false);
		if (stream && stream->GetUSStream()) {
			return InitFromStream(*stream->GetUSStream(), transform, debugName ? debugName : "(texture from KOVAStream)");
		}
		return false;
	}
	if (state.HasType(idx, LUA_TSTRING)) return InitFromFile(state.GetString(idx, ""), transform, nullptr);
	return false;
}

bool KOVATexture::IsLoadSource(KOVALuaState& state, int idx) {
	if (state.HasType(idx, LUA_TSTRING)) return true;
	return state.GetLuaObject<KOVAImage>(idx, false) || state.GetLuaObject<KOVADataBuffer>(idx, false) ||
	       state.GetLuaObject<KOVAStream>(idx, false);
}

KOVAGfxState* KOVATexture::AffirmTexture(KOVALuaState& state, int idx, bool* made) {
	if (made) *made = false;
	if (KOVATextureBase* texture = state.GetLuaObject<KOVATextureBase>(idx, false)) return texture;
	if (KOVAMultiTexture* multi = state.GetLuaObject<KOVAMultiTexture>(idx, false)) return multi;
	if (KOVATextureList* list = state.GetLuaObject<KOVATextureList>(idx, false)) return list;
	KOVATexture* texture = new KOVATexture();
	if (!texture->InitFromLuaArgument(state, idx)) {
		texture->AddRef();
		texture->DropRef();
		return nullptr;
	}
	if (made) *made = true;
	return texture;
}

KOVAGfxState* KOVATexture::AffirmBoundTexture(KOVALuaState& state, int idx) {
	bool made = false;
	KOVAGfxState* texture = AffirmTexture(state, idx, &made);
	if (made) {
		texture->BindToNewUserdata(state);
		lua_pop(state, 1);
	}
	return texture;
}

bool KOVATexture::IsTextureSource(KOVALuaState& state, int idx) {
	return state.GetLuaObject<KOVATextureBase>(idx, false) || state.GetLuaObject<KOVAMultiTexture>(idx, false) ||
	       state.GetLuaObject<KOVATextureList>(idx, false) || IsLoadSource(state, idx);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVATexture : KOVATextureBase
/// Area: Graphics
/// A texture loaded from an image file (PNG, JPEG, WebP, PVR), an image, a data buffer or a stream; the GPU copy is made on first use. Decks and props also take a file name wherever a texture is asked for and make one.
/// Made by: KOVATexture.new()
/// Example:
///     local texture = KOVATexture.new()
///     texture:load("ship.png")
///     texture:setFilter(KOVATexture.GL_NEAREST)
void KOVATexture::FillMethodTable(KOVALuaState& state) {
	KOVATextureBase::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"load", _load},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

void KOVATexture::LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) {
	STLString path = state.GetStringField(-1, "mPath", "");
	if (!path.empty()) InitFromFile(path.c_str(), DEFAULT_TRANSFORM, nullptr);
}

void KOVATexture::SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) {
	state.SetField(-1, "mPath", USFileUtil::GetRelativePath(mPath.c_str()));
}

/// Lua: texture:load(fileName: string, [transform: integer = 12]) -> nil
/// Lua: texture:load(source: KOVAImage|KOVADataBuffer|KOVAStream, [transform: integer = 12], [debugName: string]) -> nil
/// Loads the texture from a file name, an image (copied as it is), or the bytes of a data buffer or stream, applying the image transform flags (KOVAImage.TRUECOLOR + KOVAImage.PREMULTIPLY_ALPHA by default). The old picture goes first: a source that gives no picture (a missing file, one that is no PNG, JPEG, WebP or PVR, an empty image, an image still loading in the background) is logged and leaves the texture empty (getSize gives 0, 0). A value of any other kind changes nothing.
/// Param: fileName: the path of the image file to load
/// Param: source: the image, data buffer or stream to load the texture from
/// Param: transform: the KOVAImage load transforms, summed (not used for an image); absent means TRUECOLOR + PREMULTIPLY_ALPHA
/// Param: debugName: the name the texture is shown by in logs; absent means a name after the source's kind
int KOVATexture::_load(lua_State* L) {
	KOVA_LUA_SETUP(KOVATexture, "U")
	self->InitFromLuaArgument(state, 2);
	return 0;
}
