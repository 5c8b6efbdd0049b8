// ImageTest.cpp: the image's pixel layout and its operations (clipped copies, scaled and
// mirrored copies, canvas changes, bleeding, fills, circles, halving, conversion, comparison),
// mostly as tables checked against a plain reference.
#include <gfx/images/KOVAImage.h>
#include <core/math/USPixelMath.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using PF = USPixelFormat;

uint32_t PackedRGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
	return USPixelMath::PackRGBA(r, g, b, a);
}

/// An A_8 image whose pixel (x, y) holds y * width + x + 1 (0 stays free for "untouched").
void Numbered(KOVAImage& image, uint32_t width, uint32_t height) {
	// ASSERT_TRUE returns from the function it stands in and so needs one returning void, which is
	// why the image comes in by reference. A failed Init ends this helper, not the test that
	// called it.
	ASSERT_TRUE(image.Init(width, height, PF::COLOR_A_8));
	for (uint32_t y = 0; y < height; ++y) {
		// The numbers have to fit into 8 bits, so width * height must stay below 256: the 256th
		// pixel would be stored as 0 and look untouched. A 4 x 4 image holds 1 to 16, a 3 x 2 one
		// 1 to 6.
		for (uint32_t x = 0; x < width; ++x) image.SetPixel((int32_t)x, (int32_t)y, y * width + x + 1);
	}
}

// Raw pixel values, row after row, so that pixel (x, y) is element y * width + x and a whole image
// compares with one EXPECT_EQ. For indexed images these are the indices; Colors() goes through the
// palette instead.
std::vector<uint32_t> Pixels(const KOVAImage& image) {
	std::vector<uint32_t> pixels;
	for (uint32_t y = 0; y < image.GetHeight(); ++y) {
		for (uint32_t x = 0; x < image.GetWidth(); ++x) pixels.push_back(image.GetPixel((int32_t)x, (int32_t)y));
	}
	return pixels;
}

// Ordered like Pixels(), but read with GetColor, so images of different formats can be checked
// against the same RGBA lists.
std::vector<uint32_t> Colors(const KOVAImage& image) {
	std::vector<uint32_t> colors;
	for (uint32_t y = 0; y < image.GetHeight(); ++y) {
		for (uint32_t x = 0; x < image.GetWidth(); ++x) colors.push_back(image.GetColor((int32_t)x, (int32_t)y));
	}
	return colors;
}

// Keeps the edges in the order given. The mirrored cases depend on that: xMin > xMax is how they
// ask CopyRect for a flip.
KOVAImage::Rect MakeRect(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax) {
	KOVAImage::Rect rect;
	rect.Init(xMin, yMin, xMax, yMax);
	return rect;
}

} // namespace

