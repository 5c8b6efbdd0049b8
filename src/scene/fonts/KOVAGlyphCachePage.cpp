// KOVAGlyphCachePage.cpp: row packing of glyph places on one dynamic cache page, and the
// page's image texture.
#include <scene/fonts/KOVAGlyphCachePage.h>
#include <scene/fonts/KOVAFont.h>
#include <scene/fonts/KOVAGlyph.h>
#include <gfx/textures/KOVAImageTexture.h>

bool KOVAGlyphCachePage::CanHold(const KOVAGlyph& glyph) {
	// At a limit of 1023, a width of 1022.9 truncates to 1022 and takes 1024 texels with the spare
	// two; 1023.0 would need 1025 and is refused.
	float limitW = (float)(WIDTH - 1);  // truncation + 2 must stay within the page
	float limitH = (float)(MAX_HEIGHT - 1);
	return glyph.GetWidth() >= 0.0f && glyph.GetWidth() < limitW && glyph.GetHeight() >= 0.0f &&
	       glyph.GetHeight() < limitH;
}

KOVAGlyphCachePage::KOVAGlyphCachePage(uint32_t colorFormat) : mColorFormat(colorFormat) {}

KOVAGlyphCachePage::~KOVAGlyphCachePage() {
	// Balances the AddRef in AffirmTexture; a page that never placed a glyph has no texture.
	if (mTexture) mTexture->DropRef();
}

KOVAGlyphCachePage::Row* KOVAGlyphCachePage::FindBestRow(uint32_t w, uint32_t h) {
	Row* best = nullptr;
	for (Row* row = mRows.GetHead(); row; row = row->mNext) {
		// Free stretches carry place lists that were never widened, so only occupied rows can take
		// a glyph.
		if (!row->mOccupied || row->mSize < h) continue;
		if (best && row->mSize >= best->mSize) continue;
		if (row->mData.HasRoom(w)) best = row;
	}
	return best;
}

KOVAGlyphCachePage::Row* KOVAGlyphCachePage::AllocRow(uint32_t h) {
	Row* row = mRows.Alloc(h);
	// A new row's place list has length 0 and would refuse every Alloc until widened.
	if (row) row->mData.Expand(WIDTH);
	return row;
}

KOVAGlyphCachePage::Place* KOVAGlyphCachePage::AllocGlyph(KOVAFont& font, KOVAGlyph& glyph) {
	// Two spare texels right of and below every glyph keep neighbours from bleeding.
	if (!CanHold(glyph)) return nullptr;
	uint32_t w = (uint32_t)glyph.GetWidth() + 2;
	uint32_t h = (uint32_t)glyph.GetHeight() + 2;

	Row* row = FindBestRow(w, h);
	// For h = 20, a row of 26 is reused (20.8 truncates to 20), while one of 27 gives 21 and a new
	// row is tried first.
	if (!row || h < (uint32_t)((float)row->mSize * mThreshold)) {
		Row* fresh = nullptr;
		for (;;) {
			fresh = AllocRow(h);
			if (fresh) break;
			uint32_t height = mRows.GetTotal();
			if (height >= MAX_HEIGHT) break;
			// Doubling from 8 lands exactly on MAX_HEIGHT. On an empty page h = 20 grows it to 8,
			// 16, then 32, leaving 12 free below the row.
			mRows.Expand(height ? height * 2 : 8);
		}
		if (fresh) row = fresh;
		// No free stretch on a full-height page: the best existing row, if any.
	}
	if (!row) return nullptr;

	Place* place = row->mData.Alloc(w);
	if (place) {
		// The place keeps the glyph's address, so the glyph must not move while the page refers to
		// it.
		place->mData = &glyph;
		glyph.SetSourcePosition(place->mBase, row->mBase);
	}
	// Runs after the row search, which may have made the page taller than its texture.
	AffirmTexture(font);
	return place;
}

void KOVAGlyphCachePage::AffirmTexture(KOVAFont& font) {
	uint32_t height = mRows.GetTotal();
	if (!mTexture) {
		mTexture = new KOVAImageTexture();
		mTexture->AddRef();
		mTexture->Init(WIDTH, height, mColorFormat, 0);
		mTexture->SetDebugName(font.GetFilename().c_str());
		mTexture->SetFilterBoth(GL_LINEAR);
		mTexture->ClearBitmap();
		mTexture->InvalidateAll();
		return;
	}
	if (mTexture->KOVAImage::GetHeight() < height) {
		KOVAImage::Rect rect;
		// The origin stays at 0, 0 and height is only added below, so source positions already
		// handed out remain valid.
		rect.mXMin = 0;
		rect.mYMin = 0;
		rect.mXMax = (int32_t)WIDTH;
		rect.mYMax = (int32_t)height;
		mTexture->ResizeCanvas(*mTexture, rect);
		mTexture->InvalidateAll();
	}
}
