// KOVAImage.h: the engine's CPU-side picture: a bitmap of colours or palette indices in one of
// six colour formats, with pixel access, copies, resampling and simple drawing, PNG, JPEG and
// WebP loading (here or on the background loader, KOVAImageLoader) and PNG writing.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/math/USMetaRect.h>
#include <core/math/USPixelFormat.h>
#include <sim/nodes/KOVAInstanceEventSource.h>
#include <cstddef>
#include <cstdint>

class KOVADataBuffer;
class USStreamBase;
struct KOVAImageLoadJob;

/// Layout: rows follow each other with no gap, row 0 on top. A TRUECOLOR pixel is its colour
/// format's packed value stored little-endian; INDEX_8 is one palette index a byte; INDEX_4
/// holds two pixels a byte, the even x in the low nibble. Indexed images carry a palette of
/// 16 or 256 packed colours. Colours go in and out as RGBA8888 values, red in the low byte.
///
/// Threads: everything runs on the main thread. A background load decodes into an image of its
/// own on a loader thread and moves the pixels into this one on the main thread; while it is
/// under way the image is empty, script calls on it are refused, and clearing it (a texture's
/// release, say) cancels the load.
class KOVAImage : public KOVAInstanceEventSource {
public:
	enum : uint32_t {
		EVENT_LOAD_BEGIN = 0,  ///< published, never raised
		EVENT_LOAD_END = 1,    ///< (image): a background load came back, whether it worked or not
	};
	enum : uint32_t {
		FILTER_LINEAR = 0,
		FILTER_NEAREST = 1,
	};
	/// Transform flags every decoder takes, applied in this order: POW_TWO rounds the size up
	/// to powers of two (the picture in the top-left corner, zeros elsewhere); TRUECOLOR
	/// expands palette PNGs; QUANTIZE reduces RGB_888 to RGB_565 and RGBA_8888 to RGBA_4444
	/// (RGBA_5551 with QUANTIZE_TO_5551); PREMULTIPLY_ALPHA multiplies colours by alpha.
	enum : uint32_t {
		POW_TWO = 1,
		QUANTIZE = 2,
		TRUECOLOR = 4,
		PREMULTIPLY_ALPHA = 8,
		QUANTIZE_TO_5551 = 16,
	};
	static constexpr uint32_t PIXEL_FMT_NONE = USPixelFormat::TOTAL_PIXEL_FORMATS;
	static constexpr uint32_t COLOR_FMT_NONE = USPixelFormat::TOTAL_COLOR_FORMATS;
	/// The largest width or height an image takes, and the largest bitmap in bytes: larger
	/// requests and file headers are refused (the image stays empty).
	static constexpr uint32_t MAX_DIMENSION = 32768;
	static constexpr uint64_t MAX_BITMAP_BYTES = 1ull << 30;

	using Rect = USMetaRect<int32_t>;

private:
	friend class KOVAImageLoader;

	/// The background load under way (the loader's, alive until it is handed back), or null.
	/// Main thread only.
	KOVAImageLoadJob* mLoadJob = nullptr;
	uint32_t mPixelFormat = PIXEL_FMT_NONE;
	uint32_t mColorFormat = COLOR_FMT_NONE;
	uint32_t mWidth = 0;
	uint32_t mHeight = 0;
	uint8_t* mBitmap = nullptr;               ///< owned (engine heap): row bytes x height
	uint8_t* mPalette = nullptr;              ///< owned: palette entries x colour bytes; null for TRUECOLOR

	/// Sets the layout and allocates: bitmap not zeroed, palette zeroed. Refuses (and clears)
	/// unknown formats and sizes past the caps; a zero size sets the layout with no bitmap.
	bool Alloc(uint32_t width, uint32_t height, uint32_t colorFormat, uint32_t pixelFormat);
	uint32_t BytesPerPixel() const;
	/// Zeroes [x0, x1) of one row, in any pixel format (INDEX_4 nibble by nibble at odd ends).
	void ClearRowSpan(uint32_t y, uint32_t x0, uint32_t x1);
	/// A horizontal run of SetColor clipped to the image.
	void DrawHorizontalRun(int64_t x0, int64_t x1, int64_t y, uint32_t color);

	//----------------------------------------------------------------//
	// Decoding (the codecs live in KOVAImagePNG.cpp, KOVAImageJPEG.cpp and KOVAImageWebP.cpp)

	static bool LoadPNG(KOVAImage& image, USStreamBase& stream, uint32_t transform);
	static bool LoadJPEG(KOVAImage& image, USStreamBase& stream, uint32_t transform);
	static bool LoadWebP(KOVAImage& image, USStreamBase& stream, uint32_t transform);

