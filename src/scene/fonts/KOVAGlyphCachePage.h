// KOVAGlyphCachePage.h: one page of the dynamic glyph cache: a 1024-texel-wide image
// texture whose height doubles as rows of glyph places are added.
#pragma once
#include <scene/fonts/KOVASpanList.h>
#include <cstdint>

class KOVAFont;
class KOVAGlyph;
class KOVAImageTexture;

class KOVAGlyphCachePage {
public:
	static constexpr uint32_t WIDTH = 1024;
	static constexpr uint32_t MAX_HEIGHT = 1024;
	using PlaceList = KOVASpanList<KOVAGlyph*>;
	using RowList = KOVASpanList<PlaceList>;
	using Place = PlaceList::Span;
	using Row = RowList::Span;

private:
	RowList mRows;                          ///< the page's height as rows, top to bottom
	KOVAImageTexture* mTexture = nullptr;   ///< owned (strong reference); made at first use
	uint32_t mColorFormat = 0;
	float mThreshold = 0.8f;                ///< a row must be no taller than need / this

	/// The occupied row of height >= h with a free place >= w: the lowest such row, the
	/// first among equals; null when none.
	Row* FindBestRow(uint32_t w, uint32_t h);
	/// A new row h tall (its places 1024 wide) in the first free stretch of the height; null
	/// when none is free.
	Row* AllocRow(uint32_t h);

public:
	explicit KOVAGlyphCachePage(uint32_t colorFormat);
	~KOVAGlyphCachePage();
	KOVAGlyphCachePage(const KOVAGlyphCachePage&) = delete;
	KOVAGlyphCachePage& operator=(const KOVAGlyphCachePage&) = delete;

	/// True when a glyph of that width and height fits a page at all (box plus the two
	/// spare texels at most 1024 each way; negative or non-finite sizes never fit).
	static bool CanHold(const KOVAGlyph& glyph);

	uint32_t GetHeight() const { return mRows.GetTotal(); }
	uint32_t GetColorFormat() const { return mColorFormat; }
	const RowList& GetRows() const { return mRows; }
	KOVAImageTexture* GetTexture() const { return mTexture; }

	/// Places the glyph (its width and height set) on this page: source position set, the
	/// page grown (up to 1024 rows) and its texture brought up to date. Null, with the
	/// glyph unchanged, when the page has no room for it.
	Place* AllocGlyph(KOVAFont& font, KOVAGlyph& glyph);
	/// Makes the texture (1024 x height, zeroed) or grows its image to the page height.
	void AffirmTexture(KOVAFont& font);
};
