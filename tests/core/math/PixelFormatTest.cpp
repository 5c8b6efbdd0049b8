// PixelFormatTest.cpp: colour format queries, packing, run conversion, premultiplying,
// channel arithmetic and float colours.
#include <core/math/USColorVec.h>
#include <core/math/USPixelFormat.h>
#include <core/math/USPixelMath.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using PF = USPixelFormat;

// Red sits in the lowest byte and alpha in the highest, so Rgba(1, 2, 3, 4) is 0x04030201.
uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return USPixelMath::PackRGBA(r, g, b, a); }
// The index follows the packing order: 0 is red, 1 green, 2 blue, 3 alpha.
uint32_t Chan(uint32_t c, int i) { return (c >> (8 * i)) & 0xFF; }

// A reproducible spread of working colours covering every byte value.
std::vector<uint32_t> TestColors(size_t n) {
	std::vector<uint32_t> v(n);
	uint32_t x = 0x12345678u;
	for (size_t i = 0; i < n; ++i) {
		// Unsigned overflow wraps, so this steps modulo 2^32. The multiplier is 1 modulo 4 and the
		// increment is odd, so the low byte takes all 256 values in every 256 steps.
		x = x * 1664525u + 1013904223u;
		v[i] = x;
	}
	return v;
}

}  // namespace

TEST(USPixelFormatTest, SizeQueries) {
	// The last two rows are not known colour formats, and the size queries must answer 0 for them.
	struct Case { uint32_t fmt, bits, bytes, mask; } colors[] = {
		{ PF::COLOR_A_8, 8, 1, 0xFF },
		{ PF::COLOR_RGB_888, 24, 3, 0xFFFFFF },
		{ PF::COLOR_RGB_565, 16, 2, 0xFFFF },
		{ PF::COLOR_RGBA_5551, 16, 2, 0xFFFF },
		{ PF::COLOR_RGBA_4444, 16, 2, 0xFFFF },
		{ PF::COLOR_RGBA_8888, 32, 4, 0xFFFFFFFF },
		{ 6, 0, 0, 0 },
		{ 0xFFFFFFFF, 0, 0, 0 },
	};
	for (const Case& c : colors) {
		EXPECT_EQ(PF::ColorBits(c.fmt), c.bits) << c.fmt;
		EXPECT_EQ(PF::ColorBytes(c.fmt), c.bytes) << c.fmt;
		EXPECT_EQ(PF::ColorMask(c.fmt), c.mask) << c.fmt;
		// A true-colour pixel is the colour itself, so its sizes must equal those of the colour
		// format.
		EXPECT_EQ(PF::PixelBits(PF::PIXEL_TRUECOLOR, c.fmt), c.bits);
		EXPECT_EQ(PF::PixelMask(PF::PIXEL_TRUECOLOR, c.fmt), c.mask);
		EXPECT_EQ(PF::PixelBytes(PF::PIXEL_TRUECOLOR, c.fmt), (float)c.bytes);
	}
	// An indexed pixel stores a palette index, so its size does not depend on the colour format
	// passed in. Two 4-bit pixels share a byte, which is why PixelBytes returns a float.
	EXPECT_EQ(PF::PixelBits(PF::PIXEL_INDEX_4, PF::COLOR_RGBA_8888), 4u);
	EXPECT_EQ(PF::PixelBits(PF::PIXEL_INDEX_8, PF::COLOR_RGBA_8888), 8u);
	EXPECT_EQ(PF::PixelMask(PF::PIXEL_INDEX_4, PF::COLOR_RGB_565), 15u);
	EXPECT_EQ(PF::PixelMask(PF::PIXEL_INDEX_8, PF::COLOR_RGB_565), 255u);
	EXPECT_EQ(PF::PixelBytes(PF::PIXEL_INDEX_4, PF::COLOR_RGB_565), 0.5f);
	EXPECT_EQ(PF::PixelBytes(PF::PIXEL_INDEX_8, PF::COLOR_RGB_565), 1.0f);
	EXPECT_EQ(PF::PaletteCount(PF::PIXEL_TRUECOLOR), 0u);
	EXPECT_EQ(PF::PaletteCount(PF::PIXEL_INDEX_4), 16u);
	EXPECT_EQ(PF::PaletteCount(PF::PIXEL_INDEX_8), 256u);
	// Palette size is entries times colour bytes: 256 * 3 = 768 here and 16 * 2 = 32 below.
	EXPECT_EQ(PF::PaletteBytes(PF::PIXEL_INDEX_8, PF::COLOR_RGB_888), 768u);
	EXPECT_EQ(PF::PaletteBytes(PF::PIXEL_INDEX_4, PF::COLOR_RGBA_4444), 32u);
	// Unknown pixel formats give 0 from every query.
	EXPECT_EQ(PF::PixelBits(3, PF::COLOR_RGBA_8888), 0u);
	EXPECT_EQ(PF::PixelMask(3, PF::COLOR_RGBA_8888), 0u);
	EXPECT_EQ(PF::PixelBytes(3, PF::COLOR_RGBA_8888), 0.0f);
	EXPECT_EQ(PF::PaletteCount(3), 0u);
	EXPECT_EQ(PF::PaletteBytes(3, PF::COLOR_RGBA_8888), 0u);
}