	/// Decoder step: allocates for a picture of the decoded size and formats under the
	/// transform (POW_TWO sizes, QUANTIZE formats). False (image cleared) when refused.
	bool InitForDecode(uint32_t width, uint32_t height, uint32_t decodedFormat, uint32_t pixelFormat,
	                   uint32_t transform);
	/// Decoder step: stores width decoded pixels of srcFormat as row y, converting to the
	/// image's colour format and premultiplying when the transform asks for it.
	void StoreDecodedRow(uint32_t y, const void* src, uint32_t srcFormat, uint32_t width, uint32_t transform);
	/// Decoder step once every row is in: zeroes what lies right of and below the decoded
	/// width x height (the POW_TWO margins).
	void FinishDecode(uint32_t width, uint32_t height);
	/// Decoder step for rows decoded in place: premultiplies the first width pixels of rows
	/// [0, height) when the transform asks for it.
	void PremultiplyRows(uint32_t width, uint32_t height, uint32_t transform);

public:
	KOVA_DECL_LUA_FACTORY(KOVAImage)

	/// Hands this image's blocks and layout to other (which frees its own) and leaves this empty.
	void MoveTo(KOVAImage& other);

	/// The colour format a decoder stores for decodedFormat under the transform (QUANTIZE).
	static uint32_t GetTransformedColorFormat(uint32_t decodedFormat, uint32_t transform);
	/// The smallest power of two at or above n (0 stays 0).
	static uint32_t NextPowerOfTwo(uint32_t n);

	KOVAImage();
	~KOVAImage() override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	//----------------------------------------------------------------//
	// Layout and pixels

	/// Sets formats and size, allocates and zeroes the bitmap (and palette). This is how
	/// native code makes an image to fill row by row (GetRowAddress). False, with the image
	/// empty, for unknown formats or sizes past the caps.
	bool Init(uint32_t width, uint32_t height, uint32_t colorFormat, uint32_t pixelFormat = USPixelFormat::PIXEL_TRUECOLOR);
	/// Frees both blocks; formats none, size 0. On an image loading in the background it also
	/// cancels the load: the image stays empty when the load comes back (EVENT_LOAD_END is
	/// raised all the same).
	void Clear();
	void ClearBitmap();
	bool IsOK() const { return mBitmap != nullptr; }
	bool IsLoading() const { return mLoadJob != nullptr; }

	uint32_t GetWidth() const { return mWidth; }
	uint32_t GetHeight() const { return mHeight; }
	uint32_t GetColorFormat() const { return mColorFormat; }
	uint32_t GetPixelFormat() const { return mPixelFormat; }
	/// Bytes of one row: (width + 1) / 2 for INDEX_4, else width x bytes per pixel.
	size_t GetRowSize() const;
	/// Row bytes x height (64-bit: never wraps).
	size_t GetBitmapSize() const;
	size_t GetPaletteSize() const;
	uint8_t* GetBitmap() { return mBitmap; }
	const uint8_t* GetBitmap() const { return mBitmap; }
	const uint8_t* GetPalette() const { return mPalette; }
	/// Start of a row; null without a bitmap or for a row past the bottom.
	uint8_t* GetRowAddress(uint32_t row);
	const uint8_t* GetRowAddress(uint32_t row) const;
	/// {0, width, 0, height}.
	Rect GetRect() const;

	/// Raw value (packed colour or index); 0 outside the image.
	uint32_t GetPixel(int32_t x, int32_t y) const;
	/// Raw write; nothing outside. INDEX_4 takes the low 4 bits of value.
	void SetPixel(int32_t x, int32_t y, uint32_t value);
	/// RGBA8888; 0 without a bitmap, outside the image, or for an index past the palette.
	uint32_t GetColor(int32_t x, int32_t y) const;
	/// TRUECOLOR images only: packs the colour into the colour format.
	void SetColor(int32_t x, int32_t y, uint32_t color);
	/// Packs and writes one palette entry when index is below the palette count.
	void SetPaletteColor(uint32_t index, uint32_t color);
	/// RGBA8888 value of a palette entry; 0 past the palette.
	uint32_t GetPaletteColor(uint32_t index) const;

	//----------------------------------------------------------------//
	// Copies and conversions

