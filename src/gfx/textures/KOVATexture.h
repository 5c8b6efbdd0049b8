// KOVATexture.h: the texture scripts make to show pictures: loaded from a file, an image, a
// data buffer or a stream (PNG, JPEG and WebP decoded into an image, PVR files kept as they
// are), uploaded on its first bind. AffirmTexture reads any texture argument of the engine.
#pragma once
#include <gfx/textures/KOVATextureBase.h>
#include <gfx/images/KOVAImage.h>
#include <core/lua/KOVALuaFactoryClass.h>

class KOVADataBuffer;
class USStreamBase;

class KOVATexture : public KOVATextureBase {
	STLString mPath;             ///< absolute path of the source file; empty for memory sources
	uint32_t mTransform = DEFAULT_TRANSFORM;
	KOVAImage mImage;            ///< decoded pixels waiting for upload
	uint8_t* mPVRData = nullptr; ///< a whole PVR file waiting for upload (engine heap)
	uint32_t mPVRDataSize = 0;

	/// What a source decoded to: an image, else a whole PVR file; freed unless taken.
	struct Decoded {
		KOVAImage mImage;
		uint8_t* mPVRData = nullptr;  ///< owned (engine heap) until TakeDecoded
		uint32_t mPVRDataSize = 0;
		~Decoded();
		bool IsOK() const { return mImage.IsOK() || mPVRData; }
	};

	void FreePVRData();
	/// Size from the image, else from the PVR header.
	void UpdateSizeFromData();
	/// Decodes an image from the cursor on, else reads a PVR file from there; true when
	/// either came out.
	static bool Decode(USStreamBase& stream, uint32_t transform, Decoded& decoded);
	static bool DecodeFile(const char* path, uint32_t transform, Decoded& decoded);
	/// Moves decoded data in as the data waiting for upload.
	void TakeDecoded(Decoded& decoded);
	/// The log line of a source that decoded to nothing.
	static void ReportNotAnImage(const char* name);

	static int _load(lua_State* L);

protected:
	bool CanReload() override;
	void DropData() override;
	void CreateGpuObject() override;
	void LoadData() override;

public:
	KOVA_DECL_LUA_FACTORY(KOVATexture)

	/// TRUECOLOR and PREMULTIPLY_ALPHA.
	static constexpr uint32_t DEFAULT_TRANSFORM = KOVAImage::TRUECOLOR | KOVAImage::PREMULTIPLY_ALPHA;

	KOVATexture();
	~KOVATexture() override;
	void FillMethodTable(KOVALuaState& state) override;
	void LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) override;
	void SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) override;

	const STLString& GetPath() const { return mPath; }
	bool HasPVRData() const { return mPVRData != nullptr; }

	// Every Init* first lets go of what the texture held (Destroy): a source that gives no
	// picture is logged and returns false, the texture left empty.

	/// The file is read now. A missing file logs message 1; one that is no image this engine
	/// reads is logged too.
	bool InitFromFile(const char* path, uint32_t transform, const char* debugName = nullptr);
	/// Keeps a copy of the image's pixels (the transform flags do not apply). An empty image
	/// is refused (logged).
	bool InitFromImage(const KOVAImage& image, const char* debugName = nullptr);
	bool InitFromImageRegion(const KOVAImage& image, int32_t x, int32_t y, uint32_t width, uint32_t height,
	                         const char* debugName = nullptr);
	bool InitFromDataBuffer(KOVADataBuffer& buffer, uint32_t transform, const char* debugName = nullptr);
	/// Decodes an image from the cursor on, else reads a PVR file from there; a stream that
	/// holds neither gets its cursor back.
	bool InitFromStream(USStreamBase& stream, uint32_t transform, const char* debugName = nullptr);
	/// Loads from the Lua value at idx (image, data buffer, stream or file path), the
	/// transform at idx + 1 and the debug name at idx + 2. True when the texture was loaded;
	/// false for a source that failed (logged; the texture is empty) and for any other value
	/// (nothing changed).
	bool InitFromLuaArgument(KOVALuaState& state, int idx);
	/// Whether the value at idx is a source InitFromLuaArgument loads from: an image, a data
	/// buffer, a stream or a file name.
	static bool IsLoadSource(KOVALuaState& state, int idx);

	/// The graphics state a texture argument stands for: a texture, multi-texture or texture
	/// list as it is; otherwise a new texture loaded from the argument (made set true), which
	/// the caller owns; null when nothing fits or the load failed.
	static KOVAGfxState* AffirmTexture(KOVALuaState& state, int idx, bool* made = nullptr);
	/// AffirmTexture for a setter that keeps the texture: one made here gets a userdata of its
	/// own, so scripts get it back and the holder's reference shows to Lua.
	static KOVAGfxState* AffirmBoundTexture(KOVALuaState& state, int idx);
	/// Whether the value at idx is of a kind AffirmTexture reads: a texture, multi-texture,
	/// texture list, image, data buffer, stream or file name.
	static bool IsTextureSource(KOVALuaState& state, int idx);
};
