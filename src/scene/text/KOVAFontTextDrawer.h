// KOVAFontTextDrawer.h: the scene's text drawer for the drawing functions (KOVADraw): lays
// text out in a font's glyph set and draws glyph quads. One stateless instance serves every
// context; the scene installs it into each context's KOVADraw.
#pragma once
#include <gfx/draw/KOVATextDrawer.h>

class KOVAFontTextDrawer : public KOVATextDrawer {
public:
	static KOVAFontTextDrawer& Get();

	void LayoutGlyphs(KOVALuaObject* font, float size, float scale, const char* text, float ox, float oy,
	                  float maxWidth, float maxHeight, std::vector<PendingGlyph>& out) override;
	void RenderGlyph(const PendingGlyph& glyph, float x, float y, float scale) override;
};
