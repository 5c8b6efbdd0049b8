// FontFixtures.h: what the font tests share: the recorded-device context, the installed
// DejaVu faces, and a font with a dynamic cache and a FreeType reader.
#pragma once
#include <gfx/support/GfxFixtures.h>
#include <scene/fonts/KOVAFont.h>
#include <scene/fonts/KOVAFreeTypeFontReader.h>
#include <scene/fonts/KOVAGlyphCache.h>
#include <string>

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDejaVuSansMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
constexpr const char* kDejaVuSerifBold = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";

using FontTest = RecordedDeviceTest;

/// A font on the heap (held by the test) with a dynamic cache and a FreeType reader.
struct OutlineFont {
	Owned<KOVAFont> mFont;
	explicit OutlineFont(const char* path) {
		mFont->Load(path);
		mFont->SetCache(new KOVAGlyphCache());
		mFont->SetReader(new KOVAFreeTypeFontReader());
	}
	KOVAFont* operator->() const { return mFont.Get(); }
	KOVAFont& operator*() const { return *mFont; }
};