// Writes a pattern through SetPixel, reads it back through GetPixel and checks the addresses in
// between, so both accessors have to agree on the layout with GetRowSize and GetRowAddress.
TEST(ImageTest, PixelLayoutPerFormat) {
	struct Case {
		uint32_t pixelFormat;
		uint32_t colorFormat;
		size_t rowSize;  // for width 7
	};
	// Rows are packed without padding: 7 RGB_888 pixels take 21 bytes. Indexed rows depend on the
	// index size and not on the colour format, which describes the palette: 7 indices of 4 bits
	// are 28 bits, rounded up to 4 bytes.
	const Case cases[] = {
		{PF::PIXEL_TRUECOLOR, PF::COLOR_A_8, 7},      {PF::PIXEL_TRUECOLOR, PF::COLOR_RGB_888, 21},
		{PF::PIXEL_TRUECOLOR, PF::COLOR_RGB_565, 14}, {PF::PIXEL_TRUECOLOR, PF::COLOR_RGBA_5551, 14},
		{PF::PIXEL_TRUECOLOR, PF::COLOR_RGBA_4444, 14}, {PF::PIXEL_TRUECOLOR, PF::COLOR_RGBA_8888, 28},
		{PF::PIXEL_INDEX_4, PF::COLOR_RGB_888, 4},    {PF::PIXEL_INDEX_8, PF::COLOR_RGBA_8888, 7},
	};
	for (const Case& c : cases) {
		std::string what = std::to_string(c.pixelFormat) + "/" + std::to_string(c.colorFormat);
		KOVAImage image;
		ASSERT_TRUE(image.Init(7, 3, c.colorFormat, c.pixelFormat)) << what;
		EXPECT_EQ(image.GetRowSize(), c.rowSize) << what;
		EXPECT_EQ(image.GetBitmapSize(), c.rowSize * 3) << what;
		EXPECT_EQ(image.GetRowAddress(1), image.GetBitmap() + c.rowSize) << what;
		// The image has rows 0 to 2, so row 3 is the first one past the end and has no address.
		EXPECT_EQ(image.GetRowAddress(3), nullptr) << what;
		uint32_t mask = PF::PixelMask(c.pixelFormat, c.colorFormat);
		for (int32_t y = 0; y < 3; ++y) {
			// The products use the high bits as well, so narrow formats must cut the value to
			// their own size. The arithmetic is unsigned because it wraps, which would be
			// undefined for signed integers.
			for (int32_t x = 0; x < 7; ++x) image.SetPixel(x, y, (uint32_t)(0x9E3779B9u * (uint32_t)(x + 7 * y + 1)));
		}
		// Reading back waits until the last pixel is written; checking right after each write
		// would miss a write that spills into a pixel set earlier.
		for (int32_t y = 0; y < 3; ++y) {
			for (int32_t x = 0; x < 7; ++x) {
				EXPECT_EQ(image.GetPixel(x, y), (0x9E3779B9u * (uint32_t)(x + 7 * y + 1)) & mask) << what << " " << x << "," << y;
			}
		}
		// Outside: reads give 0, writes change nothing.
		std::vector<uint32_t> before = Pixels(image);
		// One step past each edge. In the byte-sized formats an unchecked (7, 0) would land on the
		// first pixel of row 1, and the comparison below would show it. In an INDEX_4 row it is
		// the unused eighth nibble, which still has to read as 0.
		for (auto p : {std::make_pair(-1, 0), std::make_pair(7, 0), std::make_pair(0, -1), std::make_pair(0, 3)}) {
			EXPECT_EQ(image.GetPixel(p.first, p.second), 0u);
			EXPECT_EQ(image.GetColor(p.first, p.second), 0u);
			image.SetPixel(p.first, p.second, 0xFFFFFFFF);
			image.SetColor(p.first, p.second, 0xFFFFFFFF);
		}
		EXPECT_EQ(Pixels(image), before) << what;
	}

	// INDEX_4: the even x in the low nibble; colours come from the palette.
	KOVAImage indexed;
	ASSERT_TRUE(indexed.Init(3, 1, PF::COLOR_RGBA_8888, PF::PIXEL_INDEX_4));
	// 0x13 does not fit into a nibble and is stored as 3. With 0xA in the high nibble the first
	// byte becomes 0xA3; the third pixel has the second byte to itself, whose high nibble stays 0.
	indexed.SetPixel(0, 0, 0x13);
	indexed.SetPixel(1, 0, 0xA);
	indexed.SetPixel(2, 0, 5);
	EXPECT_EQ(indexed.GetBitmap()[0], 0xA3);
	EXPECT_EQ(indexed.GetBitmap()[1], 0x05);
	indexed.SetPaletteColor(10, 0x11223344);
	indexed.SetPaletteColor(16, 0x55555555);  // past the palette: ignored
	EXPECT_EQ(indexed.GetColor(1, 0), 0x11223344u);
	// Pixel 0 holds index 3. That palette entry was never set, and a fresh palette reads as 0.
	EXPECT_EQ(indexed.GetColor(0, 0), 0u);
	indexed.SetColor(0, 0, 0xFFFFFFFF);  // colours are written into true-colour images only
	EXPECT_EQ(indexed.GetPixel(0, 0), 3u);

	// Colours unpack with full alpha for formats without it; A_8 is black with the alpha.
	KOVAImage rgb;
	ASSERT_TRUE(rgb.Init(1, 1, PF::COLOR_RGB_888));
	rgb.SetColor(0, 0, PackedRGBA(1, 2, 3, 4));
	EXPECT_EQ(rgb.GetColor(0, 0), PackedRGBA(1, 2, 3, 255));
	KOVAImage alpha;
	ASSERT_TRUE(alpha.Init(1, 1, PF::COLOR_A_8));
	alpha.SetColor(0, 0, PackedRGBA(1, 2, 3, 4));
	EXPECT_EQ(alpha.GetColor(0, 0), PackedRGBA(0, 0, 0, 4));
}

