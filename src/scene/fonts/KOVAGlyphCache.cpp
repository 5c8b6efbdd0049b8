// KOVAGlyphCache.cpp: placing glyphs on the dynamic cache's pages, and composing them.
#include <scene/fonts/KOVAGlyphCache.h>
#include <scene/fonts/KOVAGlyphCachePage.h>
#include <scene/fonts/KOVAGlyph.h>
#include <gfx/textures/KOVAImageTexture.h>

KOVAGlyphCache::KOVAGlyphCache() {
	RTTI_BEGIN(KOVAGlyphCache)
		RTTI_EXTEND(KOVAGlyphCacheBase)
	RTTI_END
}

KOVAGlyphCache::~KOVAGlyphCache() {
	for (KOVAGlyphCachePage* page : mPages) delete page;
}

KOVAImage* KOVAGlyphCache::PageImageFor(const KOVAGlyph& glyph) {
	if (glyph.GetPageID() >= mPages.size()) return nullptr;
	KOVAImageTexture* texture = mPages[glyph.GetPageID()]->GetTexture();
	return texture ? static_cast<KOVAImage*>(texture) : nullptr;
}

KOVATextureBase* KOVAGlyphCache::PageTextureFor(const KOVAGlyph& glyph) {
	if (glyph.GetPageID() >= mPages.size()) return nullptr;
	return mPages[glyph.GetPageID()]->GetTexture();
}

KOVAImage* KOVAGlyphCache::ComposeImage() {
	if (mPages.empty()) return nullptr;
	uint32_t width = 0, height = 0;
	const KOVAImage* first = nullptr;
	for (KOVAGlyphCachePage* page : mPages) {
		const KOVAImageTexture* texture = page->GetTexture();
		if (!texture) continue;
		if (!first) first = texture;
		width = texture->KOVAImage::GetWidth();
		height += texture->KOVAImage::GetHeight();
	}
	if (!first) return nullptr;
	KOVAImage* image = new KOVAImage();
	if (!image->Init(width, height, first->GetColorFormat(), first->GetPixelFormat())) return image;
	int32_t top = 0;
	for (KOVAGlyphCachePage* page : mPages) {
		const KOVAImageTexture* texture = page->GetTexture();
		if (!texture) continue;
		int32_t rows = (int32_t)texture->KOVAImage::GetHeight();
		if (texture->GetColorFormat() == first->GetColorFormat()) {
			image->CopyBits(*texture, 0, 0, 0, top, (int32_t)texture->KOVAImage::GetWidth(), rows);
		} else {
			for (int32_t y = 0; y < rows; ++y) {
				for (int32_t x = 0; x < (int32_t)texture->KOVAImage::GetWidth(); ++x) {
					image->SetColor(x, top + y, texture->GetColor(x, y));
				}
			}
		}
		top += rows;
	}
	return image;
}

void KOVAGlyphCache::ReserveGlyphSpace(KOVAFont& font, KOVAGlyph& glyph) {
	// Too large for any page: no page is made for it and it stays unplaced.
	if (!KOVAGlyphCachePage::CanHold(glyph)) {
		glyph.SetPageID(KOVAGlyph::NO_PAGE);
		return;
	}
	for (uint32_t i = 0; i < mPages.size(); ++i) {
		if (mPages[i]->AllocGlyph(font, glyph)) {
			mPages[i]->GetTexture()->InvalidateAll();
			glyph.SetPageID(i);
			return;
		}
	}
	KOVAGlyphCachePage* page = new KOVAGlyphCachePage(mColorFormat);
	mPages.push_back(page);
	if (page->AllocGlyph(font, glyph)) {
		glyph.SetPageID((uint32_t)mPages.size() - 1);
	} else {
		glyph.SetPageID(KOVAGlyph::NO_PAGE);
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAGlyphCache : KOVAGlyphCacheBase
/// Area: Text
/// A dynamic glyph cache: glyphs are rendered by the font's reader when text first needs them and packed onto pages that are added as they fill.
/// Made by: KOVAGlyphCache.new()
void KOVAGlyphCache::FillMethodTable(KOVALuaState& state) {
	KOVAGlyphCacheBase::FillMethodTable(state);
}