TEST(USPixelFormatTest, PackAndUnpackOpaqueRed) {
	uint32_t red = Rgba(255, 0, 0, 255);
	// Unpacking shifts a field back up and leaves the lost low bits zero. Five-bit red goes 255 ->
	// 31 -> 248, and four-bit red and alpha go 255 -> 15 -> 240. Formats without alpha unpack as
	// opaque, and A_8 keeps alpha alone.
	struct Case { uint32_t fmt, packed, unpacked; } cases[] = {
		{ PF::COLOR_A_8, 0xFF, Rgba(0, 0, 0, 255) },
		{ PF::COLOR_RGB_888, 0x0000FF, Rgba(255, 0, 0, 255) },
		{ PF::COLOR_RGB_565, 0xF800, Rgba(248, 0, 0, 255) },
		{ PF::COLOR_RGBA_5551, 0xF801, Rgba(248, 0, 0, 255) },
		{ PF::COLOR_RGBA_4444, 0xF00F, Rgba(240, 0, 0, 240) },
		{ PF::COLOR_RGBA_8888, red, red },
		{ 6, 0, 0 },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(PF::PackColor(red, c.fmt), c.packed) << c.fmt;
		EXPECT_EQ(PF::UnpackColor(c.packed, c.fmt), c.unpacked) << c.fmt;
	}
	// Each field lands where the layout says.
	uint32_t c = Rgba(0x84, 0x44, 0x24, 0x18);
	// Fields keep the top bits of each byte: 0x84 >> 3 = 0x10, 0x44 >> 2 = 0x11, 0x24 >> 3 = 0x04.
	// In 5551 green has only five bits, so 0x44 >> 3 = 0x08.
	EXPECT_EQ(PF::PackColor(c, PF::COLOR_RGB_565), (0x10u << 11) | (0x11u << 5) | 0x04u);
	EXPECT_EQ(PF::PackColor(c, PF::COLOR_RGBA_5551), (0x10u << 11) | (0x08u << 6) | (0x04u << 1) | 1u);
	EXPECT_EQ(PF::PackColor(c, PF::COLOR_RGBA_4444), 0x8421u);
	EXPECT_EQ(PF::UnpackColor(0x8421, PF::COLOR_RGBA_4444), Rgba(0x80, 0x40, 0x20, 0x10));
	EXPECT_EQ(PF::UnpackColor(0xF800, PF::COLOR_RGBA_5551), Rgba(248, 0, 0, 0));  // alpha bit clear
}

TEST(USPixelFormatTest, AlphaThresholdOf5551DiffersBetweenSingleAndRun) {
	// The two paths have different cut-offs: PackColor sets the alpha bit from 16 up, ConvertRun
	// only from 193 up. Alphas on both sides of each cut-off pin this down, so sharing one rule
	// between the paths would fail here.
	struct Case { uint32_t alpha; bool single, run; } cases[] = {
		{ 0, false, false }, { 15, false, false }, { 16, true, false }, { 100, true, false },
		{ 192, true, false }, { 193, true, true }, { 255, true, true },
	};
	for (const Case& c : cases) {
		uint32_t color = Rgba(10, 20, 30, c.alpha);
		EXPECT_EQ((PF::PackColor(color, PF::COLOR_RGBA_5551) & 1) != 0, c.single) << c.alpha;
		uint8_t out[2];
		PF::ConvertRun(out, PF::COLOR_RGBA_5551, &color, PF::COLOR_RGBA_8888, 1);
		// Alpha is bit 0 of the packed value, and the low byte is stored first, so out[0] holds
		// it.
		EXPECT_EQ((out[0] & 1) != 0, c.run) << c.alpha;
	}
}

