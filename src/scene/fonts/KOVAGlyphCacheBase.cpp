// KOVAGlyphCacheBase.cpp: the colour format every glyph cache keeps, and its Lua setter.
#include <scene/fonts/KOVAGlyphCacheBase.h>
#include <core/lua/KOVABinding.h>
#include <core/math/USPixelFormat.h>

KOVAGlyphCacheBase::KOVAGlyphCacheBase() {
	RTTI_BEGIN(KOVAGlyphCacheBase)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAGlyphCacheBase::~KOVAGlyphCacheBase() {}

bool KOVAGlyphCacheBase::SetColorFormat(uint32_t colorFormat) {
	if (colorFormat >= USPixelFormat::TOTAL_COLOR_FORMATS) return false;
	mColorFormat = colorFormat;
	return true;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua type: KOVAGlyphCacheBase
/// Area: Text
/// The base of glyph caches: where a font keeps its glyphs' pixels, as page textures.
/// Made by: KOVAGlyphCache.new(), KOVAStaticGlyphCache.new()
void KOVAGlyphCacheBase::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"setColorFormat", _setColorFormat},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: cache:setColorFormat([format: integer = KOVAImage.COLOR_FMT_A_8]) -> nil
/// Sets the colour format (a KOVAImage COLOR_FMT_ constant) of the pages made from now on; pages that exist keep theirs. An unknown format logs a line and is ignored.
/// Param: format: a KOVAImage COLOR_FMT_ constant; absent means COLOR_FMT_A_8
int KOVAGlyphCacheBase::_setColorFormat(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGlyphCacheBase, "U")
	uint32_t format = state.GetUInt(2, 0);
	if (!self->SetColorFormat(format)) {
		LogPrintf("KOVAGlyphCacheBase: unknown colour format %u ignored\n", format);
	}
	return 0;
}
