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

void KOVAGlyphCacheBase::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"setColorFormat", _setColorFormat},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: cache:setColorFormat([format = COLOR_FMT_A_8]) -> nil
/// Pages made from now on use the format; pages that exist keep theirs. An unknown format
/// is reported and ignored.
int KOVAGlyphCacheBase::_setColorFormat(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGlyphCacheBase, "U")
	uint32_t format = state.GetUInt(2, 0);
	if (!self->SetColorFormat(format)) {
		LogPrintf("KOVAGlyphCacheBase: unknown colour format %u ignored\n", format);
	}
	return 0;
}
