// KOVATextDrawer.h: what the drawing functions need of fonts to draw text. Fonts live in the
// scene, above the graphics layer, so the scene installs its drawer into each context's
// KOVADraw at start-up; without one the text functions draw nothing.
#pragma once
#include <cstdint>
#include <vector>

class KOVALuaObject;
class KOVATextureBase;

class KOVATextDrawer {
public:
	/// One glyph ready to draw: the font's glyph record (opaque here), its page texture
	/// and its pen position on the baseline, in world space. Neither pointer is held: both
	/// belong to the font, and are used only by the draw call that laid them out.
	struct PendingGlyph {
		const void* mGlyph = nullptr;
		KOVATextureBase* mTexture = nullptr;
		float mX = 0.0f;
		float mY = 0.0f;
	};

	virtual ~KOVATextDrawer() = default;
	/// Requests and renders the text's glyphs in the font at the size, then appends those on
	/// a page, pen starting at the origin (ox, oy) on the first line's top, y down; lines
	/// stop past maxHeight and characters past maxWidth (each when positive). A font
	/// object of another kind lays out nothing.
	virtual void LayoutGlyphs(KOVALuaObject* font, float size, float scale, const char* text, float ox, float oy,
	                          float maxWidth, float maxHeight, std::vector<PendingGlyph>& out) = 0;
	/// Writes one glyph's quad at (x, y) and scale in the current pen colour; the vertex
	/// format and shader are set by the caller.
	virtual void RenderGlyph(const PendingGlyph& glyph, float x, float y, float scale) = 0;
};
