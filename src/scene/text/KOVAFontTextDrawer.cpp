// KOVAFontTextDrawer.cpp: single-style text for the drawing functions: no markup, no
// wrapping; line feeds start lines, characters past the width are dropped, and lines stop
// past the height. The kerning of a pair moves the second glyph of the pair.
#include <scene/text/KOVAFontTextDrawer.h>
#include <scene/fonts/KOVAFont.h>
#include <scene/fonts/KOVAGlyph.h>
#include <scene/fonts/KOVAGlyphSet.h>
#include <core/strings/utf8.h>

KOVAFontTextDrawer& KOVAFontTextDrawer::Get() {
	static KOVAFontTextDrawer drawer;
	return drawer;
}

void KOVAFontTextDrawer::LayoutGlyphs(KOVALuaObject* object, float size, float scale, const char* text, float ox,
                                      float oy, float maxWidth, float maxHeight, std::vector<PendingGlyph>& out) {
	KOVAFont* font = object ? object->AsType<KOVAFont>() : nullptr;
	if (!font || !text || !*text) return;

	int position = 0;
	while (uint32_t c = utf8_decode_next(text, &position)) {
		if (c != '\n') font->RequestGlyph(size, c);
	}
	font->RenderPendingGlyphs();
	KOVAGlyphSet* glyphSet = font->NearestGlyphSet(size);
	if (!glyphSet) return;

	float penX = ox;
	float penY = oy + scale * glyphSet->GetAscent();
	const KOVAGlyph* previous = nullptr;
	position = 0;
	while (uint32_t c = utf8_decode_next(text, &position)) {
		if (c == '\n') {
			penY += scale * glyphSet->GetHeight();
			if (maxHeight > 0.0f && penY - oy > maxHeight) break;
			penX = ox;
			previous = nullptr;
			continue;
		}
		if (maxWidth > 0.0f && penX - ox > maxWidth) continue;
		KOVAGlyph& glyph = glyphSet->FetchGlyph(c);
		if (previous) penX += scale * previous->KerningWith(c).mX;
		if (KOVATextureBase* texture = font->GetGlyphTexture(glyph)) {
			PendingGlyph pending;
			pending.mGlyph = &glyph;
			pending.mTexture = texture;
			pending.mX = penX;
			pending.mY = penY;
			out.push_back(pending);
		}
		penX += scale * glyph.GetAdvanceX();
		previous = &glyph;
	}
}

void KOVAFontTextDrawer::RenderGlyph(const PendingGlyph& pending, float x, float y, float scale) {
	const KOVAGlyph* glyph = static_cast<const KOVAGlyph*>(pending.mGlyph);
	if (glyph && pending.mTexture) glyph->RenderAt(pending.mTexture, x, y, scale);
}
