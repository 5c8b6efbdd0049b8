// TextBoxRig.h: a scene context with a bitmap font of fixed metrics (size 10, line height
// 12, ascent 10) and a style in it, for exact sprite positions. Glyphs: "A" 8 x 10 at
// bearing (1, 10), advance 10; "B" 6 x 8 at bearing (0, 8), advance 8; space advance 5;
// "<" 6 x 6 advance 7; "C" like "A" but on a page that does not exist. A-B kerns by -2.
#pragma once
#include "../SceneRig.h"
#include <scene/text/KOVATextBox.h>
#include <scene/fonts/KOVAGlyph.h>

inline const char* FixedFontScript() {
	return "FNT = [[\n"
	       "info face=\"Fixed\" size=10\n"
	       "common lineHeight=12 base=10 scaleW=64 scaleH=64 pages=1\n"
	       "page id=0 file=\"none.png\"\n"
	       "chars count=5\n"
	       "char id=65 x=0 y=0 width=8 height=10 xoffset=1 yoffset=0 xadvance=10 page=0\n"
	       "char id=66 x=10 y=0 width=6 height=8 xoffset=0 yoffset=2 xadvance=8 page=0\n"
	       "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=5 page=0\n"
	       "char id=60 x=20 y=0 width=6 height=6 xoffset=0 yoffset=4 xadvance=7 page=0\n"
	       "char id=67 x=30 y=0 width=8 height=10 xoffset=0 yoffset=0 xadvance=10 page=3\n"
	       "kernings count=1\n"
	       "kerning first=65 second=66 amount=-2\n"
	       "]]\n"
	       "pageImage = KOVAImage.new() pageImage:init(64, 64)\n"
	       "page = KOVATexture.new() page:load(pageImage)\n"
	       "font = KOVAFont.new() font:loadFromBMFont('fixed.fnt', FNT, {page})\n"
	       "style = KOVATextStyle.new() style:setFont(font) style:setSize(10)\n"
	       "function makeBox(w, h, text)\n"
	       "  local b = KOVATextBox.new() b:setStyle(style) b:setRect(0, 0, w, h) b:setString(text) return b\n"
	       "end\n";
}

struct TextBoxRig : ::testing::Test, SceneRig {
	TextBoxRig() { Exec(FixedFontScript()); }

	/// The box in the Lua global after running script, laid out.
	static KOVATextBox* Box(const std::string& script, const char* name = "box") {
		Exec(script);
		KOVATextBox* box = Global<KOVATextBox>(name);
		if (box) box->Layout();
		return box;
	}
	/// "x,y" of every sprite, space separated.
	static std::string Positions(const KOVATextBox& box) {
		std::string out;
		char buffer[64];
		for (uint32_t i = 0; i < box.GetSpriteCount(); ++i) {
			const KOVATextSprite& s = box.GetSprite(i);
			snprintf(buffer, sizeof(buffer), "%s%g,%g", i ? " " : "", s.mX, s.mY);
			out += buffer;
		}
		return out;
	}
};