// Covers two kinds of empty image, one that never saw Init and one initialised to 0 x 0. Drawing
// calls on them have to return quietly, while calls that produce an image report false.
TEST(ImageTest, EmptyImagesReadZeroAndIgnoreWrites) {
	KOVAImage empty, other;
	ASSERT_TRUE(other.Init(4, 4, PF::COLOR_RGBA_8888));
	EXPECT_EQ(empty.GetColor(0, 0), 0u);
	empty.SetColor(0, 0, 0xFFFFFFFF);
	empty.FillRect(0, 0, 4, 4, 0xFFFFFFFF);
	empty.FillCircle(1, 1, 3, 0xFFFFFFFF);
	empty.BleedRect(1, 1, 3, 3);
	empty.CopyBits(other, 0, 0, 0, 0, 4, 4);
	empty.CopyRect(other, other.GetRect(), other.GetRect(), KOVAImage::FILTER_LINEAR);
	EXPECT_FALSE(empty.GenerateMipLevel());
	EXPECT_FALSE(empty.IsOK());

	// Init accepts a size of 0 and returns true, so its result does not tell whether there are
	// pixels; IsOK does.
	KOVAImage zero;
	ASSERT_TRUE(zero.Init(0, 0, PF::COLOR_RGBA_8888));
	EXPECT_FALSE(zero.IsOK());
	EXPECT_EQ(zero.GetColor(0, 0), 0u);

	KOVAImage copy;
	EXPECT_FALSE(copy.Copy(empty));
	EXPECT_FALSE(copy.CopyFromBits(nullptr, 4, 4, PF::COLOR_RGBA_8888));
	const uint8_t bits[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	ASSERT_TRUE(copy.CopyFromBits(bits, 2, 1, PF::COLOR_RGBA_8888));
	EXPECT_EQ(copy.GetPixelFormat(), (uint32_t)PF::PIXEL_TRUECOLOR);
	// The second pixel is the bytes 5, 6, 7, 8 in memory order, with the first byte in the lowest
	// bits of the colour.
	EXPECT_EQ(copy.GetColor(1, 0), 0x08070605u);
	// The image holds two pixels from the call before, so this shows that a failed copy does not
	// leave the old content behind.
	EXPECT_FALSE(copy.CopyFromBits(nullptr, 2, 1, PF::COLOR_RGBA_8888));
	EXPECT_FALSE(copy.IsOK()) << "a null source clears the image";
}

TEST(ImageTest, CopyBitsClipsLikeAPlainLoop) {
	struct Case {
		int32_t srcX, srcY, destX, destY, width, height;
	};
	// Covers negative and oversized offsets on both sides, empty and negative sizes, and a start
	// right at the far edge. In the last case the source range ends at -2147483647 + 2147483647 =
	// 0, just short of the first pixel, so nothing is copied.
	const Case cases[] = {
		{0, 0, 0, 0, 4, 4},     {1, 1, 0, 0, 2, 2},   {0, 0, 2, 2, 4, 4},    {-2, 0, 0, 0, 4, 4},
		{0, -3, 1, 1, 4, 4},    {0, 0, -1, -2, 4, 4}, {3, 3, 0, 0, 9, 9},    {0, 0, 3, 0, 9, 1},
		{0, 0, 0, 0, 0, 4},     {0, 0, 0, 0, -2, 4},  {4, 0, 0, 0, 2, 2},    {0, 0, 4, 0, 2, 2},
		{-5, -5, -5, -5, 9, 9}, {2, 1, 1, 2, 2, 3},   {-2147483647, 0, 0, 0, 2147483647, 2},
	};
	KOVAImage source;
	Numbered(source, 4, 4);
	for (const Case& c : cases) {
		KOVAImage dest;
		ASSERT_TRUE(dest.Init(4, 4, PF::COLOR_A_8));
		dest.CopyBits(source, c.srcX, c.srcY, c.destX, c.destY, c.width, c.height);
		// Each destination pixel inside the rectangle takes its source pixel, if there is one.
		std::vector<uint32_t> expected(16, 0);
		// The reference works in 64 bits so that its own sums cannot overflow for offsets near the
		// int32 limits.
		for (int64_t dy = 0; dy < 4; ++dy) {
			for (int64_t dx = 0; dx < 4; ++dx) {
				int64_t i = dx - c.destX, j = dy - c.destY;
				int64_t sx = (int64_t)c.srcX + i, sy = (int64_t)c.srcY + j;
				if (i >= 0 && i < c.width && j >= 0 && j < c.height && sx >= 0 && sx < 4 && sy >= 0 && sy < 4) {
					// The value Numbered() gave the source pixel. For {2, 1, 1, 2, 2, 3},
					// destination (1, 2) has i = j = 0 and takes source (2, 1), which is 1 * 4 + 2
					// + 1 = 7. The third row of that copy falls below the destination and is
					// dropped.
					expected[dy * 4 + dx] = (uint32_t)(sy * 4 + sx + 1);
				}
			}
		}
		EXPECT_EQ(Pixels(dest), expected) << c.srcX << "," << c.srcY << " -> " << c.destX << "," << c.destY << " " << c.width
		                                  << "x" << c.height;
	}

	// Within one image, a copy that overlaps its source reads the pixels as they were.
	KOVAImage self, original;
	Numbered(self, 4, 4);
	original.Copy(self);
	// A plain forward loop would fail here: it writes 1 over pixel (1, 1), which held 6, and later
	// reads that pixel as the source of (2, 2). The untouched copy in original supplies the
	// expected values.
	self.CopyBits(self, 0, 0, 1, 1, 3, 3);
	for (int32_t y = 1; y < 4; ++y) {
		for (int32_t x = 1; x < 4; ++x) EXPECT_EQ(self.GetPixel(x, y), original.GetPixel(x - 1, y - 1));
	}

	// Formats must match, and 4-bit indices are not byte-sized.
	KOVAImage other;
	ASSERT_TRUE(other.Init(4, 4, PF::COLOR_RGBA_8888));
	other.CopyBits(source, 0, 0, 0, 0, 4, 4);
	EXPECT_EQ(other.GetPixel(0, 0), 0u);
	KOVAImage nibbles, nibbleDest;
	ASSERT_TRUE(nibbles.Init(4, 4, PF::COLOR_RGB_888, PF::PIXEL_INDEX_4));
	ASSERT_TRUE(nibbleDest.Init(4, 4, PF::COLOR_RGB_888, PF::PIXEL_INDEX_4));
	// A non-zero index, so that a copy that did run would show in the destination.
	nibbles.SetPixel(0, 0, 7);
	nibbleDest.CopyBits(nibbles, 0, 0, 0, 0, 4, 4);
	EXPECT_EQ(nibbleDest.GetPixel(0, 0), 0u);
}

// The sources use a different colour for each pixel, so the expected lists show exactly which
// source pixel every destination pixel took.
TEST(ImageTest, ScaledAndMirroredCopies) {
	const uint32_t A = PackedRGBA(255, 0, 0, 255), B = PackedRGBA(0, 255, 0, 255), C = PackedRGBA(0, 0, 255, 255), D = PackedRGBA(9, 9, 9, 9);
	KOVAImage row;
	ASSERT_TRUE(row.Init(3, 1, PF::COLOR_RGBA_8888));
	row.SetColor(0, 0, A);
	row.SetColor(1, 0, B);
	row.SetColor(2, 0, C);
	KOVAImage column;
	ASSERT_TRUE(column.Init(1, 3, PF::COLOR_RGBA_8888));
	column.SetColor(0, 0, A);
	column.SetColor(0, 1, B);
	column.SetColor(0, 2, C);
	KOVAImage square;
	ASSERT_TRUE(square.Init(2, 2, PF::COLOR_RGBA_8888));
	square.SetColor(0, 0, A);
	square.SetColor(1, 0, B);
	square.SetColor(0, 1, C);
	square.SetColor(1, 1, D);

	struct Case {
		const char* what;
		const KOVAImage* source;
		KOVAImage::Rect src, dest;
		uint32_t destWidth, destHeight, filter;
		std::vector<uint32_t> expected;
	};
	// Z marks destination pixels the copy must not touch; they keep the 0 that Init leaves.
	const uint32_t N = KOVAImage::FILTER_NEAREST, L = KOVAImage::FILTER_LINEAR, Z = 0;
	// Reversed edges on one side flip the copy, on both sides they cancel out. In "destination
	// partly outside", 3 source pixels spread over the 6 columns -2 to 3, two each: both columns
	// of A fall off the left edge and B, B, C, C remain. "halved" with the nearest filter picks
	// the top left pixel and averages nothing.
	const Case cases[] = {
		{"plain copy", &row, MakeRect(0, 0, 3, 1), MakeRect(0, 0, 3, 1), 3, 1, L, {A, B, C}},
		{"mirrored source x", &row, MakeRect(3, 0, 0, 1), MakeRect(0, 0, 3, 1), 3, 1, L, {C, B, A}},
		{"mirrored destination x", &row, MakeRect(0, 0, 3, 1), MakeRect(3, 0, 0, 1), 3, 1, N, {C, B, A}},
		{"both mirrored: no flip", &row, MakeRect(3, 0, 0, 1), MakeRect(3, 0, 0, 1), 3, 1, N, {A, B, C}},
		{"mirrored y", &column, MakeRect(0, 3, 1, 0), MakeRect(0, 0, 1, 3), 1, 3, N, {C, B, A}},
		{"mirrored and doubled", &row, MakeRect(3, 0, 0, 1), MakeRect(0, 0, 6, 1), 6, 1, N, {C, C, B, B, A, A}},
		{"nearest 2x2 to 4x4", &square, MakeRect(0, 0, 2, 2), MakeRect(0, 0, 4, 4), 4, 4, N,
		 {A, A, B, B, A, A, B, B, C, C, D, D, C, C, D, D}},
		{"halved", &square, MakeRect(0, 0, 2, 2), MakeRect(0, 0, 1, 1), 1, 1, N, {A}},
		// A source rectangle reaching left of the source: its outside part keeps its share of
		// the destination (here 2 source pixels = 4 destination pixels, left untouched).
		{"source partly outside", &row, MakeRect(-2, 0, 3, 1), MakeRect(0, 0, 10, 1), 10, 1, N, {Z, Z, Z, Z, A, A, B, B, C, C}},
		{"destination partly outside", &row, MakeRect(0, 0, 3, 1), MakeRect(-2, 0, 4, 1), 4, 1, N, {B, B, C, C}},
		{"zero-width source", &row, MakeRect(1, 0, 1, 1), MakeRect(0, 0, 3, 1), 3, 1, L, {Z, Z, Z}},
		{"zero-width destination", &row, MakeRect(0, 0, 3, 1), MakeRect(2, 0, 2, 1), 3, 1, L, {Z, Z, Z}},
		{"all outside", &row, MakeRect(5, 0, 9, 1), MakeRect(0, 0, 3, 1), 3, 1, L, {Z, Z, Z}},
	};
	for (const Case& c : cases) {
		KOVAImage dest;
		ASSERT_TRUE(dest.Init(c.destWidth, c.destHeight, PF::COLOR_RGBA_8888));
		dest.CopyRect(*c.source, c.src, c.dest, c.filter);
		EXPECT_EQ(Colors(dest), c.expected) << c.what;
	}

	// Linear filtering blends neighbours: half-way (a fraction of 127/256) between black and white.
	KOVAImage pair, wide;
	ASSERT_TRUE(pair.Init(2, 1, PF::COLOR_RGBA_8888));
	pair.SetColor(0, 0, PackedRGBA(0, 0, 0, 255));
	pair.SetColor(1, 0, PackedRGBA(255, 255, 255, 255));
	ASSERT_TRUE(wide.Init(4, 1, PF::COLOR_RGBA_8888));
	wide.CopyRect(pair, pair.GetRect(), wide.GetRect(), KOVAImage::FILTER_LINEAR);
	EXPECT_EQ(wide.GetColor(0, 0), PackedRGBA(0, 0, 0, 255));
	// 255 * 127 / 256 is 126.5, cut to 126. Alpha is 255 on both sides and stays so.
	EXPECT_EQ(wide.GetColor(1, 0), PackedRGBA(126, 126, 126, 255));
	EXPECT_EQ(wide.GetColor(2, 0), PackedRGBA(255, 255, 255, 255));

	// Only true-colour destinations take blended colours; a copy of an image onto itself
	// reads the pixels as they were.
	KOVAImage indexed;
	ASSERT_TRUE(indexed.Init(3, 1, PF::COLOR_RGBA_8888, PF::PIXEL_INDEX_8));
	indexed.CopyRect(row, MakeRect(3, 0, 0, 1), indexed.GetRect(), N);
	EXPECT_EQ(Pixels(indexed), std::vector<uint32_t>(3, 0));
	KOVAImage self;
	self.Copy(row);
	// Mirroring in place without a snapshot would give C, B, C: column 0 is overwritten with C
	// before column 2 reads it.
	self.CopyRect(self, MakeRect(3, 0, 0, 1), self.GetRect(), N);
	EXPECT_EQ(Colors(self), (std::vector<uint32_t>{C, B, A}));
}

TEST(ImageTest, CanvasChanges) {
	KOVAImage source;
	Numbered(source, 3, 2);
	struct Case {
		KOVAImage::Rect rect;
		uint32_t width, height;
	};
	// The canvas size is the distance between the edges: -2 to 5 is 7 wide, -2 to 4 is 6 high.
	// Reversed edges give the same canvas and, unlike in CopyRect, no mirroring. An empty width
	// still keeps the height of 2.
	const Case cases[] = {
		{MakeRect(-2, -2, 5, 4), 7, 6}, {MakeRect(5, 4, -2, -2), 7, 6}, {MakeRect(1, 0, 3, 2), 2, 2},
		{MakeRect(10, 10, 12, 11), 2, 1}, {MakeRect(0, 0, 0, 2), 0, 2},
	};
	for (const Case& c : cases) {
		KOVAImage result;
		result.ResizeCanvas(source, c.rect);
		EXPECT_EQ(result.GetWidth(), c.width);
		EXPECT_EQ(result.GetHeight(), c.height);
		int32_t x0 = std::min(c.rect.mXMin, c.rect.mXMax), y0 = std::min(c.rect.mYMin, c.rect.mYMax);
		for (uint32_t j = 0; j < c.height; ++j) {
			for (uint32_t i = 0; i < c.width; ++i) {
				// GetPixel gives 0 outside the source, which is also what added canvas must hold,
				// so one comparison covers both kept and new pixels. With x0 = y0 = -2, result
				// pixel (2, 2) is source pixel (0, 0).
				EXPECT_EQ(result.GetPixel((int32_t)i, (int32_t)j), source.GetPixel(x0 + (int32_t)i, y0 + (int32_t)j)) << i << "," << j;
			}
		}
	}
	// In place, and to powers of two.
	KOVAImage image;
	ASSERT_TRUE(image.Init(100, 60, PF::COLOR_RGBA_8888));
	image.SetColor(99, 59, 0xFFFFFFFF);
	// Source and destination are the same image, so the old pixels must survive the change of
	// size. The content stays at the top left: (99, 59), the last old pixel, keeps its place and
	// (100, 60) is new and clear.
	ASSERT_TRUE(image.PadToPow2(image));
	EXPECT_EQ(image.GetWidth(), 128u);
	EXPECT_EQ(image.GetHeight(), 64u);
	EXPECT_EQ(image.GetColor(99, 59), 0xFFFFFFFFu);
	EXPECT_EQ(image.GetColor(100, 60), 0u);

	// Indices keep their palette.
	KOVAImage indexed, padded;
	ASSERT_TRUE(indexed.Init(2, 2, PF::COLOR_RGBA_8888, PF::PIXEL_INDEX_8));
	indexed.SetPaletteColor(3, 0x12345678);
	indexed.SetPixel(1, 1, 3);
	// The canvas grows by one pixel on each side, which moves pixel (1, 1) to (2, 2). Its index
	// finds the right colour there only if the palette was taken over too.
	padded.ResizeCanvas(indexed, MakeRect(-1, -1, 3, 3));
	EXPECT_EQ(padded.GetColor(2, 2), 0x12345678u);
	EXPECT_EQ(padded.GetPixelFormat(), (uint32_t)PF::PIXEL_INDEX_8);
}

TEST(ImageTest, BleedRectCopiesTheBorderOutwardsCornersIncluded) {
	KOVAImage image;
	ASSERT_TRUE(image.Init(4, 4, PF::COLOR_A_8));
	image.SetPixel(1, 1, 1);
	image.SetPixel(2, 1, 2);
	image.SetPixel(1, 2, 3);
	image.SetPixel(2, 2, 4);
	// The maximum edges are exclusive, so the rectangle is the 2 x 2 block just set. The ring of
	// one pixel around it takes the nearest block pixel; corner (0, 0) gets the 1 from (1, 1).
	image.BleedRect(1, 1, 3, 3);
	EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));

	// A rectangle touching the edges bleeds nowhere past them.
	KOVAImage edge;
	ASSERT_TRUE(edge.Init(3, 3, PF::COLOR_A_8));
	edge.SetPixel(0, 0, 5);
	edge.BleedRect(0, 0, 1, 1);
	EXPECT_EQ(Pixels(edge), (std::vector<uint32_t>{5, 5, 0, 5, 5, 0, 0, 0, 0}));
	edge.BleedRect(-9, -9, -1, -1);  // outside: nothing
	edge.BleedRect(2, 2, 1, 1);      // empty: nothing
	EXPECT_EQ(Pixels(edge), (std::vector<uint32_t>{5, 5, 0, 5, 5, 0, 0, 0, 0}));
}

