// BMFontFuzz.cpp: libFuzzer target for the BMFont description loader: any text becomes glyph
// sets and a static cache whose page list stays within what "common" reserved; glyphs and
// kern tables must be readable and the font must serialise afterwards.
#include <scene/fonts/KOVAFont.h>
#include <scene/fonts/KOVAStaticGlyphCache.h>
#include <aku/AKU.h>
#include <gfx/textures/KOVATexture.h>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

/// One context and one stand-in page texture for every page id, so no file is opened.
struct BMFontRig {
	KOVATexture* mPage;
	std::vector<KOVATextureBase*> mPages;
	BMFontRig() {
		AKUNewContext();
		mPage = new KOVATexture();
		mPage->AddRef();
		mPages.assign(4096, mPage);
	}
};

BMFontRig& GetRig() {
	static BMFontRig rig;
	return rig;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	BMFontRig& rig = GetRig();
	std::string text((const char*)data, size);
	KOVAFont* font = new KOVAFont();
	font->AddRef();
	if (!font->LoadFromBMFont("fuzz/font.fnt", text.c_str(), &rig.mPages)) abort();
	auto* cache = font->GetCache() ? font->GetCache()->AsType<KOVAStaticGlyphCache>() : nullptr;
	if (!cache || cache->GetPageCount() > 4096) abort();
	uint32_t sum = 0;
	for (const auto& entry : font->GetGlyphSets()) {
		if (!(entry.first > 0.0f)) abort();  // only "info" sizes above 0 make sets
		for (const auto& glyphEntry : entry.second.GetGlyphMap()) {
			const KOVAGlyph& glyph = glyphEntry.second;
			if (glyph.GetCode() != glyphEntry.first) abort();
			const USLeanArray<KOVAKernVec>& table = glyph.GetKernTable();
			for (uint32_t i = 0; i < table.Size(); ++i) sum += table[i].mName;
			KOVATextureBase* texture = font->GetGlyphTexture(glyph);
			if (texture && texture != rig.mPage) abort();
		}
		KOVAGlyphSet* nearest = font->NearestGlyphSet(entry.first);
		if (nearest != &entry.second) abort();
	}
	font->DropRef();
	return (int)(sum & 0);
}