	/// Becomes a copy of source (size, formats, bitmap, palette); empty when source is.
	bool Copy(const KOVAImage& source);
	/// Clear; then, for non-null bytes, a TRUECOLOR image of that size and format whose bitmap
	/// is a copy of row bytes x height bytes (the frame grab's way in).
	bool CopyFromBits(const void* bytes, uint32_t width, uint32_t height, uint32_t colorFormat);
	/// Clipped rectangle copy between images of equal pixel and colour formats (not INDEX_4).
	void CopyBits(const KOVAImage& source, int32_t srcX, int32_t srcY, int32_t destX, int32_t destY,
	              int32_t width, int32_t height);
	/// Scaled copy of a source rectangle into a destination rectangle (mirrored where exactly
	/// one of the pair runs backwards), bilinear or nearest; TRUECOLOR destinations only.
	void CopyRect(const KOVAImage& source, Rect srcRect, Rect destRect, uint32_t filter);
	/// Becomes the source's pixels inside the rectangle (zeros outside the source); the
	/// source may be this image. Indexed images keep their palette; INDEX_4 comes out zero.
	bool ResizeCanvas(const KOVAImage& source, Rect rect);
	/// ResizeCanvas to the next powers of two of the source's size.
	bool PadToPow2(const KOVAImage& source);
	/// Halves the image (a side of 1 stays 1); false when there is nothing to halve.
	bool GenerateMipLevel();
	/// Becomes source converted to colorFormat; false for an unknown format.
	bool ConvertColors(const KOVAImage& source, uint32_t colorFormat);
	/// Same size and colour histograms within 2 %.
	bool Compare(const KOVAImage& other) const;

	//----------------------------------------------------------------//
	// Drawing (every edge is clipped to the image)

	/// Copies the rectangle's border one pixel outwards, corners included.
	void BleedRect(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax);
	/// Sets [xMin, xMax) x [yMin, yMax) to color; color 0 clears (ClearRect).
	void FillRect(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax, uint32_t color);
	/// Zeroes the rectangle in any pixel format.
	void ClearRect(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax);
	/// Midpoint filled circle; radius 0 sets the single pixel.
	void FillCircle(float x, float y, float radius, uint32_t color);
	/// Bresenham line, both endpoints drawn.
	void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color);

	//----------------------------------------------------------------//
	// Loading and saving

	/// Clears, then decodes PNG, JPEG or WebP by the stream's first bytes. False (image empty)
	/// when nothing could be decoded.
	bool Load(USStreamBase& stream, uint32_t transform);
	/// Load from a file; message 2 when it cannot be opened.
	bool LoadFromFile(const char* path, uint32_t transform);
	/// The same without the message (safe off the main thread); false when the file did not open.
	bool LoadFile(const char* path, uint32_t transform, bool* opened);
	/// Load from the buffer's bytes; nothing (the image left as it was) for a null buffer.
	bool LoadFromBuffer(KOVADataBuffer* buffer, uint32_t transform);
	/// Writes the image as an 8-bit grey, RGB or RGBA PNG (formats PNG cannot hold are
	/// converted). False without a bitmap or when the stream refuses bytes.
	bool WritePNG(USStreamBase& stream) const;

	//----------------------------------------------------------------//
	// Background loading (KOVAImageLoader): one loader per simulation

	/// The simulation's constructor: starts this context's loader.
	static void StartAsyncLoader();
	/// The simulation's destructor: stops it; jobs still queued are dropped.
	static void StopAsyncLoader();
	/// The simulation's frame update: hands every finished load back (EVENT_LOAD_END).
	static void FinishAsyncLoads();
	static bool IsAsyncLoaderRunning();
	/// Queues a load of the file or the buffer (one of them) into image: clears it and marks
	/// it loading. False (nothing queued) without a running loader, an image or a source, or
	/// while the image is already loading.
	static bool StartAsyncLoad(KOVAImage* image, const char* path, KOVADataBuffer* buffer, uint32_t transform);

	/// Logs a refusal and returns true when the image is loading (script calls then do nothing).
	static bool RefuseWhileLoading(const KOVAImage* image);

	/// Main thread, after a script call or a background load gave the image new pixels
	/// (init, load, loadFromBuffer, EVENT_LOAD_END): kinds that mirror the pixels elsewhere
	/// follow them.
	virtual void OnPixelsReplaced() {}

private:
	//----------------------------------------------------------------//
	static int _bleedRect(lua_State* L);
	static int _compare(lua_State* L);
	static int _convertColors(lua_State* L);
	static int _copy(lua_State* L);
	static int _copyBits(lua_State* L);
	static int _copyRect(lua_State* L);
	static int _fillCircle(lua_State* L);
	static int _fillRect(lua_State* L);
	static int _getColor32(lua_State* L);
	static int _getFormat(lua_State* L);
	static int _getRGBA(lua_State* L);
	static int _getSize(lua_State* L);
	static int _init(lua_State* L);
	static int _load(lua_State* L);
	static int _loadAsync(lua_State* L);
	static int _loadFromBuffer(lua_State* L);
	static int _loadFromBufferAsync(lua_State* L);
	static int _padToPow2(lua_State* L);
	static int _resize(lua_State* L);
	static int _resizeCanvas(lua_State* L);
	static int _setColor32(lua_State* L);
	static int _setRGBA(lua_State* L);
	static int _writePNG(lua_State* L);
};