TEST(ImageTest, FillAndClearRectangles) {
	const uint32_t W = 0xFFFFFFFF;
	struct Case {
		int32_t xMin, yMin, xMax, yMax;
		uint32_t color;
		std::vector<uint32_t> expected;  // 3 x 2 RGBA image that starts all 0x01010101
	};
	// The background is not 0, so that clearing with colour 0 can be told from doing nothing.
	const uint32_t O = 0x01010101;
	const Case cases[] = {
		{0, 0, 2, 1, W, {W, W, O, O, O, O}},
		{2, 1, 0, 0, W, {W, W, O, O, O, O}},  // reversed edges
		{-5, -5, 9, 9, W, {W, W, W, W, W, W}},
		{1, 0, 3, 2, 0, {O, 0, 0, O, 0, 0}},  // colour 0 clears
		{5, 5, 9, 9, W, {O, O, O, O, O, O}},
		// From an empty width painting two columns, one left of the rectangle.
		{1, 0, 1, 2, W, {O, O, O, O, O, O}},
		{0, 1, 3, 1, W, {O, O, O, O, O, O}},  // empty height
		{2, 0, 1, 2, W, {O, W, O, O, W, O}},  // reversed width of one
	};
	for (const Case& c : cases) {
		KOVAImage image;
		ASSERT_TRUE(image.Init(3, 2, PF::COLOR_RGBA_8888));
		image.FillRect(0, 0, 3, 2, O);
		image.FillRect(c.xMin, c.yMin, c.xMax, c.yMax, c.color);
		EXPECT_EQ(Colors(image), c.expected) << c.xMin << "," << c.yMin << "," << c.xMax << "," << c.yMax;
	}

	// Clearing 4-bit indices: odd first and end columns are cleared nibble by nibble.
	for (auto span : {std::make_pair(1, 6), std::make_pair(0, 7), std::make_pair(2, 4), std::make_pair(3, 4),
	                  std::make_pair(1, 2), std::make_pair(-3, 30)}) {
		// Two pixels share a byte, the even x in the low nibble. For the span 1 to 6, pixel 1 is
		// cleared alone because pixel 0 in the same byte must keep 0xF, while pixels 2 to 5 fill
		// two whole bytes. The span 3 to 4 is a single high nibble.
		KOVAImage nibbles;
		ASSERT_TRUE(nibbles.Init(7, 2, PF::COLOR_RGB_888, PF::PIXEL_INDEX_4));
		for (int32_t y = 0; y < 2; ++y) {
			for (int32_t x = 0; x < 7; ++x) nibbles.SetPixel(x, y, 0xF);
		}
		// Fills row 0 alone; row 1 stays at 0xF to reveal a clear that runs on past the end of the
		// row.
		nibbles.FillRect(span.first, 0, span.second, 1, 0);
		for (int32_t x = 0; x < 7; ++x) {
			bool cleared = x >= span.first && x < span.second;
			EXPECT_EQ(nibbles.GetPixel(x, 0), cleared ? 0u : 0xFu) << span.first << ".." << span.second << " x " << x;
			EXPECT_EQ(nibbles.GetPixel(x, 1), 0xFu);
		}
	}
}