TEST(USPixelFormatTest, PackedValuesAreLittleEndianAtAnyAlignment) {
	// 0xAA and 0xBB fence the value, so a read that starts early or runs long shows up. Sizes
	// outside 1 to 4 read as 0.
	uint8_t buf[8] = { 0xAA, 0x11, 0x22, 0x33, 0x44, 0xBB, 0, 0 };
	EXPECT_EQ(PF::ReadPackedValue(buf + 1, 1), 0x11u);
	EXPECT_EQ(PF::ReadPackedValue(buf + 1, 2), 0x2211u);
	EXPECT_EQ(PF::ReadPackedValue(buf + 1, 3), 0x332211u);
	EXPECT_EQ(PF::ReadPackedValue(buf + 1, 4), 0x44332211u);
	EXPECT_EQ(PF::ReadPackedValue(buf + 1, 0), 0u);
	EXPECT_EQ(PF::ReadPackedValue(buf + 1, 5), 0u);

	uint8_t out[6] = { 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE };
	// Only the low three bytes are stored, so 0xA1 is dropped and the 0xEE bytes around them must
	// survive.
	PF::WritePackedValue(out + 1, 0xA1B2C3D4, 3);
	const uint8_t want[6] = { 0xEE, 0xD4, 0xC3, 0xB2, 0xEE, 0xEE };
	EXPECT_EQ(std::memcmp(out, want, 6), 0);

	uint8_t rgb[4] = { 0, 1, 2, 3 };
	EXPECT_EQ(PF::ReadColor(rgb + 1, PF::COLOR_RGB_888), Rgba(1, 2, 3, 255));
	EXPECT_EQ(PF::ReadColor(rgb, 9), 0u);
}

TEST(USPixelFormatTest, ConvertRunInChunksEqualsOnePass) {
	const size_t n = 5000;  // chunks of 2048, 2048 and 904
	std::vector<uint32_t> colors = TestColors(n);
	const uint32_t formats[] = { PF::COLOR_A_8, PF::COLOR_RGB_888, PF::COLOR_RGB_565,
		PF::COLOR_RGBA_5551, PF::COLOR_RGBA_4444, PF::COLOR_RGBA_8888 };
	// Source bytes start at an odd address to show no alignment is assumed.
	std::vector<uint8_t> src8888(n * 4 + 1);
	std::memcpy(src8888.data() + 1, colors.data(), n * 4);

	for (uint32_t sf : formats) {
		std::vector<uint8_t> src(n * 4 + 1);
		// Derives the source run in format sf from the same working colours, so every source
		// format is tested on data it can represent.
		PF::ConvertRun(src.data() + 1, sf, src8888.data() + 1, PF::COLOR_RGBA_8888, n);
		uint32_t sb = PF::ColorBytes(sf);
		for (uint32_t df : formats) {
			uint32_t db = PF::ColorBytes(df);
			// The unused first byte is zero in all three buffers, so whole vectors can be
			// compared.
			std::vector<uint8_t> onePass(n * db + 1), pieces(n * db + 1), perPixel(n * db + 1);
			PF::ConvertRun(onePass.data() + 1, df, src.data() + 1, sf, n);
			size_t done = 0;
			for (size_t len : { (size_t)2048, (size_t)2048, (size_t)904 }) {
				PF::ConvertRun(pieces.data() + 1 + done * db, df, src.data() + 1 + done * sb, sf, len);
				done += len;
			}
			for (size_t i = 0; i < n; ++i) {
				uint32_t c = PF::ReadColor(src.data() + 1 + i * sb, sf);
				// The third route decodes one pixel to a working colour and encodes it alone. It
				// encodes with ConvertRun rather than PackColor because the two disagree on 5551
				// alpha.
				PF::ConvertRun(perPixel.data() + 1 + i * db, df, &c, PF::COLOR_RGBA_8888, 1);
			}
			EXPECT_EQ(onePass, pieces) << sf << "->" << df;
			EXPECT_EQ(onePass, perPixel) << sf << "->" << df;
		}
	}

	// The single-pixel path matches the documented packing for every format but 5551.
	for (uint32_t df : formats) {
		// PackColor and ConvertRun give different alpha bits for alphas such as 100, so equality
		// cannot be expected here.
		if (df == PF::COLOR_RGBA_5551) continue;
		uint8_t out[4];
		PF::ConvertRun(out, df, &colors[7], PF::COLOR_RGBA_8888, 1);
		EXPECT_EQ(PF::ReadPackedValue(out, PF::ColorBytes(df)), PF::PackColor(colors[7], df)) << df;
	}
}

