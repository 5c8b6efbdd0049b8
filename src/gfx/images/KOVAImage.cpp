// KOVAImage.cpp: the image's storage and pixel access, plain copies, loading by signature,
// the background-loading entry points and the Lua binding. Resampling and drawing are in
// KOVAImageEdit.cpp, the codecs in KOVAImagePNG.cpp, KOVAImageJPEG.cpp and KOVAImageWebP.cpp.
#include <gfx/images/KOVAImage.h>
#include <gfx/images/KOVAImageLoader.h>
#include <core/data/KOVADataBuffer.h>
#include <core/files/USFileUtil.h>
#include <core/files/heap.h>
#include <core/log/KOVALogMgr.h>
#include <core/log/KOVAMessageCatalog.h>
#include <core/streams/USBlockStream.h>
#include <core/streams/USChunkedStream.h>
#include <core/streams/USFileHandleStream.h>

#include <cstring>

namespace {

const uint8_t kPNGSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

bool IsPNG(const uint8_t* head, uint32_t size) {
	return size >= 8 && memcmp(head, kPNGSignature, 8) == 0;
}

// FF D8 FF and an APPn marker: files that start with another marker are not taken.
bool IsJPEG(const uint8_t* head, uint32_t size) {
	return size >= 4 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF && (head[3] & 0xF0) == 0xE0;
}

bool IsWebP(const uint8_t* head, uint32_t size) {
	return size >= 12 && memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "WEBP", 4) == 0;
}

} // namespace

KOVAImage::KOVAImage() {
	RTTI_BEGIN(KOVAImage)
		RTTI_EXTEND(KOVAInstanceEventSource)
	RTTI_END
}

KOVAImage::~KOVAImage() {
	Clear();
}

//----------------------------------------------------------------//
// Layout

uint32_t KOVAImage::NextPowerOfTwo(uint32_t n) {
	if (n == 0) return 0;
	uint32_t p = 1;
	while (p < n && p < 0x80000000u) p <<= 1;
	return p;
}

uint32_t KOVAImage::GetTransformedColorFormat(uint32_t decodedFormat, uint32_t transform) {
	if (!(transform & QUANTIZE)) return decodedFormat;
	switch (decodedFormat) {
		case USPixelFormat::COLOR_RGB_888:
			return USPixelFormat::COLOR_RGB_565;
		case USPixelFormat::COLOR_RGBA_8888:
			return (transform & QUANTIZE_TO_5551) ? USPixelFormat::COLOR_RGBA_5551 : USPixelFormat::COLOR_RGBA_4444;
	}
	return decodedFormat;
}

uint32_t KOVAImage::BytesPerPixel() const {
	return USPixelFormat::PixelBits(mPixelFormat, mColorFormat) / 8;
}

size_t KOVAImage::GetRowSize() const {
	if (mPixelFormat == USPixelFormat::PIXEL_INDEX_4) return ((size_t)mWidth + 1) / 2;
	return (size_t)mWidth * BytesPerPixel();
}

size_t KOVAImage::GetBitmapSize() const {
	return GetRowSize() * mHeight;
}

size_t KOVAImage::GetPaletteSize() const {
	return USPixelFormat::PaletteBytes(mPixelFormat, mColorFormat);
}

bool KOVAImage::Alloc(uint32_t width, uint32_t height, uint32_t colorFormat, uint32_t pixelFormat) {
	Clear();
	if (colorFormat >= USPixelFormat::TOTAL_COLOR_FORMATS || pixelFormat >= USPixelFormat::TOTAL_PIXEL_FORMATS) {
		return false;
	}
	if (width > MAX_DIMENSION || height > MAX_DIMENSION) return false;
	mPixelFormat = pixelFormat;
	mColorFormat = colorFormat;
	mWidth = width;
	mHeight = height;
	// Both sides are capped, so this product cannot wrap in 64 bits.
	uint64_t bitmapSize = (uint64_t)GetRowSize() * height;
	if (bitmapSize > MAX_BITMAP_BYTES) {
		Clear();
		return false;
	}
	if (bitmapSize == 0) return true;
	mBitmap = static_cast<uint8_t*>(heap_malloc((size_t)bitmapSize));
	size_t paletteSize = GetPaletteSize();
	if (paletteSize > 0) mPalette = static_cast<uint8_t*>(heap_calloc(1, paletteSize));
	if (!mBitmap || (paletteSize > 0 && !mPalette)) {
		Clear();
		return false;
	}
	return true;
}

bool KOVAImage::Init(uint32_t width, uint32_t height, uint32_t colorFormat, uint32_t pixelFormat) {
	if (!Alloc(width, height, colorFormat, pixelFormat)) return false;
	ClearBitmap();
	return true;
}

void KOVAImage::Clear() {
	if (mLoadJob) KOVAImageLoader::Cancel(*mLoadJob);
	heap_free(mBitmap);
	heap_free(mPalette);
	mBitmap = nullptr;
	mPalette = nullptr;
	mPixelFormat = PIXEL_FMT_NONE;
	mColorFormat = COLOR_FMT_NONE;
	mWidth = 0;
	mHeight = 0;
}

void KOVAImage::ClearBitmap() {
	if (mBitmap) memset(mBitmap, 0, GetBitmapSize());
}

void KOVAImage::MoveTo(KOVAImage& other) {
	if (&other == this) return;
	other.Clear();
	other.mPixelFormat = mPixelFormat;
	other.mColorFormat = mColorFormat;
	other.mWidth = mWidth;
	other.mHeight = mHeight;
	other.mBitmap = mBitmap;
	other.mPalette = mPalette;
	mBitmap = nullptr;
	mPalette = nullptr;
	Clear();
}