TEST(ImageTest, FilledCircles) {
	const uint32_t W = 0xFFFFFFFF;
	auto count = [](const KOVAImage& image) {
		size_t n = 0;
		for (uint32_t c : Colors(image)) n += c != 0;
		return n;
	};
	KOVAImage image;
	ASSERT_TRUE(image.Init(9, 9, PF::COLOR_RGBA_8888));
	// A radius of 0 still paints the centre pixel, and the centre is cut down to whole pixels: 4.7
	// becomes 4, not 5.
	image.FillCircle(4.7f, 4.2f, 0.0f, W);
	EXPECT_EQ(count(image), 1u);
	EXPECT_EQ(image.GetColor(4, 4), W);

	image.ClearBitmap();
	image.FillCircle(4, 4, 3, W);
	// Symmetric about the centre, inside the radius, covering the inner disc.
	for (int32_t y = 0; y < 9; ++y) {
		for (int32_t x = 0; x < 9; ++x) {
			// The mirror at x = 4 and the one along the diagonal together imply the remaining
			// symmetries of the circle, so two checks are enough.
			EXPECT_EQ(image.GetColor(x, y), image.GetColor(8 - x, y)) << x << "," << y;
			EXPECT_EQ(image.GetColor(x, y), image.GetColor(y, x)) << x << "," << y;
			// The limits are loose on purpose of the rounding at the rim: pixels within distance 2
			// must be painted and those beyond 4 must not, while the ring in between is left open
			// for a radius of 3.
			int32_t d2 = (x - 4) * (x - 4) + (y - 4) * (y - 4);
			if (d2 <= 4) {
				EXPECT_EQ(image.GetColor(x, y), W) << x << "," << y;
			}
			if (d2 > 16) {
				EXPECT_EQ(image.GetColor(x, y), 0u) << x << "," << y;
			}
		}
	}

	// Circles running past the edges are clipped; large ones fill, distant ones draw nothing.
	struct Case {
		float x, y, radius;
		size_t pixels;
	};
	// The centre may lie outside: at x = -1 with radius 1, the circle reaches just pixel (0, 4).
	// 81 is the whole 9 x 9 image. 3e9 exceeds the int32 range and must not wrap back into view.
	// Radius -3 leaves two crossing lines of 7 pixels sharing the centre: 7 + 7 - 1 = 13.
	const Case cases[] = {
		{0, 0, 2, 8},     {-1, 4, 1, 1},             {-1, 4, 2, 8},  {4, 4, 100, 81},
		{4, 4, 1e9f, 81}, {-1e9f, -1e9f, 1e6f, 0}, {3e9f, 0, 5, 0}, {4, 4, -3, 13},  // a negative radius: the diameters
	};
	for (const Case& c : cases) {
		image.ClearBitmap();
		image.FillCircle(c.x, c.y, c.radius, W);
		EXPECT_EQ(count(image), c.pixels) << c.x << "," << c.y << " r " << c.radius;
	}
}