TEST(USPixelFormatTest, ConvertRunWithUnknownFormatWritesNothing) {
	uint32_t src[3] = { 1, 2, 3 };
	// Twelve bytes hold three pixels at four bytes each, and the fill pattern exposes a write to
	// any of them.
	uint8_t dst[12];
	std::memset(dst, 0x5A, sizeof dst);
	PF::ConvertRun(dst, PF::COLOR_RGBA_8888, src, 6, 3);
	PF::ConvertRun(dst, 6, src, PF::COLOR_RGBA_8888, 3);
	for (uint8_t b : dst) EXPECT_EQ(b, 0x5A);
}

TEST(USPixelFormatTest, PremultiplyRun) {
	uint8_t px[9];  // one RGBA8888 pixel at an odd address, then another
	// Colour is scaled by alpha / 256 and truncated: 255 * 128 / 256 = 127, where dividing by 255
	// would give 128. Alpha itself is kept, and zero alpha clears the colour.
	const uint8_t in[8] = { 255, 101, 2, 128, 200, 200, 200, 0 };
	std::memcpy(px + 1, in, 8);
	PF::PremultiplyRun(px + 1, PF::COLOR_RGBA_8888, 2);
	const uint8_t want[8] = { 127, 50, 1, 128, 0, 0, 0, 0 };
	EXPECT_EQ(std::memcmp(px + 1, want, 8), 0);

	uint8_t p4[2];
	PF::WritePackedValue(p4, 0xF958, 2);  // r 15, g 9, b 5, alpha 8
	PF::PremultiplyRun(p4, PF::COLOR_RGBA_4444, 1);
	EXPECT_EQ(PF::ReadPackedValue(p4, 2), 0x7428u);  // 15*8/16 = 7, 9*8/16 = 4, 5*8/16 = 2

	uint8_t p5[4];
	PF::WritePackedValue(p5, 0xFFFE, 2);      // alpha bit clear: cleared
	PF::WritePackedValue(p5 + 2, 0x1235, 2);  // set: kept
	PF::PremultiplyRun(p5, PF::COLOR_RGBA_5551, 2);
	EXPECT_EQ(PF::ReadPackedValue(p5, 2), 0u);
	EXPECT_EQ(PF::ReadPackedValue(p5 + 2, 2), 0x1235u);

	uint8_t p565[2] = { 0x34, 0x12 };
	// 565 has no alpha to multiply by, so the pixel must come back unchanged.
	PF::PremultiplyRun(p565, PF::COLOR_RGB_565, 1);
	EXPECT_EQ(PF::ReadPackedValue(p565, 2), 0x1234u);
}

