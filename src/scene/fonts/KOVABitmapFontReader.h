// KOVABitmapFontReader.h: the font reader for bitmap font images: a script loads one image
// per size, whose glyph boxes are found by marker pixels (frame boxes) or equal cells, and
// glyphs are cut out of it into the font's glyph cache.
#pragma once
#include <scene/fonts/KOVAFontReader.h>
#include <core/lua/KOVALuaFactoryClass.h>
#include <gfx/images/KOVAImage.h>
#include <map>

class USStreamBase;

/// One glyph box of a page (image texels, y down, maxima exclusive).
struct KOVABitmapGlyph {
	bool mEmpty = false;    ///< the box holds no visible texel
	int32_t mXMin = 0;
	int32_t mXMax = 0;
	int32_t mYMin = 0;
	int32_t mYMax = 0;
	uint32_t mBase = 0;     ///< the baseline row's distance below the box's top
};

/// The glyph boxes of one size, and the image they are cut from.
struct KOVABitmapFontPage {
	std::map<uint32_t, KOVABitmapGlyph> mGlyphs;
	KOVAImage mImage;
	uint32_t mLargestBase = 0;
	uint32_t mLargestHeight = 0;
};

class KOVABitmapFontReader : public KOVAFontReader {
	std::map<float, KOVABitmapFontPage> mPages;
	KOVABitmapFontPage* mSelected = nullptr;

	static int _loadPage(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVABitmapFontReader)

	KOVABitmapFontReader();
	~KOVABitmapFontReader() override;

	/// The page stored under exactly that size, made when new.
	KOVABitmapFontPage& AffirmPage(float size);
	const KOVABitmapFontPage* FindPage(float size) const;

	/// Empties the page's boxes, loads its image from the stream (no transform), and finds
	/// one box per code point of the characters: equal cells across the image in cells
	/// mode, else frame boxes marked by pixels of each row's marker colour. With trim each
	/// box shrinks to its visible texels. False when the image cannot be decoded.
	static bool LoadPage(KOVABitmapFontPage& page, USStreamBase& stream, const char* characters, bool trim,
	                     bool cells);
	/// The frame box whose left marker is at (x, y) with marker colour d: x from x + 1 to
	/// the next marker on the row, y from the marker above column x + 1 (exclusive) to the
	/// marker below it. False when a marker is missing.
	static bool FindFrameBox(const KOVAImage& image, int32_t x, int32_t y, uint32_t color, KOVABitmapGlyph& box);
	/// The smallest box holding every texel of the box whose alpha is not 0; the empty flag
	/// (box kept) when there is none.
	static void TrimGlyphBox(const KOVAImage& image, KOVABitmapGlyph& box);

	void ReleaseFace() override {}
	/// Ascent = the selected page's largest base, line height = its largest box height.
	void ReadFaceMetrics(KOVAGlyphSet& glyphSet) override;
	bool ReadKerning(const KOVAGlyph& glyph, const KOVAGlyph& following, KOVAKernVec& kern) override;
	bool SupportsKerning() override { return false; }
	void LoadFace(KOVAFont&) override {}
	/// Metrics from the page's box; pixels copied (converted to the page format when the
	/// formats differ) into the glyph's place when the font's cache grows on demand.
	void RasterizeGlyph(KOVAFont& font, KOVAGlyph& glyph) override;
	/// The page of exactly that size, or none.
	void SelectFaceSize(float size) override;

	void FillMethodTable(KOVALuaState& state) override;
};