uint8_t* KOVAImage::GetRowAddress(uint32_t row) {
	if (!mBitmap || row >= mHeight) return nullptr;
	return mBitmap + GetRowSize() * row;
}

const uint8_t* KOVAImage::GetRowAddress(uint32_t row) const {
	if (!mBitmap || row >= mHeight) return nullptr;
	return mBitmap + GetRowSize() * row;
}

KOVAImage::Rect KOVAImage::GetRect() const {
	Rect rect;
	rect.Init(0, 0, (int32_t)mWidth, (int32_t)mHeight);
	return rect;
}

//----------------------------------------------------------------//
// Pixels

uint32_t KOVAImage::GetPixel(int32_t x, int32_t y) const {
	if (!mBitmap || x < 0 || y < 0 || (uint32_t)x >= mWidth || (uint32_t)y >= mHeight) return 0;
	const uint8_t* row = GetRowAddress((uint32_t)y);
	switch (mPixelFormat) {
		case USPixelFormat::PIXEL_INDEX_4: {
			uint8_t byte = row[x >> 1];
			return (x & 1) ? (byte >> 4) : (byte & 0x0F);
		}
		case USPixelFormat::PIXEL_INDEX_8:
			return row[x];
		default: {
			uint32_t bytes = BytesPerPixel();
			return USPixelFormat::ReadPackedValue(row + (size_t)x * bytes, bytes);
		}
	}
}

void KOVAImage::SetPixel(int32_t x, int32_t y, uint32_t value) {
	if (!mBitmap || x < 0 || y < 0 || (uint32_t)x >= mWidth || (uint32_t)y >= mHeight) return;
	uint8_t* row = GetRowAddress((uint32_t)y);
	switch (mPixelFormat) {
		case USPixelFormat::PIXEL_INDEX_4: {
			uint8_t& byte = row[x >> 1];
			byte = (x & 1) ? (uint8_t)((byte & 0x0F) | ((value & 0x0F) << 4)) : (uint8_t)((byte & 0xF0) | (value & 0x0F));
			break;
		}
		case USPixelFormat::PIXEL_INDEX_8:
			row[x] = (uint8_t)value;
			break;
		default: {
			uint32_t bytes = BytesPerPixel();
			USPixelFormat::WritePackedValue(row + (size_t)x * bytes, value, bytes);
			break;
		}
	}
}

uint32_t KOVAImage::GetPaletteColor(uint32_t index) const {
	if (!mPalette || index >= USPixelFormat::PaletteCount(mPixelFormat)) return 0;
	return USPixelFormat::ReadColor(mPalette + (size_t)index * USPixelFormat::ColorBytes(mColorFormat), mColorFormat);
}

uint32_t KOVAImage::GetColor(int32_t x, int32_t y) const {
	if (!mBitmap) return 0;
	if (x < 0 || y < 0 || (uint32_t)x >= mWidth || (uint32_t)y >= mHeight) return 0;
	uint32_t raw = GetPixel(x, y);
	switch (mPixelFormat) {
		case USPixelFormat::PIXEL_INDEX_4:
		case USPixelFormat::PIXEL_INDEX_8:
			return GetPaletteColor(raw);
		case USPixelFormat::PIXEL_TRUECOLOR:
			return USPixelFormat::UnpackColor(raw, mColorFormat);
	}
	return 0;
}

void KOVAImage::SetColor(int32_t x, int32_t y, uint32_t color) {
	if (mPixelFormat != USPixelFormat::PIXEL_TRUECOLOR) return;
	SetPixel(x, y, USPixelFormat::PackColor(color, mColorFormat));
}

void KOVAImage::SetPaletteColor(uint32_t index, uint32_t color) {
	if (!mPalette || index >= USPixelFormat::PaletteCount(mPixelFormat)) return;
	uint32_t bytes = USPixelFormat::ColorBytes(mColorFormat);
	USPixelFormat::WritePackedValue(mPalette + (size_t)index * bytes, USPixelFormat::PackColor(color, mColorFormat), bytes);
}

//----------------------------------------------------------------//
// Copies

bool KOVAImage::Copy(const KOVAImage& source) {
	if (&source == this) return IsOK();
	if (!source.IsOK()) {
		Clear();
		return false;
	}
	if (!Alloc(source.mWidth, source.mHeight, source.mColorFormat, source.mPixelFormat)) return false;
	memcpy(mBitmap, source.mBitmap, GetBitmapSize());
	if (mPalette && source.mPalette) memcpy(mPalette, source.mPalette, GetPaletteSize());
	return true;
}

bool KOVAImage::CopyFromBits(const void* bytes, uint32_t width, uint32_t height, uint32_t colorFormat) {
	Clear();
	if (!bytes) return false;
	if (!Alloc(width, height, colorFormat, USPixelFormat::PIXEL_TRUECOLOR)) return false;
	if (mBitmap) memcpy(mBitmap, bytes, GetBitmapSize());
	return IsOK();
}