TEST(USPixelMathTest, ChannelArithmetic) {
	uint32_t a = Rgba(0, 100, 255, 10);
	uint32_t b = Rgba(255, 101, 0, 30);
	// Averages round down in each channel: (0 + 255) / 2 = 127 and, for four greens, (100 + 101 +
	// 1 + 255) / 4 = 114.
	EXPECT_EQ(USPixelMath::Average2(a, b), Rgba(127, 100, 127, 20));
	EXPECT_EQ(USPixelMath::Average4(a, b, Rgba(1, 1, 1, 1), Rgba(255, 255, 255, 255)), Rgba(127, 114, 127, 74));

	EXPECT_EQ(USPixelMath::BlendLinear(a, b, 0), a);
	// t = 255 stops short of b by up to one step, rounding down in either direction.
	uint32_t nearB = USPixelMath::BlendLinear(a, b, 255);
	for (int i = 0; i < 4; ++i) {
		int ca = (int)Chan(a, i), cb = (int)Chan(b, i);
		// The floor matters when a channel falls. Integer division would truncate -65025 / 256 to
		// -254 and expect blue 1, while the blend gives 255 - 255 = 0.
		int want = ca + (int)std::floor((cb - ca) * 255 / 256.0);
		EXPECT_EQ((int)Chan(nearB, i), want) << i;
	}
	EXPECT_EQ(Chan(nearB, 0), 254u);  // not 255
	EXPECT_EQ(Chan(nearB, 2), 0u);    // 255 - 254.0039 rounded down
	EXPECT_EQ(USPixelMath::BlendLinear(a, b, 128), Rgba(127, 100, 127, 20));

	uint32_t tl = Rgba(0, 0, 0, 0), tr = Rgba(200, 0, 0, 0), bl = Rgba(0, 200, 0, 0), br = Rgba(200, 200, 200, 200);
	// The first weight runs left to right, the second top to bottom. Red is 200 in both right
	// corners, giving 100; blue is 200 in one corner only, giving 50.
	EXPECT_EQ(USPixelMath::BlendBilinear(tl, tr, bl, br, 128, 128), Rgba(100, 100, 50, 50));
	EXPECT_EQ(USPixelMath::BlendBilinear(tl, tr, bl, br, 0, 0), tl);
	// Each axis switches to the far side at 128, independently of the other.
	EXPECT_EQ(USPixelMath::PickNearest(tl, tr, bl, br, 127, 127), tl);
	EXPECT_EQ(USPixelMath::PickNearest(tl, tr, bl, br, 128, 0), tr);
	EXPECT_EQ(USPixelMath::PickNearest(tl, tr, bl, br, 0, 128), bl);
	EXPECT_EQ(USPixelMath::PickNearest(tl, tr, bl, br, 255, 255), br);
	EXPECT_EQ(USPixelMath::PackRGBA(1, 2, 3, 4), 0x04030201u);
}

TEST(USColorVecTest, ConversionsAndArithmetic) {
	USColorVec c;
	// Bytes map to floats by dividing by 255, so 51 gives 0.2 and 102 gives 0.4.
	c.SetRGBA(Rgba(255, 0, 51, 102));
	EXPECT_FLOAT_EQ(c.mR, 1.0f);
	EXPECT_FLOAT_EQ(c.mG, 0.0f);
	EXPECT_FLOAT_EQ(c.mB, 0.2f);
	EXPECT_FLOAT_EQ(c.mA, 0.4f);

	c.Set(0.5f, 1.0f, 0.999f, 0.0f);
	EXPECT_EQ(c.PackRGBA(), Rgba(127, 255, 254, 0));  // truncated
	// Out-of-range channels clamp instead of wrapping within their byte (1.2 once gave 50).
	c.Set(1.2f, -0.5f, 0.0f / 0.0f, 300.0f);
	// The third channel is NaN, which fails every ordered comparison, yet it must pack as 0.
	EXPECT_EQ(c.PackRGBA(), Rgba(255, 0, 0, 255));

	USColorVec from(0, 0.5f, 1, 1), to(1, 0.5f, 0, 0), mid;
	mid.Lerp(from, to, 0.25f);
	EXPECT_FLOAT_EQ(mid.mR, 0.25f);
	EXPECT_FLOAT_EQ(mid.mG, 0.5f);
	EXPECT_FLOAT_EQ(mid.mB, 0.75f);
	mid.AddComponents(USColorVec(0.25f, 0.25f, 0.25f, 0.25f));
	mid.MultiplyComponents(USColorVec(2, 2, 2, 2));
	EXPECT_FLOAT_EQ(mid.mR, 1.0f);
	// Alpha goes 0.75 + 0.25 = 1, then doubles to 2: the arithmetic does not clamp, unlike
	// PackRGBA.
	EXPECT_FLOAT_EQ(mid.mA, 2.0f);
}
