// KOVAStaticGlyphCache.cpp: fixed page textures, reserved by BMFont descriptions or cut
// from an adopted image.
#include <scene/fonts/KOVAStaticGlyphCache.h>
#include <scene/fonts/KOVAFont.h>
#include <gfx/images/KOVAImage.h>
#include <gfx/textures/KOVATexture.h>

KOVAStaticGlyphCache::KOVAStaticGlyphCache() {
	RTTI_BEGIN(KOVAStaticGlyphCache)
		RTTI_EXTEND(KOVAGlyphCacheBase)
	RTTI_END
}

KOVAStaticGlyphCache::~KOVAStaticGlyphCache() { ClearPages(); }

KOVATextureBase* KOVAStaticGlyphCache::PageTextureFor(const KOVAGlyph& glyph) {
	return GetPage(glyph.GetPageID());
}

void KOVAStaticGlyphCache::ReservePages(uint32_t count) {
	ClearPages();
	mPages.Init(count);
	for (uint32_t i = 0; i < mPages.Size(); ++i) mPages[i] = nullptr;
}

void KOVAStaticGlyphCache::SetPage(uint32_t index, KOVATextureBase* texture) {
	if (index >= mPages.Size() || mPages[index] == texture) return;
	RetainHeldObject(texture);
	KOVATextureBase* old = mPages[index];
	mPages[index] = texture;
	ReleaseHeldObject(old);
}

void KOVAStaticGlyphCache::ClearPages() {
	// Detach first: releasing may run finalisers that look at the cache.
	USLeanArray<KOVATextureBase*> pages;
	pages.Init(mPages.Size());
	for (uint32_t i = 0; i < mPages.Size(); ++i) pages[i] = mPages[i];
	mPages.Clear();
	for (uint32_t i = 0; i < pages.Size(); ++i) ReleaseHeldObject(pages[i]);
}

void KOVAStaticGlyphCache::AdoptImage(KOVAFont& font, const KOVAImage& image) {
	ClearPages();
	uint32_t width = image.GetWidth();
	uint32_t height = image.GetHeight();
	if (!width || !height) return;
	uint32_t count = height / width + 1;
	ReservePages(count);
	uint32_t top = 0;
	for (uint32_t i = 0; i < count; ++i) {
		uint32_t rows = height - top < width ? height - top : width;
		KOVATexture* texture = new KOVATexture();
		texture->InitFromImageRegion(image, 0, (int32_t)top, width, rows, font.GetFilename().c_str());
		texture->SetFilterBoth(GL_LINEAR);
		SetPage(i, texture);
		top += rows;
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAStaticGlyphCache : KOVAGlyphCacheBase
/// Area: Text
/// A fixed glyph cache: its pages are the textures of a BMFont or an image cut into square pages; nothing is rendered on demand. Fonts make one themselves for loadFromBMFont and setImage.
/// Made by: KOVAStaticGlyphCache.new()
void KOVAStaticGlyphCache::FillMethodTable(KOVALuaState& state) {
	KOVAGlyphCacheBase::FillMethodTable(state);
}