void KOVAImage::CopyBits(const KOVAImage& source, int32_t srcX, int32_t srcY, int32_t destX, int32_t destY,
                         int32_t width, int32_t height) {
	if (!mBitmap || !source.mBitmap) return;
	if (mPixelFormat != source.mPixelFormat || mColorFormat != source.mColorFormat) return;
	if (mPixelFormat == USPixelFormat::PIXEL_INDEX_4) return;

	// 64-bit so that no script value can wrap the clipping arithmetic.
	int64_t sx = srcX, sy = srcY, dx = destX, dy = destY, w = width, h = height;
	if (sx < 0) { dx -= sx; w += sx; sx = 0; }
	if (sy < 0) { dy -= sy; h += sy; sy = 0; }
	if (sx + w > source.mWidth) w = (int64_t)source.mWidth - sx;
	if (sy + h > source.mHeight) h = (int64_t)source.mHeight - sy;
	if (dx < 0) { sx -= dx; w += dx; dx = 0; }
	if (dy < 0) { sy -= dy; h += dy; dy = 0; }
	if (dx + w > mWidth) w = (int64_t)mWidth - dx;
	if (dy + h > mHeight) h = (int64_t)mHeight - dy;
	if (w <= 0 || h <= 0) return;
	if (sx >= source.mWidth || sy >= source.mHeight || dx >= mWidth || dy >= mHeight) return;

	size_t bytes = BytesPerPixel();
	size_t runBytes = (size_t)w * bytes;
	// A copy within one image that moves down runs bottom-up so it never reads rows it wrote.
	bool bottomUp = &source == this && dy > sy;
	for (int64_t i = 0; i < h; ++i) {
		int64_t row = bottomUp ? h - 1 - i : i;
		const uint8_t* from = source.GetRowAddress((uint32_t)(sy + row)) + (size_t)sx * bytes;
		uint8_t* to = GetRowAddress((uint32_t)(dy + row)) + (size_t)dx * bytes;
		memmove(to, from, runBytes);
	}
}

//----------------------------------------------------------------//
// Decoding helpers shared by the codecs

bool KOVAImage::InitForDecode(uint32_t width, uint32_t height, uint32_t decodedFormat, uint32_t pixelFormat,
                              uint32_t transform) {
	if (width == 0 || height == 0 || width > MAX_DIMENSION || height > MAX_DIMENSION) {
		Clear();
		return false;
	}
	if (transform & POW_TWO) {
		width = NextPowerOfTwo(width);
		height = NextPowerOfTwo(height);
	}
	// With POW_TWO the margins are zeroed once the picture is in (FinishDecode): a file that
	// claims a large size and then fails costs no pass over memory it never filled.
	return Alloc(width, height, GetTransformedColorFormat(decodedFormat, transform), pixelFormat);
}

void KOVAImage::FinishDecode(uint32_t width, uint32_t height) {
	if (!mBitmap) return;
	size_t rowSize = GetRowSize();
	size_t used = mPixelFormat == USPixelFormat::PIXEL_INDEX_4 ? ((size_t)width + 1) / 2 : (size_t)width * BytesPerPixel();
	for (uint32_t y = 0; y < height && y < mHeight && used < rowSize; ++y) memset(GetRowAddress(y) + used, 0, rowSize - used);
	if (height < mHeight) memset(GetRowAddress(height), 0, rowSize * (mHeight - height));
}

void KOVAImage::StoreDecodedRow(uint32_t y, const void* src, uint32_t srcFormat, uint32_t width, uint32_t transform) {
	uint8_t* row = GetRowAddress(y);
	if (!row) return;
	if (width > mWidth) width = mWidth;
	if (srcFormat == mColorFormat) {
		memcpy(row, src, (size_t)width * USPixelFormat::ColorBytes(srcFormat));
	} else {
		USPixelFormat::ConvertRun(row, mColorFormat, src, srcFormat, width);
	}
	if (transform & PREMULTIPLY_ALPHA) USPixelFormat::PremultiplyRun(row, mColorFormat, width);
}

void KOVAImage::PremultiplyRows(uint32_t width, uint32_t height, uint32_t transform) {
	if (!(transform & PREMULTIPLY_ALPHA)) return;
	for (uint32_t y = 0; y < height && y < mHeight; ++y) USPixelFormat::PremultiplyRun(GetRowAddress(y), mColorFormat, width);
}

//----------------------------------------------------------------//
// Loading

bool KOVAImage::Load(USStreamBase& stream, uint32_t transform) {
	Clear();
	uint8_t head[12] = {};
	uint32_t size = stream.PeekBytes(head, sizeof(head));
	bool loaded = false;
	if (IsPNG(head, size)) {
		loaded = LoadPNG(*this, stream, transform);
	} else if (IsJPEG(head, size)) {
		loaded = LoadJPEG(*this, stream, transform);
	} else if (IsWebP(head, size)) {
		loaded = LoadWebP(*this, stream, transform);
	}
	if (!loaded) Clear();
	return IsOK();
}

bool KOVAImage::LoadFile(const char* path, uint32_t transform, bool* opened) {
	Clear();
	if (opened) *opened = false;
	// A folder opens for reading on this system but holds no bytes: it is not a file to load.
	if (!path || USFileUtil::CheckPathExists(path)) return false;
	USChunkedStream data;
	{
		USFileHandleStream file;
		if (!file.OpenRead(path)) return false;
		if (opened) *opened = true;
		data.WriteAllFrom(file);
	}
	data.SetCursor(0);
	return Load(data, transform);
}

bool KOVAImage::LoadFromFile(const char* path, uint32_t transform) {
	bool opened = false;
	bool loaded = LoadFile(path, transform, &opened);
	if (!opened) LogByMessageID(nullptr, KOVA_FileOpenError_S, path ? path : "");
	return loaded;
}

bool KOVAImage::LoadFromBuffer(KOVADataBuffer* buffer, uint32_t transform) {
	if (!buffer) return false;
	void* bytes = nullptr;
	size_t size = 0;
	buffer->LockBytes(&bytes, &size);
	bool loaded = false;
	if (size <= 0xFFFFFFFFu) {
		USBlockStream stream;
		stream.SetBuffer(bytes, (uint32_t)size, (uint32_t)size);
		loaded = Load(stream, transform);
	} else {
		Clear();
	}
	buffer->UnlockBytes();
	return loaded;
}

//----------------------------------------------------------------//
// Background loading

void KOVAImage::StartAsyncLoader() {
	KOVAGlobals::AffirmGlobal<KOVAImageLoader>()->Start();
}

void KOVAImage::StopAsyncLoader() {
	if (KOVAImageLoader* loader = KOVAGlobals::GetGlobal<KOVAImageLoader>()) loader->Stop();
}

