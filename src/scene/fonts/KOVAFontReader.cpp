// KOVAFontReader.cpp: the reader base's type record and its default kerning shortcut.
#include <scene/fonts/KOVAFontReader.h>
#include <gfx/images/KOVAImage.h>

// Gives readers their shared defaults: a kerning listing that declines, and a pixel writer that
// picks its encoding from the image's format.
KOVAFontReader::KOVAFontReader() {
	RTTI_BEGIN(KOVAFontReader)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAFontReader::~KOVAFontReader() {}

bool KOVAFontReader::ListKernedPairs(const std::vector<uint32_t>&, std::vector<std::pair<uint32_t, uint32_t>>&) {
	return false;
}

void KOVAFontReader::WriteCoverage(KOVAImage& image, int32_t x, int32_t y, uint32_t coverage) {
	// Above 255 the multiply below would carry between bytes.
	if (coverage > 255) coverage = 255;
	if (image.GetColorFormat() == USPixelFormat::COLOR_A_8) {
		image.SetPixel(x, y, coverage);
	} else if (image.GetPixelFormat() == USPixelFormat::PIXEL_TRUECOLOR) {
		// Copies the coverage into all four bytes: 128 (0x80) becomes 0x80808080.
		image.SetColor(x, y, coverage * 0x01010101u);
	}
}
