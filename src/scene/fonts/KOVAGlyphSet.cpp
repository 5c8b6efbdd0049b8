// KOVAGlyphSet.cpp: glyph requests and the pending and rendered lists of one size.
#include <scene/fonts/KOVAGlyphSet.h>
#include <core/registry/KOVAShortCuts.h>

KOVAGlyph& KOVAGlyphSet::AffirmGlyph(uint32_t code, bool* made) {
	// Text is mostly Latin: its glyphs without a search of the map.
	if (code < LATIN && KOVAShortCuts::On()) {
		if (KOVAGlyph* glyph = mLatin[code]) {
			*made = false;
			return *glyph;
		}
	}
	auto found = mGlyphMap.find(code);
	if (found != mGlyphMap.end()) {
		*made = false;
		// Filled even when the shortcut is off, so the table is ready if it is switched on later.
		if (code < LATIN) mLatin[code] = &found->second;
		return found->second;
	}
	// Map nodes never move, so the addresses held by mLatin and the lists survive later
	// insertions.
	KOVAGlyph& glyph = mGlyphMap[code];
	glyph.mCode = code;
	if (code < LATIN) mLatin[code] = &glyph;
	*made = true;
	return glyph;
}

KOVAGlyph& KOVAGlyphSet::RequestGlyph(uint32_t code) {
	bool made = false;
	KOVAGlyph& glyph = AffirmGlyph(code, &made);
	// Both lists share the one mNext link, so queueing a glyph that is already listed would break
	// its chain.
	if (made) {
		glyph.mNext = mPending;
		mPending = &glyph;
	}
	return glyph;
}

KOVAGlyph& KOVAGlyphSet::AddReadyGlyph(uint32_t code) {
	bool made = false;
	KOVAGlyph& glyph = AffirmGlyph(code, &made);
	// A glyph that already exists stays where it is, even if it is still pending.
	if (made) PushRendered(glyph);
	return glyph;
}

KOVAGlyph& KOVAGlyphSet::FetchGlyph(uint32_t code) {
	bool made = false;
	return AffirmGlyph(code, &made);
}

const KOVAGlyph* KOVAGlyphSet::FindGlyph(uint32_t code) const {
	auto found = mGlyphMap.find(code);
	return found == mGlyphMap.end() ? nullptr : &found->second;
}

KOVAGlyph* KOVAGlyphSet::FindGlyph(uint32_t code) {
	auto found = mGlyphMap.find(code);
	return found == mGlyphMap.end() ? nullptr : &found->second;
}

// The detached glyphs remain chained through mNext; read a glyph's mNext before passing it to
// PushRendered, which overwrites it.
KOVAGlyph* KOVAGlyphSet::DetachPending() {
	KOVAGlyph* list = mPending;
	mPending = nullptr;
	return list;
}

void KOVAGlyphSet::PushRendered(KOVAGlyph& glyph) {
	glyph.mNext = mRendered;
	mRendered = &glyph;
}

void KOVAGlyphSet::RebuildLists() {
	mPending = nullptr;
	mRendered = nullptr;
	// Every link is rewritten, which also picks up glyphs that were on no list. Pushing to the
	// front reverses the order: rendered codes 65, 66, 67 end up as 67, 66, 65.
	for (auto& entry : mGlyphMap) {
		KOVAGlyph& glyph = entry.second;
		if (glyph.mPageID == KOVAGlyph::NO_PAGE) {
			glyph.mNext = mPending;
			mPending = &glyph;
		} else {
			PushRendered(glyph);
		}
	}
}
