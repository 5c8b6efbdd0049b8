// KOVATextStyle.h: how a run of text looks: font, size, extra scale, colour and outline
// colour. A node, so text boxes that use a style are updated after it when its font or size
// changes (both need a new layout); colours are read at drawing time.
#pragma once
#include <sim/nodes/KOVANode.h>
#include <cstdint>

class KOVAFont;

class KOVATextStyle : public virtual KOVANode {
	KOVAFont* mFont = nullptr;       ///< held
	float mSize = 0.0f;              ///< stored size (points × dpi / 72)
	float mScale = 1.0f;             ///< extra glyph scale at layout
	uint32_t mColor = 0xFFFFFFFF;    ///< packed RGBA8, red in the low byte
	uint32_t mOutlineColor = 0;      ///< packed; 0 = no outline

	static int _getColor(lua_State* L);
	static int _getFont(lua_State* L);
	static int _getScale(lua_State* L);
	static int _getSize(lua_State* L);
	static int _setColor(lua_State* L);
	static int _setFont(lua_State* L);
	static int _setScale(lua_State* L);
	static int _setSize(lua_State* L);
	static int _setBingingColor(lua_State* L);
	static int _getBingingColor(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVATextStyle)

	KOVATextStyle();
	/// Releases the font.
	~KOVATextStyle() override;

	/// Holds the new font, then releases the old one; nothing when it is the same.
	void SetFont(KOVAFont* font);
	KOVAFont* GetFont() const { return mFont; }
	void SetSize(float size) { mSize = size; }
	float GetSize() const { return mSize; }
	void SetScale(float scale) { mScale = scale; }
	float GetScale() const { return mScale; }
	void SetColor(uint32_t color) { mColor = color; }
	uint32_t GetColor() const { return mColor; }
	void SetOutlineColor(uint32_t color) { mOutlineColor = color; }
	uint32_t GetOutlineColor() const { return mOutlineColor; }

	/// Queues the code in the font at the style's size (nothing without a font).
	void AffirmGlyph(uint32_t code);
	/// Font, size and colour of other; scale and outline colour stay.
	void CopyFrom(const KOVATextStyle& other);

	void FillMethodTable(KOVALuaState& state) override;
};

/// A style's values as last seen by a text box, to notice the changes that need a layout.
/// The font is remembered by its pages stamp, not by its address: the font may be freed
/// meanwhile and another one made at the same address.
struct KOVATextStyleState {
	uint64_t mFontStamp = 0;  ///< the font's pages stamp (KOVAFont::GetPagesStamp); 0: no font
	float mSize = 0.0f;
	float mScale = 1.0f;
	uint32_t mColor = 0xFFFFFFFF;
	uint32_t mOutlineColor = 0;

	void Init(const KOVATextStyle& style);
	/// Font, size or the font's pages differ: the text must be laid out again (the sprites
	/// laid out before may point at freed pages, or at the glyphs of a freed font).
	bool DiffersForLayout(const KOVATextStyle& style) const;
};
