// KOVATextBox.h: styled text inside a rectangle of the prop's local space. A prop (layers
// draw it) and an action (spooling reveals it glyph by glyph). Its string may carry style
// markup; the layout fills one page of the rectangle with lines of glyph sprites, and
// scripts move page by page, highlight byte ranges and bend lines along curves.
#pragma once
#include <scene/props/KOVAProp.h>
#include <scene/text/KOVAStyleMarkupParser.h>
#include <scene/text/KOVATextStyle.h>
#include <sim/actions/KOVAAction.h>
#include <core/containers/USLeanArray.h>
#include <core/math/USMetaRect.h>
#include <core/strings/STLString.h>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class KOVAAnimCurve;
class KOVAGlyph;
class KOVATextDrawRecord;
class KOVATextureBase;

/// A style a text box refers to, with its values when last looked at.
struct KOVATextStyleRef {
	KOVATextStyle* mStyle = nullptr;  ///< held by the box while the entry exists
	KOVATextStyleState mState;
};

/// A run of bytes [start, end) in one style, cut by the markup parser.
struct KOVATextStyleSpan {
	uint32_t mStart = 0;
	uint32_t mEnd = 0;
	KOVATextStyle* mStyle = nullptr;  ///< not held here: the box holds it while the spans last
	                                  ///< (its style map, markup styles or mSpanStyles)
};

/// One placed glyph. Positions are in layout space (y down, on the baseline). None of its
/// pointers is held: the glyph and its page belong to the style's font, the style to the box;
/// all stay valid while the sprite does (a style change clears the sprites, and the next
/// layout makes them again).
struct KOVATextSprite {
	static constexpr uint32_t HIGHLIGHTED = 0x01;

	KOVAGlyph* mGlyph = nullptr;
	KOVATextureBase* mTexture = nullptr;  ///< the glyph's page; null: drawn as nothing
	KOVATextStyle* mStyle = nullptr;
	uint32_t mIdx = 0;                    ///< byte index of the character
	float mX = 0.0f;
	float mY = 0.0f;
	float mScale = 1.0f;
	uint32_t mRGBA = 0xFFFFFFFF;          ///< highlight colour (the style's colour when made)
	uint32_t mFlags = 0;
};

struct KOVATextLine {
	uint32_t mStart = 0;  ///< first sprite
	uint32_t mSize = 0;   ///< sprite count
	USMetaRect<float> mRect;
	float mAscent = 0.0f;
};

/// A coloured byte range [start, end); kept sorted by start in a doubly linked list the box
/// owns (mPrev and mNext are its links).
struct KOVATextHighlight {
	uint32_t mStart = 0;
	uint32_t mEnd = 0;
	uint32_t mColor = 0;
	KOVATextHighlight* mPrev = nullptr;
	KOVATextHighlight* mNext = nullptr;
};

/// The default styles all text boxes of one context share (by name; "" is the default).
/// A per-context global: it goes, with the references it holds, when the context goes.
class KOVATextStyleSet : public virtual KOVAObjectBase {
	std::map<STLString, KOVATextStyle*> mStyles;  ///< each holds a strong reference

public:
	~KOVATextStyleSet() override;
	/// The style of the name, or null; "" when the name is absent.
	KOVATextStyle* Find(const STLString& name) const;
	/// Stores the style under the name (a strong reference, which keeps its userdata too);
	/// null removes the name.
	void Set(const STLString& name, KOVATextStyle* style);
	/// Drops every reference and empties the set.
	void Clear();
	uint32_t Count() const { return (uint32_t)mStyles.size(); }
};