void KOVAImage::FinishAsyncLoads() {
	if (KOVAImageLoader* loader = KOVAGlobals::GetGlobal<KOVAImageLoader>()) loader->FinishJobs();
}

bool KOVAImage::IsAsyncLoaderRunning() {
	KOVAImageLoader* loader = KOVAGlobals::GetGlobal<KOVAImageLoader>();
	return loader && loader->IsRunning();
}

bool KOVAImage::StartAsyncLoad(KOVAImage* image, const char* path, KOVADataBuffer* buffer, uint32_t transform) {
	KOVAImageLoader* loader = KOVAGlobals::GetGlobal<KOVAImageLoader>();
	if (!loader || !image) return false;
	return loader->Queue(image, path, buffer, transform);
}

bool KOVAImage::RefuseWhileLoading(const KOVAImage* image) {
	if (!image || !image->mLoadJob) return false;
	LogPrintf("KOVAImage: the image is loading in the background; wait for EVENT_LOAD_END before using it\n");
	return true;
}

//----------------------------------------------------------------//

/// Lua class: KOVAImage : KOVAInstanceEventSource
/// Area: Graphics
/// Pixels in memory (row 0 on top), loaded from PNG, JPEG or WebP, drawn into, resampled and saved as PNG; a texture can be made from one. At most 32,768 pixels a side and 1 GB. While it loads in the background every pixel method logs a line and does nothing.
/// Made by: KOVAImage.new()
/// Event: EVENT_LOAD_END(image: KOVAImage): a loadAsync or loadFromBufferAsync finished (the image is empty when it failed)
/// Constant: EVENT_LOAD_BEGIN: event id kept for a load's start; no image raises it today
/// Constants: FILTER_LINEAR, FILTER_NEAREST: resampling filters: bilinear, or the nearest pixel
/// Constant: POW_TWO: load transform: round the size up to powers of two, the picture in the top-left corner
/// Constant: QUANTIZE: load transform: reduce RGB_888 to RGB_565 and RGBA_8888 to RGBA_4444
/// Constant: TRUECOLOR: load transform: expand palette images to true colour
/// Constant: PREMULTIPLY_ALPHA: load transform: multiply colours by alpha
/// Constant: QUANTIZE_TO_5551: load transform: with QUANTIZE, reduce RGBA_8888 to RGBA_5551 instead
/// Constants: PIXEL_FMT_TRUECOLOR, PIXEL_FMT_INDEX_4, PIXEL_FMT_INDEX_8: pixel formats: colours, or 4- or 8-bit palette indices
/// Constants: COLOR_FMT_A_8, COLOR_FMT_RGB_888, COLOR_FMT_RGB_565, COLOR_FMT_RGBA_5551, COLOR_FMT_RGBA_4444, COLOR_FMT_RGBA_8888: colour formats
/// Example:
///     local image = KOVAImage.new()
///     image:load("map.png", KOVAImage.TRUECOLOR)
///     local r, g, b, a = image:getRGBA(10, 20)
void KOVAImage::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "EVENT_LOAD_BEGIN", (uint32_t)EVENT_LOAD_BEGIN);
	state.SetField(-1, "EVENT_LOAD_END", (uint32_t)EVENT_LOAD_END);
	state.SetField(-1, "FILTER_LINEAR", (uint32_t)FILTER_LINEAR);
	state.SetField(-1, "FILTER_NEAREST", (uint32_t)FILTER_NEAREST);
	state.SetField(-1, "POW_TWO", (uint32_t)POW_TWO);
	state.SetField(-1, "QUANTIZE", (uint32_t)QUANTIZE);
	state.SetField(-1, "TRUECOLOR", (uint32_t)TRUECOLOR);
	state.SetField(-1, "PREMULTIPLY_ALPHA", (uint32_t)PREMULTIPLY_ALPHA);
	state.SetField(-1, "QUANTIZE_TO_5551", (uint32_t)QUANTIZE_TO_5551);
	state.SetField(-1, "PIXEL_FMT_TRUECOLOR", (uint32_t)USPixelFormat::PIXEL_TRUECOLOR);
	state.SetField(-1, "PIXEL_FMT_INDEX_4", (uint32_t)USPixelFormat::PIXEL_INDEX_4);
	state.SetField(-1, "PIXEL_FMT_INDEX_8", (uint32_t)USPixelFormat::PIXEL_INDEX_8);
	state.SetField(-1, "COLOR_FMT_A_8", (uint32_t)USPixelFormat::COLOR_A_8);
	state.SetField(-1, "COLOR_FMT_RGB_888", (uint32_t)USPixelFormat::COLOR_RGB_888);
	state.SetField(-1, "COLOR_FMT_RGB_565", (uint32_t)USPixelFormat::COLOR_RGB_565);
	state.SetField(-1, "COLOR_FMT_RGBA_5551", (uint32_t)USPixelFormat::COLOR_RGBA_5551);
	state.SetField(-1, "COLOR_FMT_RGBA_4444", (uint32_t)USPixelFormat::COLOR_RGBA_4444);
	state.SetField(-1, "COLOR_FMT_RGBA_8888", (uint32_t)USPixelFormat::COLOR_RGBA_8888);
}

