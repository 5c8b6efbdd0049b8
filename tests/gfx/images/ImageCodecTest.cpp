// ImageCodecTest.cpp: decoding PNG (every colour type, depth and interlace), JPEG and WebP
// with the transform flags; writing PNG and reading it back; truncated, bit-flipped and
// oversized files, which must leave the image empty and the process whole.
#include "ImageFixtures.h"
#include <core/streams/USChunkedStream.h>

#include <gtest/gtest.h>
#include <zlib.h>
#include <cstdlib>
#include <string>

using namespace fixtures;

namespace {

/// The colour that one pixel of format colorFormat holds once colour converts into it (the
/// decoders convert whole rows with the run converter).
uint32_t Converted(uint32_t color, uint32_t colorFormat) {
	// Four bytes hold a pixel of the widest format used here; a narrower one fills only the first
	// bytes and the rest stay zero.
	uint8_t packed[4] = {};
	USPixelFormat::ConvertRun(packed, colorFormat, &color, USPixelFormat::COLOR_RGBA_8888, 1);
	return USPixelFormat::ReadColor(packed, colorFormat);
}

// Scales each colour channel by alpha with a shift by 8, not a division by 255, and keeps alpha
// itself. Channel 200 at alpha 128 gives 25600 >> 8 = 100, but at alpha 255 it gives 199, so even
// opaque colours drop by one. Expected values must round in this same way.
uint32_t Premultiplied(uint32_t color) {
	uint32_t a = color >> 24;
	return RGBA(((color & 0xFF) * a) >> 8, (((color >> 8) & 0xFF) * a) >> 8, (((color >> 16) & 0xFF) * a) >> 8, a);
}

// Packs the colour first and premultiplies the packed pixel, so the rounding falls on channels
// already cut to the format's depth. Premultiplied does the opposite: it works on 8-bit channels
// before any packing, and in narrow formats the two orders can give different results.
uint32_t PremultipliedIn(uint32_t color, uint32_t colorFormat) {
	uint8_t packed[4] = {};
	USPixelFormat::ConvertRun(packed, colorFormat, &color, USPixelFormat::COLOR_RGBA_8888, 1);
	USPixelFormat::PremultiplyRun(packed, colorFormat, 1);
	return USPixelFormat::ReadColor(packed, colorFormat);
}

// Returns the largest difference among the four bytes, alpha included, not their sum: 0xFF102030
// against 0xFF132030 gives 3.
int ChannelDistance(uint32_t a, uint32_t b) {
	int worst = 0;
	for (int shift = 0; shift < 32; shift += 8) {
		worst = std::max(worst, std::abs((int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF)));
	}
	return worst;
}

// The palette figure appears for every colour type, because Palette() falls back to 2^depth: a
// 4-bit grey file reads "palette 16" although it has none.
std::string Describe(const PNGFixture& fixture) {
	return "type " + std::to_string(fixture.mColorType) + " depth " + std::to_string(fixture.mBitDepth) +
	       (fixture.mInterlaced ? " interlaced" : "") + " palette " + std::to_string(fixture.Palette()) + " trns " +
	       std::to_string(fixture.mAlphaCount);
}

/// Checks every pixel of image against the fixture's colours (converted to the image's format).
void ExpectPixels(const KOVAImage& image, const PNGFixture& fixture, uint32_t transform, const std::string& what) {
	// Both loops stop after three mismatches, so one badly decoded picture does not flood the log.
	int failures = 0;
	// The bounds are the fixture's, not the image's, so an image padded to powers of two is
	// compared over the picture area alone; callers check the padding themselves.
	for (uint32_t y = 0; y < fixture.mHeight && failures < 3; ++y) {
		for (uint32_t x = 0; x < fixture.mWidth && failures < 3; ++x) {
			uint32_t expected = fixture.Color(x, y);
			// Premultiplying is the only flag that has to be passed in. The effect of quantizing
			// or expanding a palette is read from the image's own formats, which callers compare
			// with their tables.
			bool premultiply = transform & KOVAImage::PREMULTIPLY_ALPHA;
			if (image.GetPixelFormat() == USPixelFormat::PIXEL_TRUECOLOR) {
				// Rows are premultiplied once they are in the image's format...
				expected = Converted(expected, image.GetColorFormat());
				if (premultiply) expected = PremultipliedIn(expected, image.GetColorFormat());
			} else {
				// ...palette entries before they are packed.
				if (premultiply) expected = Premultiplied(expected);
				expected = Converted(expected, image.GetColorFormat());
			}
			if (image.GetColor((int32_t)x, (int32_t)y) != expected) {
				++failures;
				ADD_FAILURE() << what << " at " << x << "," << y << std::hex << ": got " << image.GetColor((int32_t)x, (int32_t)y)
				              << " expected " << expected;
			}
		}
	}
}

/// A PNG from raw chunks (signature, IHDR with any size, an empty IDAT, IEND).
Bytes HandMadePNG(uint32_t width, uint32_t height, uint8_t colorType) {
	// Builds one chunk: big-endian length, four-letter type, data, CRC. The sum has to be right,
	// or a decoder could reject the file for damage before the declared size is ever judged.
	auto chunk = [](const char* type, const Bytes& data) {
		Bytes out;
		auto be32 = [&out](uint32_t v) {
			// Most significant byte first, as PNG stores integers: 65536 becomes 00 01 00 00.
			for (int shift = 24; shift >= 0; shift -= 8) out.push_back((char)(v >> shift));
		};
		// The length counts the data alone, without the type or the CRC.
		be32((uint32_t)data.size());
		Bytes body = std::string(type, 4) + data;
		out += body;
		// The CRC covers type and data but not the length, which is why body joins those two.
		be32((uint32_t)crc32(0, (const Bytef*)body.data(), (uInt)body.size()));
		return out;
	};
	Bytes ihdr;
	for (uint32_t v : {width, height}) {
		for (int shift = 24; shift >= 0; shift -= 8) ihdr.push_back((char)(v >> shift));
	}
	// Depth 8, the colour type, then zeros for compression, filter and interlace. With the two
	// sizes this makes the 13 bytes an IHDR must have.
	ihdr += std::string("\x08", 1) + (char)colorType + std::string(3, '\0');
	// The explicit length matters: the bytes include zeros, and a plain C-string constructor would
	// stop at the first, after three bytes.
	const Bytes emptyDeflate("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
	return Bytes("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", emptyDeflate) + chunk("IEND", "");
}

} // namespace

// Encodes each case plain and interlaced, then loads it as stored, padded to powers of two and,
// for indexed results, expanded to true colour. One fixture predicts the pixels of every load.
TEST(ImageCodecTest, PNGEveryColourTypeDepthAndInterlace) {
	struct Case {
		int colorType;
		int depth;
		// Zero stands for the full 2^depth entries; files without a palette ignore it.
		uint32_t paletteSize;
		// Any tRNS entry moves the expected colour format from RGB_888 to RGBA_8888, even when
		// only some palette entries carry alpha.
		uint32_t alphaCount;
		uint32_t pixelFormat;  // with transform 0
		uint32_t colorFormat;
	};
	using PF = USPixelFormat;
	const Case cases[] = {
		{PNG_COLOR_TYPE_GRAY, 1, 0, 0, PF::PIXEL_TRUECOLOR, PF::COLOR_A_8},
		{PNG_COLOR_TYPE_GRAY, 2, 0, 0, PF::PIXEL_TRUECOLOR, PF::COLOR_A_8},
		{PNG_COLOR_TYPE_GRAY, 4, 0, 0, PF::PIXEL_TRUECOLOR, PF::COLOR_A_8},
		{PNG_COLOR_TYPE_GRAY, 8, 0, 0, PF::PIXEL_TRUECOLOR, PF::COLOR_A_8},
		{PNG_COLOR_TYPE_GRAY, 16, 0, 0, PF::PIXEL_TRUECOLOR, PF::COLOR_A_8},
		{PNG_COLOR_TYPE_RGB, 8, 0, 0, PF::PIXEL_TRUECOLOR, PF::COLOR_RGB_888},
		{PNG_COLOR_TYPE_RGB, 16, 0, 0, PF::PIXEL_TRUECOLOR, PF::COLOR_RGB_888},
		{PNG_COLOR_TYPE_RGB_ALPHA, 8, 0, 0, PF::PIXEL_TRUECOLOR, PF::COLOR_RGBA_8888},
		{PNG_COLOR_TYPE_RGB_ALPHA, 16, 0, 0, PF::PIXEL_TRUECOLOR, PF::COLOR_RGBA_8888},
		{PNG_COLOR_TYPE_PALETTE, 1, 0, 0, PF::PIXEL_INDEX_4, PF::COLOR_RGB_888},
		{PNG_COLOR_TYPE_PALETTE, 2, 0, 2, PF::PIXEL_INDEX_4, PF::COLOR_RGBA_8888},
		{PNG_COLOR_TYPE_PALETTE, 4, 0, 0, PF::PIXEL_INDEX_4, PF::COLOR_RGB_888},
		{PNG_COLOR_TYPE_PALETTE, 4, 0, 16, PF::PIXEL_INDEX_4, PF::COLOR_RGBA_8888},
		// Eight-bit files with a small palette are common: they are stored as 4-bit indices.
		{PNG_COLOR_TYPE_PALETTE, 8, 16, 0, PF::PIXEL_INDEX_4, PF::COLOR_RGB_888},
		{PNG_COLOR_TYPE_PALETTE, 8, 200, 0, PF::PIXEL_INDEX_8, PF::COLOR_RGB_888},
		{PNG_COLOR_TYPE_PALETTE, 8, 256, 100, PF::PIXEL_INDEX_8, PF::COLOR_RGBA_8888},
	};
	for (const Case& c : cases) {
		for (bool interlaced : {false, true}) {
			PNGFixture fixture;
			fixture.mColorType = c.colorType;
			fixture.mBitDepth = c.depth;
			fixture.mPaletteSize = c.paletteSize;
			fixture.mAlphaCount = c.alphaCount;
			fixture.mInterlaced = interlaced;
			Bytes file = EncodePNG(fixture);
			// EncodePNG returns no bytes when libpng reports an error, so a fixture that cannot be
			// encoded stops here and is not mistaken for a decoder failure.
			ASSERT_FALSE(file.empty()) << Describe(fixture);

			KOVAImage image;
			ASSERT_TRUE(LoadBytes(image, file, 0)) << Describe(fixture);
			EXPECT_EQ(image.GetWidth(), fixture.mWidth);
			EXPECT_EQ(image.GetHeight(), fixture.mHeight);
			EXPECT_EQ(image.GetPixelFormat(), c.pixelFormat) << Describe(fixture);
			EXPECT_EQ(image.GetColorFormat(), c.colorFormat) << Describe(fixture);
			ExpectPixels(image, fixture, 0, Describe(fixture));

			// Sizes rounded up to powers of two: the same pixels, zeros right and below.
			KOVAImage padded;
			ASSERT_TRUE(LoadBytes(padded, file, KOVAImage::POW_TWO)) << Describe(fixture);
			// The fixture's default 13 x 11 rounds up to 16 on both sides.
			EXPECT_EQ(padded.GetWidth(), 16u);
			EXPECT_EQ(padded.GetHeight(), 16u);
			ExpectPixels(padded, fixture, 0, Describe(fixture) + " padded");
			for (int32_t y = 0; y < 16; ++y) {
				// Visits just the padding: rows 0 to 10 start at column 13, rows 11 to 15 at
				// column 0.
				for (int32_t x = y < (int32_t)fixture.mHeight ? (int32_t)fixture.mWidth : 0; x < 16; ++x) {
					// Compares the raw pixel, not its colour. In an indexed image the padding is
					// index 0, and the fixture's entry 0 is green 255, blue 1, so its colour is
					// not zero.
					ASSERT_EQ(padded.GetPixel(x, y), 0u) << Describe(fixture) << " padded at " << x << "," << y;
				}
			}
			if (c.pixelFormat != PF::PIXEL_TRUECOLOR) {
				// The raw index, read the way GetPixel packs nibbles, is the file's index.
				EXPECT_EQ(image.GetPixel(1, 0), fixture.Sample(1, 0, 0)) << Describe(fixture);
				// The last pixel of the picture: (12 + 3 * 10) % 16 = 10 with sixteen entries.
				// Column 12 is even and column 1 odd, so the two checks read both halves of a byte
				// in 4-bit images.
				EXPECT_EQ(image.GetPixel(12, 10), fixture.Sample(12, 10, 0)) << Describe(fixture);

				KOVAImage expanded;
				// Expanding replaces indices by palette colours but keeps the palette's colour
				// format, so the same expected colours apply.
				ASSERT_TRUE(LoadBytes(expanded, file, KOVAImage::TRUECOLOR)) << Describe(fixture);
				EXPECT_EQ(expanded.GetPixelFormat(), PF::PIXEL_TRUECOLOR);
				EXPECT_EQ(expanded.GetColorFormat(), c.colorFormat);
				ExpectPixels(expanded, fixture, 0, Describe(fixture) + " expanded");
			}
		}
	}
}

// The file itself is valid, with two 8-bit channels, so the refusal comes from its colour type and
// not from damage. The image must also report no colour format afterwards.
TEST(ImageCodecTest, GreyWithAlphaIsNotTaken) {
	PNGFixture fixture;
	fixture.mColorType = PNG_COLOR_TYPE_GRAY_ALPHA;
	KOVAImage image;
	EXPECT_FALSE(LoadBytes(image, EncodePNG(fixture), 0));
	EXPECT_FALSE(image.IsOK());
	EXPECT_EQ(image.GetColorFormat(), KOVAImage::COLOR_FMT_NONE);
}

TEST(ImageCodecTest, TransformFlags) {
	using PF = USPixelFormat;
	struct Case {
		int colorType;
		uint32_t paletteSize;
		// With 200 entries and 150 alphas, entries 150 to 199 stay opaque, so premultiplying meets
		// both kinds in one palette.
		uint32_t alphaCount;
		uint32_t transform;
		uint32_t colorFormat;
	};
	const uint32_t Q = KOVAImage::QUANTIZE, P = KOVAImage::PREMULTIPLY_ALPHA;
	const Case cases[] = {
		{PNG_COLOR_TYPE_RGB_ALPHA, 0, 0, Q, PF::COLOR_RGBA_4444},
		{PNG_COLOR_TYPE_RGB_ALPHA, 0, 0, Q | KOVAImage::QUANTIZE_TO_5551, PF::COLOR_RGBA_5551},
		{PNG_COLOR_TYPE_RGB, 0, 0, Q, PF::COLOR_RGB_565},
		{PNG_COLOR_TYPE_GRAY, 0, 0, Q, PF::COLOR_A_8},
		{PNG_COLOR_TYPE_RGB_ALPHA, 0, 0, P, PF::COLOR_RGBA_8888},
		{PNG_COLOR_TYPE_RGB_ALPHA, 0, 0, P | Q, PF::COLOR_RGBA_4444},
		{PNG_COLOR_TYPE_PALETTE, 200, 150, P, PF::COLOR_RGBA_8888},
		{PNG_COLOR_TYPE_PALETTE, 200, 150, P | Q, PF::COLOR_RGBA_4444},
		{PNG_COLOR_TYPE_PALETTE, 200, 150, P | KOVAImage::TRUECOLOR, PF::COLOR_RGBA_8888},
	};
	for (const Case& c : cases) {
		for (bool interlaced : {false, true}) {
			PNGFixture fixture;
			// Neither side is a power of two, so POW_TWO has to grow both: 100 to 128 and 60 to
			// 64.
			fixture.mWidth = 100;
			fixture.mHeight = 60;
			fixture.mColorType = c.colorType;
			fixture.mPaletteSize = c.paletteSize;
			fixture.mAlphaCount = c.alphaCount;
			fixture.mInterlaced = interlaced;
			Bytes file = EncodePNG(fixture);
			// Each transform runs with and without padding, which must change the size and nothing
			// inside the picture.
			for (uint32_t pow2 : {0u, (uint32_t)KOVAImage::POW_TWO}) {
				std::string what = Describe(fixture) + " transform " + std::to_string(c.transform | pow2);
				KOVAImage image;
				ASSERT_TRUE(LoadBytes(image, file, c.transform | pow2)) << what;
				EXPECT_EQ(image.GetColorFormat(), c.colorFormat) << what;
				EXPECT_EQ(image.GetWidth(), pow2 ? 128u : 100u) << what;
				EXPECT_EQ(image.GetHeight(), pow2 ? 64u : 60u) << what;
				ExpectPixels(image, fixture, c.transform, what);
				if (pow2) {
					// Column 100 is the first past the picture, (127, 63) the far corner and row
					// 60 the first below, so both edges of the padding are probed.
					EXPECT_EQ(image.GetPixel(100, 0), 0u) << what << ": right of the picture is zero";
					EXPECT_EQ(image.GetPixel(127, 63), 0u) << what;
					EXPECT_EQ(image.GetPixel(0, 60), 0u) << what << ": below the picture is zero";
				}
			}
		}
	}
}

TEST(ImageCodecTest, JPEG) {
	using PF = USPixelFormat;
	struct Case {
		int components;
		// In order: progressive, JFIF header present, bytes in the extra marker. Empty braces mean
		// baseline with JFIF and no marker.
		JPEGOptions options;
		uint32_t transform;
		bool loads;
		// Refused files carry 0 here; the loop moves on before reading it.
		uint32_t colorFormat;
	};
	const Case cases[] = {
		{1, {}, 0, true, PF::COLOR_A_8},
		{3, {}, 0, true, PF::COLOR_RGB_888},
		{3, {}, KOVAImage::QUANTIZE, true, PF::COLOR_RGB_565},
		{3, {}, KOVAImage::POW_TWO, true, PF::COLOR_RGB_888},
		{3, {true, true, 0}, 0, true, PF::COLOR_RGB_888},        // progressive
		{3, {false, true, 5000}, 0, true, PF::COLOR_RGB_888},    // a marker longer than one read to skip
		{1, {false, true, 65000}, 0, true, PF::COLOR_A_8},
		{4, {}, 0, false, 0},                                    // CMYK is not taken
		{3, {false, false, 0}, 0, false, 0},                     // starts FF D8 FF DB: not recognised
	};
	for (const Case& c : cases) {
		std::string what = std::to_string(c.components) + " components, transform " + std::to_string(c.transform) +
		                   (c.options.mProgressive ? " progressive" : "") + (c.options.mJFIF ? "" : " without JFIF") +
		                   " marker " + std::to_string(c.options.mCommentBytes);
		// The flat 16 x 16 areas line up with JPEG's 8 x 8 blocks, so no coded block straddles two
		// colours and the decode stays close to the source.
		Bytes file = EncodeJPEG(48, 40, c.components, c.options);
		KOVAImage image;
		EXPECT_EQ(LoadBytes(image, file, c.transform), c.loads) << what;
		if (!c.loads) {
			EXPECT_FALSE(image.IsOK()) << what;
			continue;
		}
		bool pow2 = c.transform & KOVAImage::POW_TWO;
		EXPECT_EQ(image.GetWidth(), pow2 ? 64u : 48u) << what;
		EXPECT_EQ(image.GetHeight(), pow2 ? 64u : 40u) << what;
		EXPECT_EQ(image.GetColorFormat(), c.colorFormat) << what;
		// The same pixels as libjpeg's own decode, and close to the colours encoded.
		uint32_t components = 0;
		std::vector<uint8_t> reference = DecodeJPEGReference(file, &components);
		int worst = 0, mismatches = 0;
		for (uint32_t y = 0; y < 40; ++y) {
			for (uint32_t x = 0; x < 48; ++x) {
				const uint8_t* p = &reference[((size_t)y * 48 + x) * components];
				// Grey is expected as alpha over black, the same convention the PNG fixture uses.
				uint32_t decoded = components == 1 ? RGBA(0, 0, 0, p[0]) : RGBA(p[0], p[1], p[2], 255);
				// Adds one for each differing pixel, so a bad decode gives a single count per case
				// instead of up to 1920 failures.
				mismatches += image.GetColor((int32_t)x, (int32_t)y) != Converted(decoded, c.colorFormat);
				// Recomputes the colour that was encoded: x 20, y 35, channel 1 gives 60 + 200 +
				// 70 = 330, masked to 74.
				uint32_t encoded = c.components == 1 ? RGBA(0, 0, 0, JPEGBlockColor(x, y, 0))
				                                     : RGBA(JPEGBlockColor(x, y, 0), JPEGBlockColor(x, y, 1), JPEGBlockColor(x, y, 2), 255);
				// The source colour goes through the same conversion as the image, so a 565 result
				// is measured against a 565 source and only the coding error remains.
				worst = std::max(worst, ChannelDistance(image.GetColor((int32_t)x, (int32_t)y), Converted(encoded, c.colorFormat)));
			}
		}
		EXPECT_EQ(mismatches, 0) << what;
		// One step of a five-bit channel is about 8 levels, and a small coding error can tip a
		// value over it. A limit of 12 admits one such step but not two.
		EXPECT_LE(worst, c.colorFormat == PF::COLOR_RGB_565 ? 12 : 6) << what;
		if (pow2) {
			EXPECT_EQ(image.GetPixel(50, 45), 0u) << what;
		}
	}
}

TEST(ImageCodecTest, WebP) {
	using PF = USPixelFormat;
	struct Case {
		bool alpha;
		bool lossless;
		uint32_t transform;
		uint32_t colorFormat;
	};
	const Case cases[] = {
		{true, true, 0, PF::COLOR_RGBA_8888},
		{false, true, 0, PF::COLOR_RGB_888},
		{true, false, 0, PF::COLOR_RGBA_8888},
		{false, false, 0, PF::COLOR_RGB_888},
		{true, true, KOVAImage::QUANTIZE | KOVAImage::POW_TWO, PF::COLOR_RGBA_4444},
		{true, true, KOVAImage::PREMULTIPLY_ALPHA, PF::COLOR_RGBA_8888},
		{false, true, KOVAImage::QUANTIZE, PF::COLOR_RGB_565},
	};
	for (const Case& c : cases) {
		std::string what = std::string(c.alpha ? "alpha" : "opaque") + (c.lossless ? " lossless" : " lossy") + " transform " +
		                   std::to_string(c.transform);
		// 17 x 9 lies just past 16 and 8, so padding has to go up to 32 x 16.
		Bytes file = EncodeWebP(17, 9, c.alpha, c.lossless);
		KOVAImage image;
		ASSERT_TRUE(LoadBytes(image, file, c.transform)) << what;
		EXPECT_EQ(image.GetColorFormat(), c.colorFormat) << what;
		bool pow2 = c.transform & KOVAImage::POW_TWO;
		EXPECT_EQ(image.GetWidth(), pow2 ? 32u : 17u) << what;
		EXPECT_EQ(image.GetHeight(), pow2 ? 16u : 9u) << what;
		// Lossless files give back the pattern; lossy ones what libwebp itself decodes.
		std::vector<uint8_t> rgba = c.lossless ? PatternRGBA(17, 9, c.alpha) : DecodeWebPReference(file);
		int mismatches = 0;
		for (uint32_t y = 0; y < 9; ++y) {
			for (uint32_t x = 0; x < 17; ++x) {
				// Four bytes per pixel even for opaque files, as both sources of expected pixels
				// deliver RGBA.
				const uint8_t* p = &rgba[((size_t)y * 17 + x) * 4];
				uint32_t expected = Converted(RGBA(p[0], p[1], p[2], p[3]), c.colorFormat);
				if (c.transform & KOVAImage::PREMULTIPLY_ALPHA) expected = PremultipliedIn(expected, c.colorFormat);
				mismatches += image.GetColor((int32_t)x, (int32_t)y) != expected;
			}
		}
		EXPECT_EQ(mismatches, 0) << what;
	}
}

// Overwrites the size field of the RIFF header with values too small, too large and at the integer
// limits, while the real data stays the same length.
TEST(ImageCodecTest, WebPNeverReadsPastItsData) {
	Bytes file = EncodeWebP(16, 16, true, true);
	for (uint32_t riffSize : {0u, 4u, (uint32_t)file.size() - 20, (uint32_t)file.size() + 100, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
		Bytes changed = file;
		// Bytes 4 to 7 hold the size, least significant first: 0x7FFFFFFF is stored as FF FF FF
		// 7F.
		for (int i = 0; i < 4; ++i) changed[4 + i] = (char)(riffSize >> (8 * i));
		KOVAImage image;
		LoadBytes(image, changed, 0);  // whatever the decoder makes of it, within the bytes read
		// Loading may succeed or fail, but a picture that does come out must keep its width, since
		// the changed field does not hold it.
		if (image.IsOK()) {
			EXPECT_EQ(image.GetWidth(), 16u) << riffSize;
		}
	}
}

TEST(ImageCodecTest, WritePNGAndReadBack) {
	using PF = USPixelFormat;
	struct Case {
		uint32_t pixelFormat;
		uint32_t colorFormat;
		uint32_t loadedFormat;
	};
	// PNG holds 8-bit grey, RGB and RGBA: other formats come back widened.
	const Case cases[] = {
		{PF::PIXEL_TRUECOLOR, PF::COLOR_RGBA_8888, PF::COLOR_RGBA_8888},
		{PF::PIXEL_TRUECOLOR, PF::COLOR_RGB_888, PF::COLOR_RGB_888},
		{PF::PIXEL_TRUECOLOR, PF::COLOR_A_8, PF::COLOR_A_8},
		{PF::PIXEL_TRUECOLOR, PF::COLOR_RGB_565, PF::COLOR_RGB_888},
		{PF::PIXEL_TRUECOLOR, PF::COLOR_RGBA_5551, PF::COLOR_RGBA_8888},
		{PF::PIXEL_TRUECOLOR, PF::COLOR_RGBA_4444, PF::COLOR_RGBA_8888},
		{PF::PIXEL_INDEX_4, PF::COLOR_RGB_888, PF::COLOR_RGB_888},
		{PF::PIXEL_INDEX_8, PF::COLOR_RGBA_8888, PF::COLOR_RGBA_8888},
		{PF::PIXEL_INDEX_8, PF::COLOR_RGBA_4444, PF::COLOR_RGBA_8888},
	};
	for (const Case& c : cases) {
		std::string what = "pixel format " + std::to_string(c.pixelFormat) + " colour format " + std::to_string(c.colorFormat);
		KOVAImage image;
		// Seven columns make a row of 4-bit indices end halfway through a byte.
		ASSERT_TRUE(image.Init(7, 5, c.colorFormat, c.pixelFormat));
		// RGBA masks each channel to 8 bits, so the values wrap: entry 100 is red 244, green 155,
		// blue 76, alpha 211.
		for (uint32_t i = 0; i < 256; ++i) image.SetPaletteColor(i, RGBA(i * 5, 255 - i, i * 11, 255 - i * 3));
		for (int32_t y = 0; y < 5; ++y) {
			for (int32_t x = 0; x < 7; ++x) {
				uint32_t color = RGBA(Pattern(x, y, 0), Pattern(x, y, 1), Pattern(x, y, 2), Pattern(x, y, 3));
				if (c.pixelFormat == PF::PIXEL_TRUECOLOR) image.SetColor(x, y, color);
				else image.SetPixel(x, y, Pattern(x, y, 0));
			}
		}
		USChunkedStream stream;
		ASSERT_TRUE(image.WritePNG(stream)) << what;
		// Loading has to start at the file's first byte, so the cursor goes back after writing.
		stream.SetCursor(0);
		KOVAImage loaded;
		ASSERT_TRUE(loaded.Load(stream, 0)) << what;
		// Indexed images also come back as true colour: the palette is resolved on the way out,
		// not stored in the file.
		EXPECT_EQ(loaded.GetPixelFormat(), (uint32_t)PF::PIXEL_TRUECOLOR) << what;
		EXPECT_EQ(loaded.GetColorFormat(), c.loadedFormat) << what;
		EXPECT_EQ(loaded.GetWidth(), 7u);
		EXPECT_EQ(loaded.GetHeight(), 5u);
		for (int32_t y = 0; y < 5; ++y) {
			for (int32_t x = 0; x < 7; ++x) {
				// Compares with what the source image reports, not with the colour passed to
				// SetColor, so precision lost when a narrow format stored it is not counted
				// against the PNG.
				EXPECT_EQ(loaded.GetColor(x, y), image.GetColor(x, y)) << what << " at " << x << "," << y;
			}
		}
	}

	KOVAImage empty;
	USChunkedStream stream;
	EXPECT_FALSE(empty.WritePNG(stream)) << "nothing to write";
	EXPECT_EQ(stream.GetLength(), 0u);

	// A stream that takes only 40 bytes: the writer gives up cleanly.
	KOVAImage image;
	ASSERT_TRUE(image.Init(64, 64, USPixelFormat::COLOR_RGBA_8888));
	char small[40];
	USBlockStream full;
	// The last argument is 0 because the buffer holds nothing yet; LoadBytes passes the full size
	// there, as its bytes are ready to read. A PNG's signature and IHDR take 33 bytes, so 40 run
	// out soon after the header.
	full.SetBuffer(small, sizeof(small), 0);
	EXPECT_FALSE(image.WritePNG(full));
}

TEST(ImageCodecTest, SizesPastTheCapsAreRefused) {
	KOVAImage image;
	// The pixel count is 2^32, which would wrap to 0 in 32-bit arithmetic and look small.
	EXPECT_FALSE(image.Init(65536, 65536, USPixelFormat::COLOR_RGBA_8888));
	EXPECT_FALSE(image.IsOK());
	EXPECT_EQ(image.GetWidth(), 0u);
	// Each side is within its limit here; the product is what is refused. The later call with
	// height 2 shows that the width alone is acceptable.
	EXPECT_FALSE(image.Init(KOVAImage::MAX_DIMENSION, KOVAImage::MAX_DIMENSION, USPixelFormat::COLOR_RGBA_8888))
		<< "4 GiB: past the bitmap cap";
	EXPECT_FALSE(image.Init(4, 4, KOVAImage::COLOR_FMT_NONE)) << "colour formats past the last";
	EXPECT_FALSE(image.Init(4, 4, USPixelFormat::COLOR_RGBA_8888, KOVAImage::PIXEL_FMT_NONE));
	// The same object must still accept a valid size after several refusals.
	ASSERT_TRUE(image.Init(KOVAImage::MAX_DIMENSION, 2, USPixelFormat::COLOR_RGBA_8888));
	// Four bytes per pixel with no padding between rows.
	EXPECT_EQ(image.GetBitmapSize(), (size_t)KOVAImage::MAX_DIMENSION * 2 * 4);

	// Headers that ask for too much: refused before anything is read or allocated.
	for (auto size : {std::make_pair(65536u, 1u), std::make_pair(1u, 65536u), std::make_pair(32768u, 32768u),
	                  std::make_pair(0x7FFFFFFFu, 0x7FFFFFFFu)}) {
		// The header claims a size with no pixels behind it, which a real encoder would not write.
		// On the first pass the image still holds the bitmap set up above, so a refused load must
		// drop that too.
		EXPECT_FALSE(LoadBytes(image, HandMadePNG(size.first, size.second, PNG_COLOR_TYPE_RGB_ALPHA), 0)) << size.first;
		EXPECT_FALSE(image.IsOK());
	}
	// JPEG's 16-bit size fields can hold this width, so libjpeg can write a genuine file for it.
	EXPECT_FALSE(LoadBytes(image, EncodeJPEG(KOVAImage::MAX_DIMENSION + 8, 1, 1), 0));
	EXPECT_FALSE(image.IsOK());
}

TEST(ImageCodecTest, TruncatedAndBitFlippedFilesLeaveTheImageEmpty) {
	PNGFixture rgba;
	rgba.mWidth = 64;
	rgba.mHeight = 64;
	PNGFixture palette;
	palette.mWidth = 64;
	palette.mHeight = 64;
	palette.mColorType = PNG_COLOR_TYPE_PALETTE;
	palette.mBitDepth = 4;
	palette.mInterlaced = true;
	const std::pair<std::string, Bytes> files[] = {
		{"png rgba", EncodePNG(rgba)},
		{"png palette interlaced", EncodePNG(palette)},
		{"jpeg", EncodeJPEG(64, 64, 3)},
		{"jpeg progressive", EncodeJPEG(64, 64, 3, {true, true, 0})},
		{"webp lossless", EncodeWebP(64, 64, true, true)},
		{"webp lossy", EncodeWebP(64, 64, true, false)},
	};
	for (const auto& file : files) {
		// One image serves every load of a file, so the first cut load follows a good one and must
		// clear its picture.
		KOVAImage image;
		ASSERT_TRUE(LoadBytes(image, file.second, 0)) << file.first;
		// Cut anywhere before the picture data ends: nothing is kept.
		for (size_t percent = 0; percent < 95; percent += 5) {
			// Lengths run from 0, an empty input, up to 90 percent of the file.
			size_t length = file.second.size() * percent / 100;
			EXPECT_FALSE(LoadBytes(image, file.second.substr(0, length), 0)) << file.first << " cut at " << length;
			EXPECT_FALSE(image.IsOK()) << file.first << " cut at " << length;
			// A baseline JPEG cut short but closed with an end-of-image marker is no more
			// complete. (A progressive one cut between two scans is: it has fewer details.)
			if (file.first != "jpeg progressive") {
				// The marker is appended to the PNG and WebP cuts as well, where it is merely two
				// stray bytes that must not help either.
				EXPECT_FALSE(LoadBytes(image, file.second.substr(0, length) + "\xFF\xD9", 0)) << file.first << " cut at " << length;
			}
		}
		// Flipped bits: the decoders either give up (image empty) or make a picture of a
		// size they were told; they never read or write outside their blocks.
		for (size_t i = 0; i < file.second.size(); i += 7) {
			Bytes changed = file.second;
			// Stepping by 7 while taking i % 8 moves through all bit positions: offsets 0, 7, 14
			// and 21 flip bits 0, 7, 6 and 5.
			changed[i] = (char)(changed[i] ^ (1 << (i % 8)));
			// Runs each damaged file with no transform and again with the five lowest transform
			// bits set together.
			for (uint32_t transform : {0u, 31u}) {
				bool loaded = LoadBytes(image, changed, transform);
				// The return value and the image's state must agree, so a failed load cannot leave
				// the picture of an earlier one behind.
				EXPECT_EQ(loaded, image.IsOK());
				if (loaded) {
					// A flipped bit in a header can declare another size, so the caps are checked
					// and not the original 64 x 64.
					EXPECT_LE(image.GetWidth(), KOVAImage::MAX_DIMENSION);
					EXPECT_LE(image.GetBitmapSize(), KOVAImage::MAX_BITMAP_BYTES);
				}
			}
		}
	}
	// Inputs that end at or before their first header: nothing at all, a bare RIFF/WEBP header
	// with a huge size, the first four bytes of a JPEG, and a lone PNG signature.
	KOVAImage image;
	EXPECT_FALSE(LoadBytes(image, "", 0));
	EXPECT_FALSE(LoadBytes(image, "RIFF\xff\xff\xff\xffWEBP", 0));
	EXPECT_FALSE(LoadBytes(image, "\xff\xd8\xff\xe0", 0));
	EXPECT_FALSE(LoadBytes(image, Bytes("\x89PNG\r\n\x1a\n", 8), 0));
}