class KOVATextBox : public KOVAProp, public KOVAAction, public KOVAStyleMarkupTarget {
	friend class KOVATextLayoutBuilder;

public:
	enum : uint32_t {
		LEFT_JUSTIFY = 0,
		CENTER_JUSTIFY = 1,
		RIGHT_JUSTIFY = 2,
	};
	enum : uint32_t {
		WORD_BREAK_NONE = 0,
		WORD_BREAK_CHAR = 1,
	};
	static constexpr uint32_t REVEAL_ALL = 0xFFFFFFFF;

private:
	float mLineSpacing = 0.0f;
	float mCharSpacing = 0.0f;  ///< "setCharSpacing": added to every glyph's advance
	USMetaRect<float> mRect;    ///< "setRect": the box the text is laid out in
	STLString mText;
	uint32_t mTextLength = 0;
	uint32_t mHAlign = LEFT_JUSTIFY;
	uint32_t mVAlign = LEFT_JUSTIFY;
	float mSpool = 0.0f;
	float mSpeed = 24.0f;
	uint32_t mReveal = REVEAL_ALL;
	bool mYFlip = false;
	float mGlyphScale = 1.0f;
	uint32_t mPageStart = 0;
	uint32_t mNextPageStart = 0;
	bool mNeedsLayout = false;
	USLeanArray<KOVAAnimCurve*> mCurves;                 ///< held; null slots allowed
	std::map<STLString, KOVATextStyleRef> mStyleMap;
	std::vector<KOVATextStyleRef> mAnonStyles;  ///< made by colour markup
	std::vector<KOVATextStyleSpan> mStyleSpans;
	std::vector<KOVATextSprite> mSprites;       ///< cut back without giving up the storage
	std::vector<KOVATextLine> mLines;
	std::vector<KOVATextStyleRef> mSpanStyles;  ///< held: span styles the box holds no other way
	bool mMore = false;
	KOVATextHighlight* mHighlights = nullptr;
	uint32_t mWordBreak = WORD_BREAK_NONE;
	/// Changes with every change of the sprites (a layout, highlights applied, sprites dropped).
	uint64_t mLayoutSerial = 1;
	/// mLayoutSerial when the box last drew (0: never): a box drawn twice with one layout keeps
	/// its draw (mDrawRecord), one laid out anew every frame keeps none.
	uint64_t mDrawnSerial = 0;
	/// The box's last kept draw, made when first kept; see KOVATextDrawRecord.
	std::unique_ptr<KOVATextDrawRecord> mDrawRecord;

	void RetainStyle(KOVATextStyle* style);
	void ReleaseStyle(KOVATextStyle* style);
	/// Refreshes the remembered values of styles whose font or size changed; when any did,
	/// asks for a new layout and the spans' glyphs again, and answers true. Before every
	/// layout and every read of the sprites: a sprite points at its font's glyph, and the font
	/// may have been dropped (and freed) since the sprites were made.
	bool AffirmStyles();
	/// Asks every span's characters of its style again and renders every style's font.
	void RequestSpanGlyphs();
	void ClearHighlights();
	void RequestLayout() { mNeedsLayout = true; }
	void SpritesChanged() { ++mLayoutSerial; }
	/// Node update, unless the box is not bound to Lua yet.
	void ScheduleUpdate();

	//----------------------------------------------------------------//
	static int _clearHighlights(lua_State* L);
	static int _getGlyphScale(lua_State* L);
	static int _getLineSpacing(lua_State* L);
	static int _getCharSpacing(lua_State* L);
	static int _getRect(lua_State* L);
	static int _getStringBounds(lua_State* L);
	static int _getStyle(lua_State* L);
	static int _more(lua_State* L);
	static int _nextPage(lua_State* L);
	static int _reserveCurves(lua_State* L);
	static int _revealAll(lua_State* L);
	static int _setAlignment(lua_State* L);
	static int _setCurve(lua_State* L);
	static int _setGlyphScale(lua_State* L);
	static int _setHighlight(lua_State* L);
	static int _setCharSpacing(lua_State* L);
	static int _setLineSpacing(lua_State* L);
	static int _setRect(lua_State* L);
	static int _setReveal(lua_State* L);
	static int _setSpeed(lua_State* L);
	static int _setString(lua_State* L);
	static int _setStyle(lua_State* L);
	static int _setWordBreak(lua_State* L);
	static int _setYFlip(lua_State* L);
	static int _spool(lua_State* L);
	static int _getDefaultStyle(lua_State* L);
	static int _setDefaultStyle(lua_State* L);
	static int _resetDefaultStyleSet(lua_State* L);

	/// Name and style of setStyle / setDefaultStyle from position idx: a non-empty string
	/// names the style that follows it; otherwise the name is "" and the style is at idx.
	/// False when the style argument is neither a style nor nil.
	static bool ReadNamedStyle(KOVALuaState& state, int idx, STLString& name, KOVATextStyle*& style);

protected:
	/// The prop's update, style changes, layout, then the y flip.
	void OnGraphUpdate() override;
	/// Spool position += step × speed; reveal follows it.
	void Tick(float step) override;

public:
	KOVA_DECL_LUA_FACTORY(KOVATextBox)

	KOVATextBox();
	/// Releases styles, markup styles, curves and highlights.
	~KOVATextBox() override;

	//----------------------------------------------------------------//
	// The shared default style set of the current context
	/// The set of the current context (made on first use); null without a context.
	static KOVATextStyleSet* AffirmDefaultStyleSet();
	/// Empties the set of the current context, if it has one.
	static void ClearDefaultStyleSet();