TEST(ImageTest, MipLevels) {
	struct Case {
		uint32_t width, height;
		bool halves;
		uint32_t newWidth, newHeight;
	};
	// Odd sides round down, so 5 x 3 becomes 2 x 1 and the last column and row are dropped. A side
	// of 1 stays 1 while the other is halved; at 1 x 1 nothing is left to halve, and the call
	// returns false with the image unchanged.
	const Case cases[] = {
		{4, 4, true, 2, 2}, {5, 3, true, 2, 1}, {1, 4, true, 1, 2}, {4, 1, true, 2, 1}, {1, 1, false, 1, 1}, {2, 1, true, 1, 1},
	};
	for (const Case& c : cases) {
		KOVAImage image;
		ASSERT_TRUE(image.Init(c.width, c.height, PF::COLOR_RGBA_8888));
		for (uint32_t y = 0; y < c.height; ++y) {
			for (uint32_t x = 0; x < c.width; ++x) image.SetColor((int32_t)x, (int32_t)y, PackedRGBA(x * 40, y * 40, 200, 100));
		}
		KOVAImage before;
		// GenerateMipLevel replaces the pixels in place, so the expected averages need a copy
		// taken first.
		before.Copy(image);
		EXPECT_EQ(image.GenerateMipLevel(), c.halves) << c.width << "x" << c.height;
		EXPECT_EQ(image.GetWidth(), c.newWidth);
		EXPECT_EQ(image.GetHeight(), c.newHeight);
		if (!c.halves) continue;
		for (uint32_t e = 0; e < c.newHeight; ++e) {
			for (uint32_t f = 0; f < c.newWidth; ++f) {
				int32_t x = (int32_t)(c.width == 1 ? 0 : 2 * f), y = (int32_t)(c.height == 1 ? 0 : 2 * e);
				// A side of 1 has no second pixel, so the same one is read twice and the average
				// of four becomes one of two. For 4 x 1 and f = 1 these are columns 2 and 3, whose
				// reds 80 and 120 average to 100.
				int32_t x1 = c.width == 1 ? x : x + 1, y1 = c.height == 1 ? y : y + 1;
				// Uses the library's own averaging, so this checks which pixels are combined and
				// not how the average is rounded.
				uint32_t expected = USPixelMath::Average4(before.GetColor(x, y), before.GetColor(x1, y), before.GetColor(x, y1),
				                                          before.GetColor(x1, y1));
				EXPECT_EQ(image.GetColor((int32_t)f, (int32_t)e), expected) << c.width << "x" << c.height << " " << f << "," << e;
			}
		}
	}
}

