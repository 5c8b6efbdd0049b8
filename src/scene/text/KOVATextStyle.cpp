// KOVATextStyle.cpp: the text style's font holding, glyph requests and Lua methods.
#include <scene/text/KOVATextStyle.h>
#include <scene/fonts/KOVAFont.h>
#include <core/lua/KOVABinding.h>

namespace {

void PushPackedColor(KOVALuaState& state, uint32_t color) {
	state.PushFloat((float)(color & 0xFF) / 255.0f);
	state.PushFloat((float)((color >> 8) & 0xFF) / 255.0f);
	state.PushFloat((float)((color >> 16) & 0xFF) / 255.0f);
	state.PushFloat((float)((color >> 24) & 0xFF) / 255.0f);
}

} // namespace

KOVATextStyle::KOVATextStyle() {
	RTTI_BEGIN(KOVATextStyle)
		RTTI_EXTEND(KOVANode)
	RTTI_END
}

KOVATextStyle::~KOVATextStyle() {
	KOVAFont* font = mFont;
	mFont = nullptr;
	ReleaseHeldObject(font);
}

void KOVATextStyle::SetFont(KOVAFont* font) {
	if (font == mFont) return;
	KOVAFont* old = mFont;
	RetainHeldObject(font);
	mFont = font;
	ReleaseHeldObject(old);
}

void KOVATextStyleState::Init(const KOVATextStyle& style) {
	mFont = style.GetFont();
	mFontPages = mFont ? mFont->GetPagesVersion() : 0;
	mSize = style.GetSize();
	mScale = style.GetScale();
	mColor = style.GetColor();
	mOutlineColor = style.GetOutlineColor();
}

bool KOVATextStyleState::DiffersForLayout(const KOVATextStyle& style) const {
	KOVAFont* font = style.GetFont();
	return mFont != font || mSize != style.GetSize() || (font && mFontPages != font->GetPagesVersion());
}

void KOVATextStyle::AffirmGlyph(uint32_t code) {
	if (mFont) mFont->RequestGlyph(mSize, code);
}

void KOVATextStyle::CopyFrom(const KOVATextStyle& other) {
	SetFont(other.mFont);
	mSize = other.mSize;
	mColor = other.mColor;
}

//================================================================//
// --- Lua binding ---
//================================================================//

void KOVATextStyle::FillMethodTable(KOVALuaState& state) {
	KOVANode::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"getColor", _getColor},
		{"getFont", _getFont},
		{"getScale", _getScale},
		{"getSize", _getSize},
		{"setColor", _setColor},
		{"setFont", _setFont},
		{"setScale", _setScale},
		{"setSize", _setSize},
		{"setBingingColor", _setBingingColor},
		{"getBingingColor", _getBingingColor},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: style:getColor() -> r, g, b, a   (each channel byte / 255)
int KOVATextStyle::_getColor(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextStyle, "U")
	PushPackedColor(state, self->mColor);
	return 4;
}

/// Lua: style:getFont() -> font or nothing
int KOVATextStyle::_getFont(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextStyle, "U")
	if (!self->mFont) return 0;
	state.PushObject(self->mFont);
	return 1;
}

/// Lua: style:getScale() -> number
int KOVATextStyle::_getScale(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextStyle, "U")
	state.PushFloat(self->mScale);
	return 1;
}

/// Lua: style:getSize() -> number   (the stored size: points × dpi / 72)
int KOVATextStyle::_getSize(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextStyle, "U")
	state.PushFloat(self->mSize);
	return 1;
}

/// Lua: style:setColor(r, g, b, [a = 1]) -> nil   (read at drawing; no new layout)
int KOVATextStyle::_setColor(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextStyle, "UNNN")
	self->mColor = state.GetPackedColorFromArgs(2, 0.0f, 0.0f, 0.0f, 1.0f);
	return 0;
}

/// Lua: style:setFont([font]) -> nil   (text boxes using the style lay out again)
int KOVATextStyle::_setFont(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextStyle, "U")
	KOVAFont* font = state.GetLuaObject<KOVAFont>(2, true);
	if (!font && !state.IsNil(2)) return 0;
	self->SetFont(font);
	self->RequestUpdate();
	return 0;
}

/// Lua: style:setScale([scale = 1]) -> nil   (takes effect at the next layout)
int KOVATextStyle::_setScale(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextStyle, "U")
	self->mScale = state.GetFloat(2, 1.0f);
	return 0;
}

/// Lua: style:setSize(points, [dpi = 72]) -> nil   (text boxes using the style lay out again)
int KOVATextStyle::_setSize(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextStyle, "UN")
	float points = state.GetFloat(2, 0.0f);
	float dpi = state.GetFloat(3, 72.0f);
	self->mSize = points * dpi / 72.0f;
	self->RequestUpdate();
	return 0;
}

/// Lua: style:setBingingColor(r, g, b, [a = 1]) -> nil   (outline colour; 0, 0, 0, 0 = none)
int KOVATextStyle::_setBingingColor(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextStyle, "UNNN")
	self->mOutlineColor = state.GetPackedColorFromArgs(2, 0.0f, 0.0f, 0.0f, 1.0f);
	return 0;
}

/// Lua: style:getBingingColor() -> r, g, b, a
int KOVATextStyle::_getBingingColor(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextStyle, "U")
	PushPackedColor(state, self->mOutlineColor);
	return 4;
}
