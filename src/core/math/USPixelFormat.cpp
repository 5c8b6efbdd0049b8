// USPixelFormat.cpp: packing, unpacking and run conversion of colour formats. Packed
// data is read and written byte by byte, so pixel buffers need no alignment.
#include <core/math/USPixelFormat.h>

namespace {

// The format id is the index into both tables, so entries must follow the order of the colour
// format enum. A format added to the enum without an entry here would read as 0 bits and an empty
// mask.
const uint32_t kColorBits[USPixelFormat::TOTAL_COLOR_FORMATS] = { 8, 24, 16, 16, 16, 32 };
const uint32_t kColorMask[USPixelFormat::TOTAL_COLOR_FORMATS] = { 0xFF, 0xFFFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFFFFFF };

inline uint32_t R(uint32_t c) { return c & 0xFF; }
inline uint32_t G(uint32_t c) { return (c >> 8) & 0xFF; }
inline uint32_t B(uint32_t c) { return (c >> 16) & 0xFF; }
inline uint32_t A(uint32_t c) { return c >> 24; }

// The caller decides the alpha bit because PackColor and ConvertRun use different thresholds. Full
// red gives 255 >> 3 = 31, and 31 << 11 = 0xF800.
inline uint32_t Pack5551(uint32_t c, bool alphaBit) {
	return ((R(c) >> 3) << 11) | ((G(c) >> 3) << 6) | ((B(c) >> 3) << 1) | (alphaBit ? 1u : 0u);
}

}  // namespace

uint32_t USPixelFormat::ColorBits(uint32_t colorFormat) {
	return colorFormat < TOTAL_COLOR_FORMATS ? kColorBits[colorFormat] : 0;
}

// The division is exact because each table entry is a whole number of bytes. An unknown format
// gives 0, which the packed read and write below take as nothing to do.
uint32_t USPixelFormat::ColorBytes(uint32_t colorFormat) {
	return ColorBits(colorFormat) / 8;
}

uint32_t USPixelFormat::ColorMask(uint32_t colorFormat) {
	return colorFormat < TOTAL_COLOR_FORMATS ? kColorMask[colorFormat] : 0;
}

uint32_t USPixelFormat::PixelBits(uint32_t pixelFormat, uint32_t colorFormat) {
	switch (pixelFormat) {
		case PIXEL_TRUECOLOR: return ColorBits(colorFormat);
		case PIXEL_INDEX_4: return 4;
		case PIXEL_INDEX_8: return 8;
	}
	return 0;
}

uint32_t USPixelFormat::PixelMask(uint32_t pixelFormat, uint32_t colorFormat) {
	switch (pixelFormat) {
		case PIXEL_TRUECOLOR: return ColorMask(colorFormat);
		case PIXEL_INDEX_4: return 15;
		case PIXEL_INDEX_8: return 255;
	}
	return 0;
}

// The result is a float because a 4-bit index takes half a byte.
float USPixelFormat::PixelBytes(uint32_t pixelFormat, uint32_t colorFormat) {
	switch (pixelFormat) {
		case PIXEL_TRUECOLOR: return (float)ColorBytes(colorFormat);
		case PIXEL_INDEX_4: return 0.5f;
		case PIXEL_INDEX_8: return 1.0f;
	}
	return 0.0f;
}

uint32_t USPixelFormat::PaletteCount(uint32_t pixelFormat) {
	switch (pixelFormat) {
		case PIXEL_INDEX_4: return 16;
		case PIXEL_INDEX_8: return 256;
	}
	return 0;
}

// Sixteen RGBA_4444 entries take 16 * 2 = 32 bytes; true colour has no palette and gives 0.
uint32_t USPixelFormat::PaletteBytes(uint32_t pixelFormat, uint32_t colorFormat) {
	return PaletteCount(pixelFormat) * ColorBytes(colorFormat);
}

uint32_t USPixelFormat::PackColor(uint32_t c, uint32_t colorFormat) {
	switch (colorFormat) {
		case COLOR_A_8: return A(c);
		case COLOR_RGB_888: return c & 0xFFFFFF;
		// Green keeps six bits and the others five: red 255, green 128, blue 64 become 31, 32 and
		// 8, packed as 0xFC08.
		case COLOR_RGB_565: return ((R(c) >> 3) << 11) | ((G(c) >> 2) << 5) | (B(c) >> 3);
		case COLOR_RGBA_5551: return Pack5551(c, A(c) >= 16);
		case COLOR_RGBA_4444: return ((R(c) >> 4) << 12) | ((G(c) >> 4) << 8) | ((B(c) >> 4) << 4) | (A(c) >> 4);
		case COLOR_RGBA_8888: return c;
	}
	return 0;
}

// The low bits of a widened channel stay zero instead of repeating the high ones, so a five-bit 31
// becomes 248 and a four-bit 15 becomes 240. PackColor shifts the same bits off again, so packing
// the result restores the original packed value.
uint32_t USPixelFormat::UnpackColor(uint32_t v, uint32_t colorFormat) {
	uint32_t r, g, b, a;
	switch (colorFormat) {
		case COLOR_A_8:
			return (v & 0xFF) << 24;
		case COLOR_RGB_888:
			return (v & 0xFFFFFF) | 0xFF000000;
		case COLOR_RGB_565:
			r = ((v >> 11) & 0x1F) << 3;
			g = ((v >> 5) & 0x3F) << 2;
			b = (v & 0x1F) << 3;
			a = 0xFF;
			break;
		case COLOR_RGBA_5551:
			r = ((v >> 11) & 0x1F) << 3;
			g = ((v >> 6) & 0x1F) << 3;
			b = ((v >> 1) & 0x1F) << 3;
			a = (v & 1) ? 0xFF : 0;
			break;
		case COLOR_RGBA_4444:
			r = ((v >> 12) & 0xF) << 4;
			g = ((v >> 8) & 0xF) << 4;
			b = ((v >> 4) & 0xF) << 4;
			a = (v & 0xF) << 4;
			break;
		case COLOR_RGBA_8888:
			return v;
		default:
			return 0;
	}
	return r | (g << 8) | (b << 16) | (a << 24);
}