TEST(ImageTest, ColourConversion) {
	KOVAImage source;
	ASSERT_TRUE(source.Init(2, 1, PF::COLOR_RGBA_8888));
	source.SetColor(0, 0, PackedRGBA(255, 128, 7, 255));
	source.SetColor(1, 0, PackedRGBA(10, 20, 30, 40));
	// Relies on the colour formats being numbered from 0 without gaps, with TOTAL_COLOR_FORMATS as
	// their count and so as the first invalid value, which is refused below.
	for (uint32_t format = 0; format < PF::TOTAL_COLOR_FORMATS; ++format) {
		KOVAImage converted;
		ASSERT_TRUE(converted.ConvertColors(source, format)) << format;
		EXPECT_EQ(converted.GetColorFormat(), format);
		for (int32_t x = 0; x < 2; ++x) {
			uint8_t packed[4] = {};
			uint32_t color = source.GetColor(x, 0);
			// The expected colour makes the same round trip on its own, packed into the format and
			// unpacked again, so it loses the same bits as the converted image. Four bytes hold a
			// pixel of the widest format, RGBA_8888.
			PF::ConvertRun(packed, format, &color, PF::COLOR_RGBA_8888, 1);
			EXPECT_EQ(converted.GetColor(x, 0), PF::ReadColor(packed, format)) << format;
		}
	}
	KOVAImage refused;
	EXPECT_FALSE(refused.ConvertColors(source, PF::TOTAL_COLOR_FORMATS));
	EXPECT_FALSE(refused.ConvertColors(source, 0xFFFFFFFF));

	// Indexed images convert their palette and keep their indices.
	KOVAImage indexed, converted;
	ASSERT_TRUE(indexed.Init(3, 1, PF::COLOR_RGBA_8888, PF::PIXEL_INDEX_4));
	indexed.SetPaletteColor(2, PackedRGBA(255, 255, 255, 255));
	indexed.SetPixel(1, 0, 2);
	ASSERT_TRUE(converted.ConvertColors(indexed, PF::COLOR_RGB_565));
	EXPECT_EQ(converted.GetPixelFormat(), (uint32_t)PF::PIXEL_INDEX_4);
	EXPECT_EQ(converted.GetPixel(1, 0), 2u);
	// White loses its low bits in 565: 31 in five bits unpacks as 31 * 8 = 248, 63 in six bits as
	// 63 * 4 = 252. The format has no alpha, so that reads as 255.
	EXPECT_EQ(converted.GetColor(1, 0), PackedRGBA(248, 252, 248, 255));
	// In place.
	ASSERT_TRUE(indexed.ConvertColors(indexed, PF::COLOR_RGB_888));
	// Full white also shows that the conversion to 565 above left its source's palette alone.
	EXPECT_EQ(indexed.GetColor(1, 0), PackedRGBA(255, 255, 255, 255));
}

