// KOVAFontReader.h: what a font asks of its reader inside a rendering pass or a kerning
// rebuild: open the face, select a size, read line metrics and kerning, rasterise glyphs
// into the font's glyph cache, close the face.
#pragma once
#include <core/lua/KOVALuaObject.h>
#include <cstdint>
#include <utility>
#include <vector>

class KOVAFont;
class KOVAGlyph;
class KOVAGlyphSet;
class KOVAImage;
struct KOVAKernVec;

class KOVAFontReader : public virtual KOVALuaObject {
public:
	/// Writes a coverage value (0..255) as one glyph pixel in any page format: the raw value
	/// in a one-byte alpha image, premultiplied white with that alpha in colour formats.
	/// Nothing outside the image.
	static void WriteCoverage(KOVAImage& image, int32_t x, int32_t y, uint32_t coverage);

	KOVAFontReader();
	~KOVAFontReader() override;

	/// Closes the face LoadFace opened (safe when none is open).
	virtual void ReleaseFace() = 0;
	/// Writes the selected size's line height and ascent into the set.
	virtual void ReadFaceMetrics(KOVAGlyphSet& glyphSet) = 0;
	/// True, with the vector filled, when the pair (glyph, following) is kerned.
	virtual bool ReadKerning(const KOVAGlyph& glyph, const KOVAGlyph& following, KOVAKernVec& kern) = 0;
	/// True when the open face has kerning information.
	virtual bool SupportsKerning() = 0;
	/// Opens the face from the font's data buffer or file name.
	virtual void LoadFace(KOVAFont& font) = 0;
	/// Sets the glyph's metrics and, when the font's cache grows on demand, places it in
	/// the cache and draws its pixels.
	virtual void RasterizeGlyph(KOVAFont& font, KOVAGlyph& glyph) = 0;
	/// Selects the size (points x dpi / 72) for what follows.
	virtual void SelectFaceSize(float size) = 0;

	/// Optional shortcut for kerning gathers: lists every pair (left, right) of the given
	/// codes that the open face may kern, so that only those pairs are asked of ReadKerning.
	/// False (the base) when the reader cannot tell; every pair is then asked.
	virtual bool ListKernedPairs(const std::vector<uint32_t>& codes,
	                             std::vector<std::pair<uint32_t, uint32_t>>& pairs);
};