void KOVAImage::FillMethodTable(KOVALuaState& state) {
	KOVAInstanceEventSource::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"bleedRect", _bleedRect},
		{"compare", _compare},
		{"convertColors", _convertColors},
		{"copy", _copy},
		{"copyBits", _copyBits},
		{"copyRect", _copyRect},
		{"fillCircle", _fillCircle},
		{"fillRect", _fillRect},
		{"getColor32", _getColor32},
		{"getFormat", _getFormat},
		{"getRGBA", _getRGBA},
		{"getSize", _getSize},
		{"init", _init},
		{"load", _load},
		{"loadFromBuffer", _loadFromBuffer},
		{"padToPow2", _padToPow2},
		{"resize", _resize},
		{"resizeCanvas", _resizeCanvas},
		{"setColor32", _setColor32},
		{"setRGBA", _setRGBA},
		{"writePNG", _writePNG},
		{"loadAsync", _loadAsync},
		{"loadFromBufferAsync", _loadFromBufferAsync},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// The prologue of every method that touches the pixels: an image that is loading refuses.
#define KOVA_IMAGE_SETUP(TYPES)                        \
	KOVA_LUA_SETUP(KOVAImage, TYPES)                     \
	if (KOVAImage::RefuseWhileLoading(self)) return 0;

namespace {

/// An image argument: null when absent or not an image; one that is loading is refused like self.
KOVAImage* GetSourceImage(KOVALuaState& state, int idx, bool* refused) {
	KOVAImage* image = state.GetLuaObject<KOVAImage>(idx, true);
	*refused = KOVAImage::RefuseWhileLoading(image);
	return image;
}

// A 0-1 component as a byte: times 255, truncated; below 0 (and NaN) gives 0 and above 1
// gives 255, so a component never spills into the next channel. Kept in double, as scripts'
// numbers are.
uint32_t ClampChannel(double value) {
	if (!(value > 0.0)) return 0;
	if (value >= 1.0) return 255;
	return (uint32_t)(value * 255.0);
}

bool CheckColorFormat(lua_State* L, uint32_t colorFormat) {
	if (colorFormat < USPixelFormat::TOTAL_COLOR_FORMATS) return true;
	LogByMessageID(L, KOVA_IndexOutOfRange_DDD, (int)colorFormat, 0, (int)USPixelFormat::TOTAL_COLOR_FORMATS - 1);
	return false;
}

/// Pushes a new image made by build (which fills it from self); one result.
template <typename BUILD>
int PushNewImage(KOVALuaState& state, BUILD build) {
	KOVAImage* image = new KOVAImage();
	if (KOVALuaObject::PushNewObject(state, image)) build(*image);  // nil while the state closes
	return 1;
}

} // namespace

/// Lua: image:bleedRect(xMin: integer, yMin: integer, xMax: integer, yMax: integer) -> nil
/// Copies the rectangle's border pixels one pixel outwards, corners included (so filtering at a sprite's edge in an atlas does not pick up its neighbours).
/// Param: xMin: the left edge of the rectangle, in pixels from 0
/// Param: yMin: the top edge of the rectangle, in pixels from 0
/// Param: xMax: the right edge, in pixels, exclusive
/// Param: yMax: the bottom edge, in pixels, exclusive
int KOVAImage::_bleedRect(lua_State* L) {
	KOVA_IMAGE_SETUP("U")
	self->BleedRect(state.GetInt(2, 0), state.GetInt(3, 0), state.GetInt(4, 0), state.GetInt(5, 0));
	return 0;
}

/// Lua: image:compare(other: KOVAImage) -> same: boolean?
/// True when both images have the same size and colour histograms within 2 %; false when other is not an image; nothing while either image loads in the background.
/// Param: other: the image to compare with
/// Return: same: true when the sizes match and the colour histograms differ by 2 % or less; nothing while either image is loading
int KOVAImage::_compare(lua_State* L) {
	KOVA_IMAGE_SETUP("UU")
	bool refused = false;
	KOVAImage* other = GetSourceImage(state, 2, &refused);
	if (refused) return 0;
	state.PushBool(other && self->Compare(*other));
	return 1;
}

/// Lua: image:convertColors(colorFormat: integer) -> image: KOVAImage?
/// Returns a new image of this one converted to a colour format. An unknown format logs the index-out-of-range message and returns nothing; so does an image loading in the background.
/// Param: colorFormat: the colour format of the new image, a COLOR_FMT_ constant
/// Return: image: the converted copy; nothing when the format is unknown or while this image loads
int KOVAImage::_convertColors(lua_State* L) {
	KOVA_IMAGE_SETUP("UN")
	uint32_t colorFormat = state.GetUInt(2, USPixelFormat::COLOR_RGBA_8888);
	if (!CheckColorFormat(L, colorFormat)) return 0;
	return PushNewImage(state, [&](KOVAImage& image) { image.ConvertColors(*self, colorFormat); });
}

/// Lua: image:copy() -> image: KOVAImage?
/// Returns a new image with the same pixels and formats; nothing while this image loads in the background.
/// Return: image: the new copy of this image; nothing while this image loads in the background
int KOVAImage::_copy(lua_State* L) {
	KOVA_IMAGE_SETUP("U")
	return PushNewImage(state, [&](KOVAImage& image) { image.Copy(*self); });
}

/// Lua: image:copyBits(source: KOVAImage, srcX: integer, srcY: integer, destX: integer, destY: integer, width: integer, height: integer) -> nil
/// Copies a block of pixels as they are from source (which may be this image), clipped to both images; nothing when the formats differ or the images are 4-bit indexed.
/// Param: source: the image to copy from, this one allowed
/// Param: srcX: the left edge of the block in source, in pixels from 0
/// Param: srcY: the top edge of the block in source, in pixels from 0
/// Param: destX: the left edge of the block's place in this image, in pixels from 0
/// Param: destY: the top edge of the block's place in this image, in pixels from 0
/// Param: width: the block's width in pixels
/// Param: height: the block's height in pixels
int KOVAImage::_copyBits(lua_State* L) {
	KOVA_IMAGE_SETUP("UUNNNNNN")
	bool refused = false;
	KOVAImage* source = GetSourceImage(state, 2, &refused);
	if (!source || refused) return 0;
	self->CopyBits(*source, state.GetInt(3, 0), state.GetInt(4, 0), state.GetInt(5, 0), state.GetInt(6, 0),
	               state.GetInt(7, 0), state.GetInt(8, 0));
	return 0;
}