TEST(ImageTest, CompareByColourHistogram) {
	auto fill = [](KOVAImage& image, uint32_t width, uint32_t height, uint32_t color) {
		image.Init(width, height, PF::COLOR_RGBA_8888);
		image.FillRect(0, 0, (int32_t)width, (int32_t)height, color);
	};
	KOVAImage black, white, blackAgain, larger, nearly, other;
	fill(black, 10, 10, PackedRGBA(0, 0, 0, 255));
	fill(white, 10, 10, PackedRGBA(255, 255, 255, 255));
	fill(blackAgain, 10, 10, PackedRGBA(0, 0, 0, 255));
	fill(larger, 10, 11, PackedRGBA(0, 0, 0, 255));
	fill(nearly, 10, 10, PackedRGBA(0, 0, 0, 255));
	// Compare counts pixels per colour range and not exact values, so a red of 100 still falls
	// together with black and the images count as equal.
	nearly.SetColor(3, 3, PackedRGBA(100, 0, 0, 255));  // within black's bucket
	fill(other, 10, 10, PackedRGBA(0, 0, 0, 255));
	other.SetColor(3, 3, PackedRGBA(255, 0, 0, 255));  // 1 % of the pixels in another bucket: 2 % apart
	EXPECT_TRUE(black.Compare(black));
	EXPECT_TRUE(black.Compare(blackAgain));
	EXPECT_TRUE(black.Compare(nearly));
	EXPECT_FALSE(black.Compare(other));
	EXPECT_FALSE(black.Compare(white));
	// Both images are entirely black, so their shares per bucket are the same; the differing size
	// alone has to make them unequal.
	EXPECT_FALSE(black.Compare(larger));
}