uint32_t USPixelFormat::ReadPackedValue(const void* bytes, uint32_t byteCount) {
	if (byteCount < 1 || byteCount > 4) return 0;
	const uint8_t* p = (const uint8_t*)bytes;
	uint32_t v = 0;
	// The cast comes before the shift so that a fourth byte of 128 or more doesn't shift into the
	// sign of an int. Bytes 0x34, 0x12 give 0x1234.
	for (uint32_t i = 0; i < byteCount; ++i) v |= (uint32_t)p[i] << (8 * i);
	return v;
}

void USPixelFormat::WritePackedValue(void* bytes, uint32_t value, uint32_t byteCount) {
	// A count of 0 passes this test, but the loop then writes nothing.
	if (byteCount > 4) return;
	uint8_t* p = (uint8_t*)bytes;
	for (uint32_t i = 0; i < byteCount; ++i) p[i] = (uint8_t)(value >> (8 * i));
}

uint32_t USPixelFormat::ReadColor(const void* bytes, uint32_t colorFormat) {
	return UnpackColor(ReadPackedValue(bytes, ColorBytes(colorFormat)), colorFormat);
}

// Each chunk is unpacked in full before any of it is written. Source and destination may therefore
// be the same buffer if the destination format is no wider than the source; a wider one would
// overwrite unread colours once the run exceeds one chunk.
void USPixelFormat::ConvertRun(void* dst, uint32_t dstFormat, const void* src, uint32_t srcFormat, size_t count) {
	if (srcFormat >= TOTAL_COLOR_FORMATS || dstFormat >= TOTAL_COLOR_FORMATS) return;
	uint32_t srcBytes = ColorBytes(srcFormat);
	uint32_t dstBytes = ColorBytes(dstFormat);
	const uint8_t* in = (const uint8_t*)src;
	uint8_t* out = (uint8_t*)dst;
	uint32_t buffer[RUN_CHUNK];

	while (count > 0) {
		// The last pass takes the remainder: 5000 colours go as 2048, 2048 and 904.
		size_t n = count < RUN_CHUNK ? count : RUN_CHUNK;
		// Unpack: RGBA_8888 is already the working value; the others go through UnpackColor.
		for (size_t i = 0; i < n; ++i) {
			uint32_t v = ReadPackedValue(in + i * srcBytes, srcBytes);
			buffer[i] = srcFormat == COLOR_RGBA_8888 ? v : UnpackColor(v, srcFormat);
		}
		// Pack. A run into 5551 uses a higher alpha threshold than a single pack: only
		// clearly opaque pixels keep the alpha bit.
		for (size_t i = 0; i < n; ++i) {
			uint32_t c = buffer[i];
			// From RGBA_4444, alpha 12 unpacks to 192 and clears the bit, while 13 unpacks to 208
			// and sets it.
			uint32_t v = dstFormat == COLOR_RGBA_5551 ? Pack5551(c, A(c) > 192) : PackColor(c, dstFormat);
			WritePackedValue(out + i * dstBytes, v, dstBytes);
		}
		in += n * srcBytes;
		out += n * dstBytes;
		count -= n;
	}
}

// Alpha itself is kept, so a second call on the same pixels would darken translucent colours
// again.
void USPixelFormat::PremultiplyRun(void* pixels, uint32_t colorFormat, size_t count) {
	uint8_t* p = (uint8_t*)pixels;
	switch (colorFormat) {
		case COLOR_RGBA_8888:
			for (size_t i = 0; i < count; ++i, p += 4) {
				uint32_t a = p[3];
				// The shift divides by 256, not 255, so even at alpha 255 a channel of 255 becomes
				// 254.
				p[0] = (uint8_t)((p[0] * a) >> 8);
				p[1] = (uint8_t)((p[1] * a) >> 8);
				p[2] = (uint8_t)((p[2] * a) >> 8);
			}
			break;
		case COLOR_RGBA_4444:
			for (size_t i = 0; i < count; ++i, p += 2) {
				uint32_t v = ReadPackedValue(p, 2);
				uint32_t a = v & 0xF;
				uint32_t r = ((((v >> 12) & 0xF) * a) >> 4) << 12;
				uint32_t g = ((((v >> 8) & 0xF) * a) >> 4) << 8;
				uint32_t b = ((((v >> 4) & 0xF) * a) >> 4) << 4;
				// Alpha already sits in the low nibble and needs no shift. With alpha 8, a nibble
				// of 15 becomes 120 >> 4 = 7.
				WritePackedValue(p, r | g | b | a, 2);
			}
			break;
		case COLOR_RGBA_5551:
			for (size_t i = 0; i < count; ++i, p += 2) {
				// One alpha bit means a factor of 0 or 1, so colours with the bit set need no
				// write.
				if (!(ReadPackedValue(p, 2) & 1)) WritePackedValue(p, 0, 2);
			}
			break;
		default:
			break;
	}
}