/// Lua: image:copyRect(source: KOVAImage, srcXMin: integer, srcYMin: integer, srcXMax: integer, srcYMax: integer, destXMin: integer, destYMin: integer, [destXMax: integer], [destYMax: integer], [filter: integer = KOVAImage.FILTER_LINEAR]) -> nil
/// Copies a rectangle of source into a rectangle of this image, resampled with the filter; the destination's far corner defaults to the source rectangle's size, and reversed edges flip. True-colour destinations only.
/// Param: source: the image to copy from
/// Param: srcXMin: the left edge of the source rectangle, in pixels from 0
/// Param: srcYMin: the top edge of the source rectangle, in pixels from 0
/// Param: srcXMax: the right edge of the source rectangle, in pixels
/// Param: srcYMax: the bottom edge of the source rectangle, in pixels
/// Param: destXMin: the left edge of the destination rectangle, in pixels from 0
/// Param: destYMin: the top edge of the destination rectangle, in pixels from 0
/// Param: destXMax: the right edge of the destination rectangle, in pixels; absent means destXMin plus the source's width
/// Param: destYMax: the bottom edge of the destination rectangle, in pixels; absent means destYMin plus the source's height
/// Param: filter: FILTER_LINEAR or FILTER_NEAREST; absent means FILTER_LINEAR
int KOVAImage::_copyRect(lua_State* L) {
	KOVA_IMAGE_SETUP("UUNNNNNN")
	bool refused = false;
	KOVAImage* source = GetSourceImage(state, 2, &refused);
	if (!source || refused) return 0;
	Rect srcRect = state.GetRect<int32_t>(3);
	Rect destRect;
	destRect.mXMin = state.GetInt(7, 0);
	destRect.mYMin = state.GetInt(8, 0);
	int64_t width = srcRect.mXMax >= srcRect.mXMin ? (int64_t)srcRect.mXMax - srcRect.mXMin : (int64_t)srcRect.mXMin - srcRect.mXMax;
	int64_t height = srcRect.mYMax >= srcRect.mYMin ? (int64_t)srcRect.mYMax - srcRect.mYMin : (int64_t)srcRect.mYMin - srcRect.mYMax;
	destRect.mXMax = state.GetInt(9, (int32_t)(destRect.mXMin + width));
	destRect.mYMax = state.GetInt(10, (int32_t)(destRect.mYMin + height));
	uint32_t filter = state.GetUInt(11, FILTER_LINEAR);
	self->CopyRect(*source, srcRect, destRect, filter);
	return 0;
}

/// Lua: image:fillCircle(x: number, y: number, radius: number, [r: number = 0], [g: number = 0], [b: number = 0], [a: number = 0]) -> nil
/// Fills a circle of pixels with a colour (0-1 components).
/// Param: x: the x of the centre, in pixels (truncated to a whole pixel)
/// Param: y: the y of the centre, in pixels (truncated to a whole pixel)
/// Param: radius: the radius in pixels (truncated to a whole pixel)
/// Param: r: the red component, 0 to 1; absent means 0
/// Param: g: the green component, 0 to 1; absent means 0
/// Param: b: the blue component, 0 to 1; absent means 0
/// Param: a: the alpha component, 0 to 1; absent means 0
int KOVAImage::_fillCircle(lua_State* L) {
	KOVA_IMAGE_SETUP("UNNN")
	float x = state.GetFloat(2, 0.0f);
	float y = state.GetFloat(3, 0.0f);
	float radius = state.GetFloat(4, 0.0f);
	uint32_t color = state.GetPackedColorFromArgs(5, 0.0f, 0.0f, 0.0f, 0.0f);
	self->FillCircle(x, y, radius, color);
	return 0;
}

/// Lua: image:fillRect(xMin: integer, yMin: integer, xMax: integer, yMax: integer, [r: number = 0], [g: number = 0], [b: number = 0], [a: number = 0]) -> nil
/// Fills a rectangle of pixels with a colour (0-1 components); without one it clears them to transparent.
/// Param: xMin: the left edge of the rectangle, in pixels from 0
/// Param: yMin: the top edge of the rectangle, in pixels from 0
/// Param: xMax: the right edge, in pixels, exclusive
/// Param: yMax: the bottom edge, in pixels, exclusive
/// Param: r: the red component, 0 to 1; absent means 0
/// Param: g: the green component, 0 to 1; absent means 0
/// Param: b: the blue component, 0 to 1; absent means 0
/// Param: a: the alpha component, 0 to 1; absent means 0, and all four at 0 clear the pixels
int KOVAImage::_fillRect(lua_State* L) {
	KOVA_IMAGE_SETUP("UNNNN")
	Rect rect = state.GetRect<int32_t>(2);
	uint32_t color = state.GetPackedColorFromArgs(6, 0.0f, 0.0f, 0.0f, 0.0f);
	self->FillRect(rect.mXMin, rect.mYMin, rect.mXMax, rect.mYMax, color);
	return 0;
}

/// Lua: image:getColor32(x: integer, y: integer) -> color: integer?
/// Returns the pixel's colour as one RGBA8888 number, red in the low byte (0 outside the image); nothing while the image loads in the background.
/// Param: x: the pixel's column, from 0
/// Param: y: the pixel's row, from 0
/// Return: color: the colour as one RGBA8888 number, red in the low byte; 0 outside the image;
///     nothing while the image loads in the background
int KOVAImage::_getColor32(lua_State* L) {
	KOVA_IMAGE_SETUP("UNN")
	state.PushUInt(self->GetColor(state.GetInt(2, 0), state.GetInt(3, 0)));
	return 1;
}