	//----------------------------------------------------------------//
	// Text, styles and settings
	/// Stores the text; reveal all, first page, markup styles and highlights dropped.
	void SetText(const char* text, uint32_t length);
	const STLString& GetText() const { return mText; }
	/// name: the box's own style, else the shared one, else the box's own entry of "",
	/// made empty when absent. May be null.
	KOVATextStyle* GetStyle(const STLString& name);
	KOVATextStyle* GetStyle() { return GetStyle(STLString()); }
	/// Holds and links the style under the name (null removes the name).
	void SetStyle(const STLString& name, KOVATextStyle* style);
	/// Releases every colour-markup style and forgets the spans.
	void ClearMarkupStyles();
	/// A colour-markup style: font, size and colour of style, outline of the default style.
	KOVATextStyle* NewStyleFromCurrent(KOVATextStyle* style);
	void SetRect(float x0, float y0, float x1, float y1);
	const USMetaRect<float>& GetRect() const { return mRect; }
	void SetAlignment(uint32_t h, uint32_t v);
	void SetLineSpacing(float spacing);
	void SetCharSpacing(float spacing);
	void SetGlyphScale(float scale) { mGlyphScale = scale; }
	void SetWordBreak(uint32_t mode) { mWordBreak = mode; }
	void SetSpeed(float speed) { mSpeed = speed; }
	void SetReveal(uint32_t reveal);
	uint32_t GetReveal() const { return mReveal; }
	void SetYFlip(bool flip) { mYFlip = flip; }
	/// The next page (or back to the first after the last).
	void NextPage(bool reveal);
	bool More() const { return mMore; }
	void ReserveCurves(uint32_t count);
	/// Slot from 0; slots beyond the reserved count are ignored.
	void SetCurve(uint32_t slot, KOVAAnimCurve* curve);
	void ReleaseCurves();
	uint32_t GetCurveCount() const { return mCurves.Size(); }

	//----------------------------------------------------------------//
	// Layout and results
	/// Looks at the styles (AffirmStyles), then, when a layout is pending, parses the markup
	/// when there are no spans and lays out the page.
	void Layout();
	bool IsLayoutPending() const { return mNeedsLayout; }
	uint32_t GetSpriteCount() const { return (uint32_t)mSprites.size(); }
	const KOVATextSprite& GetSprite(uint32_t i) const { return mSprites[i]; }
	uint32_t GetLineCount() const { return (uint32_t)mLines.size(); }
	const KOVATextLine& GetLine(uint32_t i) const { return mLines[i]; }
	uint32_t GetSpanCount() const { return (uint32_t)mStyleSpans.size(); }
	const KOVATextStyleSpan& GetSpan(uint32_t i) const { return mStyleSpans[i]; }
	/// A number that changes with every change of the sprites.
	uint64_t GetLayoutSerial() const { return mLayoutSerial; }
	/// The last kept draw (null before a box kept one; see KOVATextDrawRecord).
	const KOVATextDrawRecord* GetDrawRecord() const { return mDrawRecord.get(); }
	uint32_t GetPageStart() const { return mPageStart; }
	uint32_t GetNextPageStart() const { return mNextPageStart; }
	/// The union of the scale-1 glyph boxes of the sprites of bytes [first, first + size)
	/// whose glyph has a positive width; false when none.
	bool GetBoundsForRange(uint32_t first, uint32_t size, USMetaRect<float>& rect);

	void PushSprite(uint32_t idx, KOVAGlyph& glyph, KOVATextStyle& style, float x, float y, float scale);
	void PushLine(uint32_t start, uint32_t size, const USMetaRect<float>& rect, float ascent);
	void PushStyleSpan(uint32_t base, uint32_t top, KOVATextStyle* style) override;
	/// Cuts the sprites back to count (never grows; the storage stays).
	void TruncateSprites(uint32_t count);

	//----------------------------------------------------------------//
	// Highlights
	void ClearHighlightRange(uint32_t base, uint32_t top);
	void AddHighlight(uint32_t base, uint32_t top, uint32_t color);
	void CompactHighlights();
	void ApplyHighlights();
	const KOVATextHighlight* GetHighlights() const { return mHighlights; }

	//----------------------------------------------------------------//
	// Markup target
	void ResetStyleSpans() override { mStyleSpans.clear(); }
	KOVATextStyle* GetStyle(const char* name, size_t length) override;
	KOVATextStyle* NewColorStyle(KOVATextStyle* current, uint32_t color, bool outline) override;
	void AffirmGlyph(KOVATextStyle* style, uint32_t code) override;
	void RenderGlyphs(KOVATextStyle* style) override;

	//----------------------------------------------------------------//
	// Prop and action
	uint32_t MeasureLocalBounds(USBox& bounds) override;
	using KOVAProp::RenderProp;
	void RenderProp(KOVAGfxDevice& device, int32_t subItem) override;
	void RenderDebug() override;
	/// Not attached: finished. Otherwise lays out when pending; finished when all shown.
	bool IsFinished() override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
	void LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) override;
	void SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) override;
};
