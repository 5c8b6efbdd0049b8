// USPixelFormat.h: the engine's packed colour formats and pixel formats, and conversions
// between them and the 32-bit working colour (red in bits 0-7, green 8-15, blue 16-23,
// alpha 24-31). The 16-bit layouts are OpenGL ES's packed layouts; packed values are
// stored little-endian, at any alignment.
#pragma once
#include <cstddef>
#include <cstdint>

class USPixelFormat {
public:
	/// Colour formats (ids as images publish them).
	enum {
		COLOR_A_8 = 0,      // alpha
		COLOR_RGB_888,      // red bits 0-7, green 8-15, blue 16-23
		COLOR_RGB_565,      // red bits 11-15, green 5-10, blue 0-4
		COLOR_RGBA_5551,    // red bits 11-15, green 6-10, blue 1-5, alpha bit 0
		COLOR_RGBA_4444,    // red bits 12-15, green 8-11, blue 4-7, alpha 0-3
		COLOR_RGBA_8888,    // the working value itself
		TOTAL_COLOR_FORMATS
	};
	/// Pixel formats: a colour per pixel, or a 4-bit or 8-bit index into a palette of colours.
	enum {
		PIXEL_TRUECOLOR = 0,
		PIXEL_INDEX_4,
		PIXEL_INDEX_8,
		TOTAL_PIXEL_FORMATS
	};

	/// Pixels converted per pass of ConvertRun (the working buffer lives on the stack).
	static constexpr size_t RUN_CHUNK = 2048;

	// Size queries: unknown format ids give 0.
	static uint32_t ColorBits(uint32_t colorFormat);
	static uint32_t ColorBytes(uint32_t colorFormat);
	static uint32_t ColorMask(uint32_t colorFormat);
	/// 8 for PIXEL_INDEX_8, 4 for PIXEL_INDEX_4, else the colour's bits.
	static uint32_t PixelBits(uint32_t pixelFormat, uint32_t colorFormat);
	/// 255, 15, or the colour's value mask.
	static uint32_t PixelMask(uint32_t pixelFormat, uint32_t colorFormat);
	/// 1.0, 0.5, or the colour's bytes.
	static float PixelBytes(uint32_t pixelFormat, uint32_t colorFormat);
	/// 256, 16 or 0 palette entries.
	static uint32_t PaletteCount(uint32_t pixelFormat);
	static uint32_t PaletteBytes(uint32_t pixelFormat, uint32_t colorFormat);

	/// Keeps the top bits of each channel in the format's layout. For 5551 the alpha bit is
	/// set when alpha is at least 16. An unknown format gives 0.
	static uint32_t PackColor(uint32_t rgba, uint32_t colorFormat);
	/// Each channel's bits go to the top of its byte; formats without alpha give alpha 255,
	/// A_8 gives black with the alpha. An unknown format gives 0.
	static uint32_t UnpackColor(uint32_t packed, uint32_t colorFormat);

	/// Little-endian value of 1-4 bytes (other counts read nothing and give 0).
	static uint32_t ReadPackedValue(const void* bytes, uint32_t byteCount);
	/// Writes the low byteCount (1-4) bytes of value little-endian.
	static void WritePackedValue(void* bytes, uint32_t value, uint32_t byteCount);
	/// Reads one colour of the format and unpacks it.
	static uint32_t ReadColor(const void* bytes, uint32_t colorFormat);

	/// Converts count colours from srcFormat to dstFormat, RUN_CHUNK at a time through
	/// working values. Packing a run into 5551 sets the alpha bit only when alpha is above
	/// 192 (unlike PackColor). Unknown formats convert nothing.
	static void ConvertRun(void* dst, uint32_t dstFormat, const void* src, uint32_t srcFormat, size_t count);
	/// Premultiplies colours by their alpha in place: RGBA_8888 channels become
	/// channel * alpha / 256, RGBA_4444 nibbles nibble * alpha / 16, RGBA_5551 colours with
	/// a clear alpha bit become 0; other formats are left alone.
	static void PremultiplyRun(void* pixels, uint32_t colorFormat, size_t count);
};