/// Lua: image:getFormat() -> colorFormat: integer?
/// Returns the colour format (a COLOR_FMT_ constant; 6 for an empty image); nothing while the image loads in the background.
/// Return: colorFormat: the image's colour format, a COLOR_FMT_ constant; nothing while the image
///     loads in the background
int KOVAImage::_getFormat(lua_State* L) {
	KOVA_IMAGE_SETUP("U")
	state.PushUInt(self->mColorFormat);
	return 1;
}

/// Lua: image:getRGBA(x: integer, y: integer) -> r: number?, g: number?, b: number?, a: number?
/// Returns the pixel's colour, each component 0-1 (all 0 outside the image); nothing while the image loads in the background.
/// Param: x: the pixel's column, from 0
/// Param: y: the pixel's row, from 0
/// Return: r: the red component, 0 to 1; nothing while the image loads
/// Return: g: the green component, 0 to 1; nothing while the image loads
/// Return: b: the blue component, 0 to 1; nothing while the image loads
/// Return: a: the alpha component, 0 to 1; nothing while the image loads
int KOVAImage::_getRGBA(lua_State* L) {
	KOVA_IMAGE_SETUP("UNN")
	uint32_t color = self->GetColor(state.GetInt(2, 0), state.GetInt(3, 0));
	for (int shift = 0; shift < 32; shift += 8) state.PushDouble((double)((color >> shift) & 0xFF) / 255.0);
	return 4;
}

/// Lua: image:getSize() -> width: integer?, height: integer?
/// Returns the size in pixels; nothing while the image loads in the background.
/// Return: width: the width in pixels; 0 for an empty image; nothing while the image loads
/// Return: height: the height in pixels; 0 for an empty image; nothing while the image loads
int KOVAImage::_getSize(lua_State* L) {
	KOVA_IMAGE_SETUP("U")
	state.PushUInt(self->mWidth);
	state.PushUInt(self->mHeight);
	return 2;
}

/// Lua: image:init(width: integer, height: integer, [colorFormat: integer = KOVAImage.COLOR_FMT_RGBA_8888]) -> nil
/// Makes the image a blank true-colour one of that size (all zero). Too large a size logs a line and leaves it empty; an unknown format logs the index-out-of-range message.
/// Param: width: the width in pixels
/// Param: height: the height in pixels
/// Param: colorFormat: the colour format, a COLOR_FMT_ constant; absent means COLOR_FMT_RGBA_8888
int KOVAImage::_init(lua_State* L) {
	KOVA_IMAGE_SETUP("UNN")
	uint32_t width = state.GetUInt(2, 0);
	uint32_t height = state.GetUInt(3, 0);
	uint32_t colorFormat = state.GetUInt(4, USPixelFormat::COLOR_RGBA_8888);
	if (!CheckColorFormat(L, colorFormat)) return 0;
	if (!self->Init(width, height, colorFormat, USPixelFormat::PIXEL_TRUECOLOR)) {
		LogPrintf("KOVAImage: cannot make an image of %u x %u (at most %u on a side and %u MB)\n", width, height,
		          MAX_DIMENSION, (uint32_t)(MAX_BITMAP_BYTES >> 20));
	}
	self->OnPixelsReplaced();
	return 0;
}

/// Lua: image:load(fileName: string, [transform: integer = 0]) -> nil
/// Loads a PNG, JPEG or WebP file (told by its first bytes), applying the transform flags. A file that cannot be opened logs the file-open message; one that cannot be read leaves the image empty.
/// Param: fileName: the path of the PNG, JPEG or WebP file
/// Param: transform: the load transforms (POW_TWO, QUANTIZE, TRUECOLOR, PREMULTIPLY_ALPHA, QUANTIZE_TO_5551), summed; absent means none
int KOVAImage::_load(lua_State* L) {
	KOVA_IMAGE_SETUP("US")
	self->LoadFromFile(state.GetString(2, ""), state.GetUInt(3, 0));
	self->OnPixelsReplaced();
	return 0;
}

/// Lua: image:loadAsync(fileName: string, [transform: integer = 0]) -> nil
/// Loads the file on a background thread and raises EVENT_LOAD_END when done; until then the image refuses other use. Ignored while a load is under way. An image texture released meanwhile stays empty: the load's pixels are dropped (EVENT_LOAD_END is raised all the same).
/// Param: fileName: the path of the PNG, JPEG or WebP file
/// Param: transform: the load transforms, summed; absent means none
int KOVAImage::_loadAsync(lua_State* L) {
	KOVA_LUA_SETUP(KOVAImage, "US")
	if (self->mLoadJob) return 0;  // the load under way stands
	StartAsyncLoad(self, state.GetString(2, ""), nullptr, state.GetUInt(3, 0));
	return 0;
}

/// Lua: image:loadFromBuffer(buffer: KOVADataBuffer, [transform: integer = 0]) -> nil
/// Loads the image from the bytes of a data buffer, as load does from a file.
/// Param: buffer: the data buffer holding the file's bytes
/// Param: transform: the load transforms, summed; absent means none
int KOVAImage::_loadFromBuffer(lua_State* L) {
	KOVA_IMAGE_SETUP("UU")
	KOVADataBuffer* buffer = state.GetLuaObject<KOVADataBuffer>(2, true);
	self->LoadFromBuffer(buffer, state.GetUInt(3, 0));
	self->OnPixelsReplaced();
	return 0;
}

