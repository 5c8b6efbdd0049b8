// KOVAGlyphCache.h: the dynamic glyph cache: glyphs that readers rasterise are packed into
// rows of 1024-texel-wide pages whose heights double as they fill; pages are added as needed.
#pragma once
#include <scene/fonts/KOVAGlyphCacheBase.h>
#include <core/lua/KOVALuaFactoryClass.h>
#include <vector>

class KOVAGlyphCachePage;

class KOVAGlyphCache : public KOVAGlyphCacheBase {
	std::vector<KOVAGlyphCachePage*> mPages;  ///< owned; page id = index

public:
	KOVA_DECL_LUA_FACTORY(KOVAGlyphCache)

	KOVAGlyphCache();
	/// Deletes the pages (and so their textures).
	~KOVAGlyphCache() override;

	/// The glyph's page's image; null for an invalid page id or a page without texture.
	KOVAImage* PageImageFor(const KOVAGlyph& glyph) override;
	/// The glyph's page's image texture; null for an invalid page id.
	KOVATextureBase* PageTextureFor(const KOVAGlyph& glyph) override;
	/// Every page image stacked top to bottom in page order (width of the last page, the
	/// first page's formats); null without pages.
	KOVAImage* ComposeImage() override;
	bool GrowsOnDemand() override { return true; }
	/// Tries the pages in order, else appends a page. Each placement marks the page image
	/// for a full upload. A glyph too large for any page (more than 1022 texels wide or
	/// tall) stays unplaced (page id NO_PAGE) and no page is added for it.
	void ReserveGlyphSpace(KOVAFont& font, KOVAGlyph& glyph) override;
	void ReleaseGlyphSpace(KOVAGlyph&) override {}
	void AdoptImage(KOVAFont&, const KOVAImage&) override {}

	uint32_t GetPageCount() const { return (uint32_t)mPages.size(); }
	const KOVAGlyphCachePage* GetPage(uint32_t index) const {
		return index < mPages.size() ? mPages[index] : nullptr;
	}

	void FillMethodTable(KOVALuaState& state) override;
};
