// KOVATextStyle.cpp: the text style's font holding, glyph requests and Lua methods.
#include <scene/text/KOVATextStyle.h>
#include <scene/fonts/KOVAFont.h>
#include <core/lua/KOVABinding.h>

namespace {

uint64_t FontStamp(const KOVATextStyle& style) {
	const KOVAFont* font = style.GetFont();
	return font ? font->GetPagesStamp() : 0;
}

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
	mFontStamp = FontStamp(style);
	mSize = style.GetSize();
	mScale = style.GetScale();
	mColor = style.GetColor();
	mOutlineColor = style.GetOutlineColor();
}

bool KOVATextStyleState::DiffersForLayout(const KOVATextStyle& style) const {
	return mFontStamp != FontStamp(style) || mSize != style.GetSize();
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

/// Lua class: KOVATextStyle : KOVANode
/// Area: Text
/// How a run of text looks in a text box: its font, size, scale, colour and outline colour. A text box has a default style and named styles that markup like <name>text</> selects.
/// Made by: KOVATextStyle.new()
/// Example:
///     local style = KOVATextStyle.new()
///     style:setFont(font)
///     style:setSize(24)
///     style:setColor(1, 1, 0)
///     textbox:setStyle(style)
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

/// Lua: style:getColor() -> r: number, g: number, b: number, a: number
/// Returns the text colour, each component 0-1.
/// Return: r: the red component, 0 to 1
/// Return: g: the green component, 0 to 1
/// Return: b: the blue component, 0 to 1
/// Return: a: the alpha component, 0 to 1
int KOVATextStyle::_getColor(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextStyle, "U")
	PushPackedColor(state, self->mColor);
	return 4;
}

/// Lua: style:getFont() -> font: KOVAFont?
/// Returns the font, or nothing without one.
/// Return: font: the style's font; nil when none is set
int KOVATextStyle::_getFont(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextStyle, "U")
	if (!self->mFont) return 0;
	state.PushObject(self->mFont);
	return 1;
}

/// Lua: style:getScale() -> scale: number
/// Returns the scale applied to the glyphs.
/// Return: scale: the factor the glyphs are scaled by
int KOVATextStyle::_getScale(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextStyle, "U")
	state.PushFloat(self->mScale);
	return 1;
}

/// Lua: style:getSize() -> size: number
/// Returns the size as stored: points x dpi / 72.
/// Return: size: the stored size, points x dpi / 72
int KOVATextStyle::_getSize(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextStyle, "U")
	state.PushFloat(self->mSize);
	return 1;
}

/// Lua: style:setColor(r: number, g: number, b: number, [a: number = 1]) -> nil
/// Sets the text colour (0-1 components), read at drawing; the text is not laid out again.
/// Param: r: the red component, 0 to 1
/// Param: g: the green component, 0 to 1
/// Param: b: the blue component, 0 to 1
/// Param: a: the alpha component, 0 to 1; absent means 1
int KOVATextStyle::_setColor(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextStyle, "UNNN")
	self->mColor = state.GetPackedColorFromArgs(2, 0.0f, 0.0f, 0.0f, 1.0f);
	return 0;
}

/// Lua: style:setFont([font: KOVAFont]) -> nil
/// Sets the font; text boxes using the style lay out again. Another kind of value changes nothing.
/// Param: font: the font to write with; nil clears it
int KOVATextStyle::_setFont(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextStyle, "U")
	KOVAFont* font = state.GetLuaObject<KOVAFont>(2, true);
	if (!font && !state.IsNil(2)) return 0;
	self->SetFont(font);
	self->RequestUpdate();
	return 0;
}

/// Lua: style:setScale([scale: number = 1]) -> nil
/// Scales the glyphs (drawn larger or smaller than their rendered size); takes effect at the next layout.
/// Param: scale: the factor the glyphs are scaled by; absent means 1
int KOVATextStyle::_setScale(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextStyle, "U")
	self->mScale = state.GetFloat(2, 1.0f);
	return 0;
}

/// Lua: style:setSize(points: number, [dpi: number = 72]) -> nil
/// Sets the glyph size in points at a dpi; text boxes using the style lay out again.
/// Param: points: the glyph size, in points
/// Param: dpi: the dots per inch the points are taken at; absent means 72
int KOVATextStyle::_setSize(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextStyle, "UN")
	float points = state.GetFloat(2, 0.0f);
	float dpi = state.GetFloat(3, 72.0f);
	self->mSize = points * dpi / 72.0f;
	self->RequestUpdate();
	return 0;
}

/// Lua: style:setBingingColor(r: number, g: number, b: number, [a: number = 1]) -> nil
/// Sets the colour of an outline drawn around the glyphs (0-1 components); 0, 0, 0, 0 draws none.
/// Param: r: the outline's red component, 0 to 1
/// Param: g: the outline's green component, 0 to 1
/// Param: b: the outline's blue component, 0 to 1
/// Param: a: the outline's alpha component, 0 to 1; absent means 1
int KOVATextStyle::_setBingingColor(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextStyle, "UNNN")
	self->mOutlineColor = state.GetPackedColorFromArgs(2, 0.0f, 0.0f, 0.0f, 1.0f);
	return 0;
}

/// Lua: style:getBingingColor() -> r: number, g: number, b: number, a: number
/// Returns the outline colour, each component 0-1.
/// Return: r: the outline's red component, 0 to 1
/// Return: g: the outline's green component, 0 to 1
/// Return: b: the outline's blue component, 0 to 1
/// Return: a: the outline's alpha component, 0 to 1
int KOVATextStyle::_getBingingColor(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextStyle, "U")
	PushPackedColor(state, self->mOutlineColor);
	return 4;
}