/// Lua: image:loadFromBufferAsync(buffer: KOVADataBuffer, [transform: integer = 0]) -> nil
/// Loads the image from a data buffer on a background thread and raises EVENT_LOAD_END when done. Ignored while a load is under way; an image texture released meanwhile stays empty, as with loadAsync.
/// Param: buffer: the data buffer holding the file's bytes
/// Param: transform: the load transforms, summed; absent means none
int KOVAImage::_loadFromBufferAsync(lua_State* L) {
	KOVA_LUA_SETUP(KOVAImage, "UU")
	if (self->mLoadJob) return 0;
	KOVADataBuffer* buffer = state.GetLuaObject<KOVADataBuffer>(2, true);
	if (!buffer) return 0;
	StartAsyncLoad(self, nullptr, buffer, state.GetUInt(3, 0));
	return 0;
}

/// Lua: image:padToPow2() -> image: KOVAImage?
/// Returns a new image whose size is rounded up to powers of two, this one in its top-left corner and zeros elsewhere.
/// Return: image: the new, padded image; nothing while this image loads in the background
int KOVAImage::_padToPow2(lua_State* L) {
	KOVA_IMAGE_SETUP("U")
	return PushNewImage(state, [&](KOVAImage& image) { image.PadToPow2(*self); });
}

/// Lua: image:resize(width: integer, height: integer, [filter: integer = KOVAImage.FILTER_LINEAR]) -> image: KOVAImage?
/// Returns a new image of this one scaled to the size given, in the same formats.
/// Param: width: the new width in pixels
/// Param: height: the new height in pixels
/// Param: filter: FILTER_LINEAR or FILTER_NEAREST; absent means FILTER_LINEAR
/// Return: image: the new, scaled image; an empty one when that size cannot be made; nothing while
///     this image loads in the background
int KOVAImage::_resize(lua_State* L) {
	KOVA_IMAGE_SETUP("UNN")
	uint32_t width = state.GetUInt(2, 0);
	uint32_t height = state.GetUInt(3, 0);
	uint32_t filter = state.GetUInt(4, FILTER_LINEAR);
	return PushNewImage(state, [&](KOVAImage& image) {
		if (!image.Init(width, height, self->mColorFormat, self->mPixelFormat)) return;
		image.CopyRect(*self, self->GetRect(), image.GetRect(), filter);
	});
}

/// Lua: image:resizeCanvas(width: integer, height: integer) -> image: KOVAImage?
/// Lua: image:resizeCanvas(xMin: integer, yMin: integer, xMax: integer, yMax: integer) -> image: KOVAImage?
/// Returns a new image holding this one's pixels inside the rectangle (from 0, 0 with a size alone), zeros outside it; nothing is scaled.
/// Param: width: the new width in pixels, the picture at the top-left
/// Param: height: the new height in pixels, the picture at the top-left
/// Param: xMin: the left edge of the new canvas, in this image's pixels (may be negative)
/// Param: yMin: the top edge of the new canvas, in this image's pixels (may be negative)
/// Param: xMax: the right edge of the new canvas, in this image's pixels
/// Param: yMax: the bottom edge of the new canvas, in this image's pixels
/// Return: image: the new image with the canvas given; nothing while this image loads in the
///     background
int KOVAImage::_resizeCanvas(lua_State* L) {
	KOVA_IMAGE_SETUP("UNN")
	Rect rect;
	if (state.HasType(4, LUA_TNUMBER) && state.HasType(5, LUA_TNUMBER)) {
		rect = state.GetRect<int32_t>(2);
	} else {
		rect.Init(0, 0, state.GetInt(2, 0), state.GetInt(3, 0));
	}
	return PushNewImage(state, [&](KOVAImage& image) { image.ResizeCanvas(*self, rect); });
}

/// Lua: image:setColor32(x: integer, y: integer, color: integer) -> nil
/// Sets a pixel to an RGBA8888 colour given as one number, red in the low byte; true-colour images only, ignored outside the image.
/// Param: x: the pixel's column, from 0
/// Param: y: the pixel's row, from 0
/// Param: color: the colour as one RGBA8888 number, red in the low byte
int KOVAImage::_setColor32(lua_State* L) {
	KOVA_IMAGE_SETUP("UNNN")
	self->SetColor(state.GetInt(2, 0), state.GetInt(3, 0), state.GetUInt(4, 0));
	return 0;
}

/// Lua: image:setRGBA(x: integer, y: integer, r: number, g: number, b: number, [a: number = 1]) -> nil
/// Sets a pixel's colour from 0-1 components; true-colour images only. A component outside 0-1 is clamped to it, in its own channel.
/// Param: x: the pixel's column, from 0
/// Param: y: the pixel's row, from 0
/// Param: r: the red component, 0 to 1
/// Param: g: the green component, 0 to 1
/// Param: b: the blue component, 0 to 1
/// Param: a: the alpha component, 0 to 1; absent means 1
int KOVAImage::_setRGBA(lua_State* L) {
	KOVA_IMAGE_SETUP("UNNNNN")
	auto channel = [&](int idx, double value) { return ClampChannel(state.GetDouble(idx, value)); };
	uint32_t color = channel(4, 0.0) + (channel(5, 0.0) << 8) + (channel(6, 0.0) << 16) + (channel(7, 1.0) << 24);
	self->SetColor(state.GetInt(2, 0), state.GetInt(3, 0), color);
	return 0;
}

/// Lua: image:writePNG(fileName: string) -> nil
/// Writes the image as a PNG file; an empty image writes nothing, and a file that cannot be opened logs the file-open message.
/// Param: fileName: the path of the PNG file to write
int KOVAImage::_writePNG(lua_State* L) {
	KOVA_IMAGE_SETUP("US")
	if (!self->IsOK()) return 0;
	const char* path = state.GetString(2, "");
	USFileHandleStream file;
	if (!file.OpenWrite(path)) {
		LogByMessageID(L, KOVA_FileOpenError_S, path);
		return 0;
	}
	self->WritePNG(file);
	file.Flush();
	return 0;
}
