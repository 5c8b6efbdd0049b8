// KOVAStaticGlyphCache.h: the glyph cache that never grows: its pages are textures that
// exist already (a BMFont description's pages, or square slices of one adopted image).
#pragma once
#include <scene/fonts/KOVAGlyphCacheBase.h>
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/containers/USLeanArray.h>

class KOVAStaticGlyphCache : public KOVAGlyphCacheBase {
	USLeanArray<KOVATextureBase*> mPages;  ///< each held; page id = index; entries may be null

public:
	KOVA_DECL_LUA_FACTORY(KOVAStaticGlyphCache)

	KOVAStaticGlyphCache();
	/// Releases the page textures.
	~KOVAStaticGlyphCache() override;

	KOVAImage* PageImageFor(const KOVAGlyph&) override { return nullptr; }
	/// The page texture at the glyph's page id; null outside the array.
	KOVATextureBase* PageTextureFor(const KOVAGlyph& glyph) override;
	KOVAImage* ComposeImage() override { return nullptr; }
	bool GrowsOnDemand() override { return false; }
	void ReserveGlyphSpace(KOVAFont&, KOVAGlyph&) override {}
	void ReleaseGlyphSpace(KOVAGlyph&) override {}
	/// Clears the pages, then cuts the image (W x H) into floor(H / W) + 1 pages of W rows
	/// from the top, the last holding what remains (0 rows when H is a multiple of W).
	void AdoptImage(KOVAFont& font, const KOVAImage& image) override;

	uint32_t GetPageCount() const { return mPages.Size(); }
	KOVATextureBase* GetPage(uint32_t index) const { return index < mPages.Size() ? mPages[index] : nullptr; }
	/// Clears the pages and makes n empty entries.
	void ReservePages(uint32_t count);
	/// Holds the texture at an index below the reserved count (replacing what was there).
	void SetPage(uint32_t index, KOVATextureBase* texture);
	/// Releases every page texture and empties the array.
	void ClearPages();

	void FillMethodTable(KOVALuaState& state) override;
};
