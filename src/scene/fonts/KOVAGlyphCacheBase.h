// KOVAGlyphCacheBase.h: what fonts, font readers and text boxes ask of a glyph cache, the
// owner of the page textures glyphs are drawn from (dynamic: KOVAGlyphCache; fixed pages:
// KOVAStaticGlyphCache).
#pragma once
#include <core/lua/KOVALuaObject.h>
#include <cstdint>

class KOVAFont;
class KOVAGlyph;
class KOVAImage;
class KOVATextureBase;

class KOVAGlyphCacheBase : public virtual KOVALuaObject {
protected:
	/// Image colour format of pages made from now on (COLOR_FMT_A_8 0 ... RGBA_8888 5).
	uint32_t mColorFormat = 0;

	static int _setColorFormat(lua_State* L);

public:
	KOVAGlyphCacheBase();
	~KOVAGlyphCacheBase() override;

	uint32_t GetColorFormat() const { return mColorFormat; }
	/// Unknown formats are refused (the format stays).
	bool SetColorFormat(uint32_t colorFormat);

	/// The CPU image holding the glyph's pixels, or null.
	virtual KOVAImage* PageImageFor(const KOVAGlyph& glyph) = 0;
	/// The texture to bind when drawing the glyph, or null.
	virtual KOVATextureBase* PageTextureFor(const KOVAGlyph& glyph) = 0;
	/// A new image showing every page (the caller owns it), or null.
	virtual KOVAImage* ComposeImage() = 0;
	/// True when readers may add glyphs by rasterising into pages.
	virtual bool GrowsOnDemand() = 0;
	/// Gives the glyph (width and height already set) a page id and a source position.
	virtual void ReserveGlyphSpace(KOVAFont& font, KOVAGlyph& glyph) = 0;
	/// Gives a place back.
	virtual void ReleaseGlyphSpace(KOVAGlyph& glyph) = 0;
	/// Takes pre-rendered pages from an image.
	virtual void AdoptImage(KOVAFont& font, const KOVAImage& image) = 0;

	void FillMethodTable(KOVALuaState& state) override;
};
