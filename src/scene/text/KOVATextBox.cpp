// KOVATextBox.cpp: the text box's state: styles (its own, the context's shared defaults and
// those colour markup makes), layout and paging, spooling, highlights and its Lua methods.
// Drawing, debug lines and bounds are in KOVATextBoxRender.cpp.
#include <scene/text/KOVATextBox.h>
#include <scene/text/KOVATextDrawRecord.h>
#include <scene/text/KOVATextLayoutBuilder.h>
#include <scene/decks/KOVADeck.h>
#include <scene/fonts/KOVAFont.h>
#include <scene/fonts/KOVAGlyph.h>
#include <sim/animation/KOVAAnimCurve.h>
#include <core/lua/KOVABinding.h>
#include <core/strings/utf8.h>
#include <cmath>
#include <utility>

//================================================================//
// KOVATextStyleSet
//================================================================//

KOVATextStyleSet::~KOVATextStyleSet() { Clear(); }

KOVATextStyle* KOVATextStyleSet::Find(const STLString& name) const {
	auto it = mStyles.find(name);
	return it == mStyles.end() ? nullptr : it->second;
}

void KOVATextStyleSet::Set(const STLString& name, KOVATextStyle* style) {
	auto it = mStyles.find(name);
	KOVATextStyle* old = it == mStyles.end() ? nullptr : it->second;
	if (old == style && it != mStyles.end()) return;
	if (style) {
		style->AddRef();
		// The set is no Lua object: its strong reference keeps the style's userdata too (and
		// with it the fields scripts stored on it) until the last strong reference goes.
		style->MakeUserdataRefStrong();
		mStyles[name] = style;
	} else if (it != mStyles.end()) {
		mStyles.erase(it);
	}
	if (old) old->DropRef();
}

void KOVATextStyleSet::Clear() {
	std::map<STLString, KOVATextStyle*> styles;
	styles.swap(mStyles);
	for (auto& entry : styles) entry.second->DropRef();
}

//================================================================//
// KOVATextBox
//================================================================//

KOVATextBox::KOVATextBox() {
	RTTI_BEGIN(KOVATextBox)
		RTTI_EXTEND(KOVAProp)
		RTTI_EXTEND(KOVAAction)
	RTTI_END
	mQueryMask = 3;
	AffirmExtras().mModes.mBlendMode.SetFactors(0x0302, 0x0303);  // GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA
}

KOVATextBox::~KOVATextBox() {
	ClearHighlights();
	ReleaseCurves();
	ClearMarkupStyles();
	std::map<STLString, KOVATextStyleRef> styles;
	styles.swap(mStyleMap);
	for (auto& entry : styles) {
		if (entry.second.mStyle) ReleaseStyle(entry.second.mStyle);
	}
}

KOVATextStyleSet* KOVATextBox::AffirmDefaultStyleSet() {
	if (!KOVAContextTable::Current()) return nullptr;
	return KOVAGlobals::AffirmGlobal<KOVATextStyleSet>();
}

void KOVATextBox::ClearDefaultStyleSet() {
	if (KOVATextStyleSet* set = KOVAGlobals::GetGlobal<KOVATextStyleSet>()) set->Clear();
}

void KOVATextBox::ScheduleUpdate() { RequestUpdate(); }

//----------------------------------------------------------------//
// Styles

void KOVATextBox::RetainStyle(KOVATextStyle* style) {
	if (!style) return;
	RetainHeldObject(style);
	LinkNode(style);
}

void KOVATextBox::ReleaseStyle(KOVATextStyle* style) {
	if (!style) return;
	// The same style may be named twice; its link goes with its last reference.
	bool stillUsed = false;
	for (auto& entry : mStyleMap) stillUsed = stillUsed || entry.second.mStyle == style;
	for (auto& ref : mAnonStyles) stillUsed = stillUsed || ref.mStyle == style;
	for (auto& ref : mSpanStyles) stillUsed = stillUsed || ref.mStyle == style;
	if (!stillUsed) DropNodeLink(style);
	ReleaseHeldObject(style);
}

KOVATextStyle* KOVATextBox::GetStyle(const STLString& name) {
	auto own = mStyleMap.find(name);
	if (own != mStyleMap.end() && own->second.mStyle) return own->second.mStyle;
	if (KOVATextStyleSet* shared = KOVAGlobals::GetGlobal<KOVATextStyleSet>()) {
		if (KOVATextStyle* style = shared->Find(name)) return style;
	}
	// An unknown name falls back to the box's own default (none when it has none). No
	// empty entry is made for it: that would hide the shared default from then on.
	auto fallback = mStyleMap.find(STLString());
	return fallback == mStyleMap.end() ? nullptr : fallback->second.mStyle;
}

KOVATextStyle* KOVATextBox::GetStyle(const char* name, size_t length) { return GetStyle(STLString(name, length)); }

void KOVATextBox::SetStyle(const STLString& name, KOVATextStyle* style) {
	auto it = mStyleMap.find(name);
	KOVATextStyle* old = it == mStyleMap.end() ? nullptr : it->second.mStyle;
	if (it != mStyleMap.end() && old == style) return;
	RetainStyle(style);
	if (style) {
		KOVATextStyleRef& ref = mStyleMap[name];
		ref.mStyle = style;
		ref.mState.Init(*style);
	} else if (it != mStyleMap.end()) {
		mStyleMap.erase(it);
	}
	ReleaseStyle(old);
}

void KOVATextBox::ClearMarkupStyles() {
	std::vector<KOVATextStyleRef> anon;
	anon.swap(mAnonStyles);
	std::vector<KOVATextStyleRef> borrowed;
	borrowed.swap(mSpanStyles);
	mStyleSpans.clear();
	// Sprites and lines name the styles that go here: they go too (the next layout
	// rebuilds them), so a draw before it never reaches a released style.
	mSprites.clear();
	mLines.clear();
	SpritesChanged();
	for (KOVATextStyleRef& ref : anon) ReleaseStyle(ref.mStyle);
	for (KOVATextStyleRef& ref : borrowed) ReleaseStyle(ref.mStyle);
}

KOVATextStyle* KOVATextBox::NewStyleFromCurrent(KOVATextStyle* current) {
	// Held (and so bound) before it takes the current style's font: a bound holder keeps
	// the font's userdata too.
	KOVATextStyle* style = new KOVATextStyle();
	RetainStyle(style);
	if (current) style->CopyFrom(*current);
	KOVATextStyle* defaultStyle = GetStyle();
	style->SetOutlineColor(defaultStyle ? defaultStyle->GetOutlineColor() : 0);
	KOVATextStyleRef ref;
	ref.mStyle = style;
	ref.mState.Init(*style);
	mAnonStyles.push_back(ref);
	return style;
}

bool KOVATextBox::AffirmStyles() {
	bool changed = false;
	auto check = [&changed](KOVATextStyleRef& ref) {
		if (ref.mStyle && ref.mState.DiffersForLayout(*ref.mStyle)) {
			ref.mState.Init(*ref.mStyle);
			changed = true;
		}
	};
	for (KOVATextStyleRef& ref : mAnonStyles) check(ref);
	for (auto& entry : mStyleMap) check(entry.second);
	for (KOVATextStyleRef& ref : mSpanStyles) check(ref);
	if (changed) {
		RequestLayout();
		RequestSpanGlyphs();
	}
	return changed;
}

void KOVATextBox::RequestSpanGlyphs() {
	const char* text = mText.c_str();
	for (const KOVATextStyleSpan& span : mStyleSpans) {
		if (!span.mStyle) continue;
		int position = (int)span.mStart;
		while ((uint32_t)position < span.mEnd) {
			uint32_t c = utf8_decode_next(text, &position);
			if (c == 0) break;
			span.mStyle->AffirmGlyph(c);
		}
	}
	auto render = [](const KOVATextStyleRef& ref) {
		if (ref.mStyle && ref.mStyle->GetFont()) ref.mStyle->GetFont()->RenderPendingGlyphs();
	};
	for (const KOVATextStyleRef& ref : mAnonStyles) render(ref);
	for (const auto& entry : mStyleMap) render(entry.second);
	for (const KOVATextStyleRef& ref : mSpanStyles) render(ref);
}

//----------------------------------------------------------------//
// Markup target

void KOVATextBox::PushStyleSpan(uint32_t base, uint32_t top, KOVATextStyle* style) {
	// A span may be in a shared default style that the box does not hold: it is held while
	// the spans last, so that removing it from the shared set cannot pull it from under
	// the sprites.
	if (style) {
		bool held = false;
		for (auto& entry : mStyleMap) held = held || entry.second.mStyle == style;
		for (auto& ref : mAnonStyles) held = held || ref.mStyle == style;
		for (auto& ref : mSpanStyles) held = held || ref.mStyle == style;
		if (!held) {
			RetainHeldObject(style);
			KOVATextStyleRef ref;
			ref.mStyle = style;
			ref.mState.Init(*style);
			mSpanStyles.push_back(ref);
		}
	}
	KOVATextStyleSpan span;
	span.mStart = base;
	span.mEnd = top;
	span.mStyle = style;
	mStyleSpans.push_back(span);
}

KOVATextStyle* KOVATextBox::NewColorStyle(KOVATextStyle* current, uint32_t color, bool outline) {
	KOVATextStyle* style = NewStyleFromCurrent(current);
	if (outline) {
		style->SetOutlineColor(color);
	} else {
		style->SetColor(color);
	}
	return style;
}

void KOVATextBox::AffirmGlyph(KOVATextStyle* style, uint32_t code) {
	if (style) style->AffirmGlyph(code);
}

void KOVATextBox::RenderGlyphs(KOVATextStyle* style) {
	if (style && style->GetFont()) style->GetFont()->RenderPendingGlyphs();
}

//----------------------------------------------------------------//
// Text and settings

void KOVATextBox::SetText(const char* text, uint32_t length) {
	mText = STLString(text ? text : "", text ? length : 0);
	mTextLength = (uint32_t)mText.size();
	mReveal = REVEAL_ALL;
	mSpool = 0.0f;
	mPageStart = 0;
	mNextPageStart = 0;
	ClearMarkupStyles();
	ClearHighlights();
}

void KOVATextBox::SetRect(float x0, float y0, float x1, float y1) {
	mRect.mXMin = x0;
	mRect.mYMin = y0;
	mRect.mXMax = x1;
	mRect.mYMax = y1;
}

void KOVATextBox::SetAlignment(uint32_t h, uint32_t v) {
	mHAlign = h;
	mVAlign = v;
}

void KOVATextBox::SetLineSpacing(float spacing) { mLineSpacing = spacing > 0.0f ? spacing : 0.0f; }

void KOVATextBox::SetCharSpacing(float spacing) { mCharSpacing = spacing; }

void KOVATextBox::SetReveal(uint32_t reveal) {
	mReveal = reveal;
	mSpool = (float)reveal;
}

void KOVATextBox::NextPage(bool reveal) {
	if (mMore) {
		mPageStart = mNextPageStart;
	} else {
		mPageStart = 0;
		mNextPageStart = 0;
	}
	mReveal = reveal ? REVEAL_ALL : 0;
	mSpool = 0.0f;
	RequestLayout();
}

void KOVATextBox::ReleaseCurves() {
	for (uint32_t i = 0; i < mCurves.Size(); ++i) {
		KOVAAnimCurve* curve = mCurves[i];
		mCurves[i] = nullptr;
		ReleaseHeldObject(curve);
	}
	mCurves.Clear();
}

void KOVATextBox::ReserveCurves(uint32_t count) {
	ReleaseCurves();
	mCurves.Init(count);  // a count whose storage cannot be had reserves nothing
	for (uint32_t i = 0; i < mCurves.Size(); ++i) mCurves[i] = nullptr;
}

void KOVATextBox::SetCurve(uint32_t slot, KOVAAnimCurve* curve) {
	if (slot >= mCurves.Size()) return;
	if (mCurves[slot] == curve) return;
	KOVAAnimCurve* old = mCurves[slot];
	RetainHeldObject(curve);
	mCurves[slot] = curve;
	ReleaseHeldObject(old);
}

//----------------------------------------------------------------//
// Layout

void KOVATextBox::PushSprite(uint32_t idx, KOVAGlyph& glyph, KOVATextStyle& style, float x, float y, float scale) {
	KOVATextSprite sprite;
	sprite.mGlyph = &glyph;
	KOVAFont* font = style.GetFont();
	sprite.mTexture = font ? font->GetGlyphTexture(glyph) : nullptr;
	sprite.mStyle = &style;
	sprite.mIdx = idx;
	sprite.mX = x;
	sprite.mY = y;
	sprite.mScale = scale;
	sprite.mRGBA = style.GetColor();
	mSprites.push_back(sprite);
	SpritesChanged();
}

void KOVATextBox::PushLine(uint32_t start, uint32_t size, const USMetaRect<float>& rect, float ascent) {
	KOVATextLine line;
	line.mStart = start;
	line.mSize = size;
	line.mRect = rect;
	line.mAscent = ascent;
	mLines.push_back(line);
}

void KOVATextBox::TruncateSprites(uint32_t count) {
	if (count < mSprites.size()) mSprites.resize(count);
	SpritesChanged();
}

void KOVATextBox::Layout() {
	AffirmStyles();
	if (!mNeedsLayout) return;
	mNeedsLayout = false;
	if (mStyleSpans.empty()) {
		KOVAStyleMarkupParser parser;
		parser.Parse(mText.c_str(), *this);
	}
	mMore = false;
	mLines.clear();
	mSprites.clear();
	KOVATextLayoutBuilder builder;
	builder.Init(*this);
	builder.BuildPage();
	ApplyHighlights();
	SpritesChanged();
}

bool KOVATextBox::GetBoundsForRange(uint32_t first, uint32_t size, USMetaRect<float>& rect) {
	if (size == 0) return false;
	uint64_t end = (uint64_t)first + size;
	bool found = false;
	for (const KOVATextSprite& sprite : mSprites) {
		if (sprite.mIdx < first || sprite.mIdx >= end) continue;
		if (!sprite.mGlyph || !(sprite.mGlyph->GetWidth() > 0.0f)) continue;
		USMetaRect<float> box = sprite.mGlyph->GetRect(sprite.mX, sprite.mY);
		if (found) {
			rect.Grow(box);
		} else {
			rect = box;
			found = true;
		}
	}
	return found;
}

void KOVATextBox::OnGraphUpdate() {
	KOVAProp::OnGraphUpdate();
	Layout();
	if (mYFlip) {
		// y becomes y-min + y-max - y inside the frame, then the box's own transform.
		USMetaAffine3D<float> flip;
		flip.ScRoTr(1.0f, -1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, mRect.mYMin + mRect.mYMax, 0.0f);
		mLocalToWorld.Multiply(flip, mLocalToWorld);
		WorldToLocalForWrite().Inverse(mLocalToWorld);
	}
}

//----------------------------------------------------------------//
// Spooling

void KOVATextBox::Tick(float step) {
	mSpool += step * mSpeed;
	// Truncated toward zero, kept inside the count's range (NaN reveals nothing).
	if (!(mSpool > 0.0f)) {
		mReveal = 0;
	} else if (mSpool >= 4294967040.0f) {
		mReveal = REVEAL_ALL;
	} else {
		mReveal = (uint32_t)mSpool;
	}
}

bool KOVATextBox::IsFinished() {
	if (!IsAttached()) return true;
	Layout();
	return mReveal >= GetSpriteCount();
}

//----------------------------------------------------------------//
// Highlights

void KOVATextBox::ClearHighlights() {
	KOVATextHighlight* cursor = mHighlights;
	mHighlights = nullptr;
	while (cursor) {
		KOVATextHighlight* next = cursor->mNext;
		delete cursor;
		cursor = next;
	}
}

void KOVATextBox::ClearHighlightRange(uint32_t base, uint32_t top) {
	for (KOVATextHighlight* h = mHighlights; h; h = h->mNext) {
		if (h->mEnd <= base || h->mStart >= top) continue;  // no overlap
		bool coversHead = base <= h->mStart;
		bool coversTail = top >= h->mEnd;
		if (coversHead && coversTail) {
			h->mStart = h->mEnd;
		} else if (coversHead) {
			h->mStart = top;
		} else if (coversTail) {
			h->mEnd = base;
		} else {
			// The range lies strictly inside: split around it.
			KOVATextHighlight* tail = new KOVATextHighlight();
			tail->mStart = top;
			tail->mEnd = h->mEnd;
			tail->mColor = h->mColor;
			h->mEnd = base;
			tail->mPrev = h;
			tail->mNext = h->mNext;
			if (h->mNext) h->mNext->mPrev = tail;
			h->mNext = tail;
			break;
		}
	}
}

void KOVATextBox::AddHighlight(uint32_t base, uint32_t top, uint32_t color) {
	ClearHighlightRange(base, top);
	KOVATextHighlight* highlight = new KOVATextHighlight();
	highlight->mStart = base;
	highlight->mEnd = top;
	highlight->mColor = color;
	KOVATextHighlight* after = nullptr;
	for (KOVATextHighlight* h = mHighlights; h; h = h->mNext) {
		if (h->mStart < base) after = h;
	}
	if (after) {
		highlight->mPrev = after;
		highlight->mNext = after->mNext;
		if (after->mNext) after->mNext->mPrev = highlight;
		after->mNext = highlight;
	} else {
		highlight->mNext = mHighlights;
		if (mHighlights) mHighlights->mPrev = highlight;
		mHighlights = highlight;
	}
}

void KOVATextBox::CompactHighlights() {
	KOVATextHighlight* h = mHighlights;
	while (h) {
		KOVATextHighlight* next = h->mNext;
		if (h->mStart >= h->mEnd) {
			if (h->mPrev) h->mPrev->mNext = next;
			else mHighlights = next;
			if (next) next->mPrev = h->mPrev;
			delete h;
		}
		h = next;
	}
	for (h = mHighlights; h; h = h->mNext) {
		while (h->mNext && h->mNext->mColor == h->mColor && h->mNext->mStart <= h->mEnd) {
			KOVATextHighlight* absorbed = h->mNext;
			if (absorbed->mEnd > h->mEnd) h->mEnd = absorbed->mEnd;
			h->mNext = absorbed->mNext;
			if (absorbed->mNext) absorbed->mNext->mPrev = h;
			delete absorbed;
		}
	}
}

void KOVATextBox::ApplyHighlights() {
	KOVATextHighlight* h = mHighlights;
	for (KOVATextSprite& sprite : mSprites) {
		while (h && h->mEnd <= sprite.mIdx) h = h->mNext;
		if (!h) break;
		if (sprite.mIdx >= h->mStart) {
			sprite.mRGBA = h->mColor;
			sprite.mFlags |= KOVATextSprite::HIGHLIGHTED;
		}
	}
	SpritesChanged();
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVATextBox : KOVAProp, KOVAAction
/// Area: Text
/// A prop that lays out and draws text in a rectangle with styles (markup <name>...</> picks a named style), page by page, and as an action can reveal it a few glyphs at a time ("spooling"). Indices and sizes are in bytes of the UTF-8 string, from 1.
/// Made by: KOVATextBox.new()
/// Constants: LEFT_JUSTIFY, CENTER_JUSTIFY, RIGHT_JUSTIFY: alignments (vertically: top, centre, bottom)
/// Constant: WORD_BREAK_NONE: lines break only between words (a word too long for a line is cut off)
/// Constant: WORD_BREAK_CHAR: a word too long for a line is broken between characters
/// Example:
///     local box = KOVATextBox.new()
///     box:setStyle(style)
///     box:setRect(-150, -50, 150, 50)
///     box:setAlignment(KOVATextBox.CENTER_JUSTIFY, KOVATextBox.CENTER_JUSTIFY)
///     box:setYFlip(true)
///     box:setString("Hello, world!")
///     layer:insertProp(box)
void KOVATextBox::FillClassTable(KOVALuaState& state) {
	KOVAProp::FillClassTable(state);
	KOVAAction::FillClassTable(state);
	state.SetField(-1, "LEFT_JUSTIFY", (uint32_t)LEFT_JUSTIFY);
	state.SetField(-1, "CENTER_JUSTIFY", (uint32_t)CENTER_JUSTIFY);
	state.SetField(-1, "RIGHT_JUSTIFY", (uint32_t)RIGHT_JUSTIFY);
	state.SetField(-1, "WORD_BREAK_NONE", (uint32_t)WORD_BREAK_NONE);
	state.SetField(-1, "WORD_BREAK_CHAR", (uint32_t)WORD_BREAK_CHAR);
	luaL_Reg regTable[] = {
		{"getDefaultStyle", _getDefaultStyle},
		{"setDefaultStyle", _setDefaultStyle},
		{"resetDefaultStyleSet", _resetDefaultStyleSet},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

void KOVATextBox::FillMethodTable(KOVALuaState& state) {
	KOVAProp::FillMethodTable(state);
	KOVAAction::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"clearHighlights", _clearHighlights},
		{"getGlyphScale", _getGlyphScale},
		{"getCharSpacing", _getCharSpacing},
		{"getLineSpacing", _getLineSpacing},
		{"getRect", _getRect},
		{"getStringBounds", _getStringBounds},
		{"getStyle", _getStyle},
		{"more", _more},
		{"nextPage", _nextPage},
		{"reserveCurves", _reserveCurves},
		{"revealAll", _revealAll},
		{"setAlignment", _setAlignment},
		{"setCurve", _setCurve},
		{"setGlyphScale", _setGlyphScale},
		{"setHighlight", _setHighlight},
		{"setCharSpacing", _setCharSpacing},
		{"setLineSpacing", _setLineSpacing},
		{"setRect", _setRect},
		{"setReveal", _setReveal},
		{"setSpeed", _setSpeed},
		{"setString", _setString},
		{"setStyle", _setStyle},
		{"setWordBreak", _setWordBreak},
		{"setYFlip", _setYFlip},
		{"spool", _spool},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

void KOVATextBox::LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) {
	KOVAProp::LoadSerialized(state, deserializer);
	KOVAAction::LoadSerialized(state, deserializer);
}

void KOVATextBox::SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) {
	KOVAProp::SaveSerialized(state, serializer);
	KOVAAction::SaveSerialized(state, serializer);
}

bool KOVATextBox::ReadNamedStyle(KOVALuaState& state, int idx, STLString& name, KOVATextStyle*& style) {
	int styleIdx = idx;
	name = STLString();
	if (state.HasType(idx, LUA_TSTRING)) {
		size_t length = 0;
		const char* text = state.GetLString(idx, &length, "");
		if (length > 0) {
			name = STLString(text, length);
			styleIdx = idx + 1;
		}
	}
	style = state.GetLuaObject<KOVATextStyle>(styleIdx, true);
	return style || state.IsNil(styleIdx);
}

/// Lua: KOVATextBox.getDefaultStyle([name: string]) -> style: KOVATextStyle?
/// Returns the style that new text boxes start with under a name (the unnamed one by default; an unknown name gives the unnamed one). There is none until KOVATextBox.setDefaultStyle sets one: nothing before.
/// Param: name: the style's name; absent or unknown means the unnamed style
/// Return: style: the default style; nil until setDefaultStyle has set the unnamed style or the one named
int KOVATextBox::_getDefaultStyle(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("")
	KOVATextStyleSet* set = AffirmDefaultStyleSet();
	if (!set) return 0;
	STLString name = state.HasType(1, LUA_TSTRING) ? STLString(state.GetString(1, "")) : STLString();
	KOVATextStyle* style = set->Find(name);
	if (!style) style = set->Find(STLString());
	if (!style) return 0;
	state.PushObject(style);
	return 1;
}

/// Lua: KOVATextBox.setDefaultStyle([style: KOVATextStyle]) -> nil
/// Lua: KOVATextBox.setDefaultStyle(name: string, [style: KOVATextStyle]) -> nil
/// Sets the style new text boxes start with, under a name or unnamed; nil removes it. The
/// style, and the fields scripts stored on it, stay alive until it is removed.
/// Param: style: the style to set; nil removes it (another value changes nothing)
/// Param: name: the name the style is kept under; an empty string means unnamed
int KOVATextBox::_setDefaultStyle(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("")
	STLString name;
	KOVATextStyle* style = nullptr;
	if (!ReadNamedStyle(state, 1, name, style)) return 0;
	KOVATextStyleSet* set = AffirmDefaultStyleSet();
	if (set) set->Set(name, style);
	return 0;
}

/// Lua: KOVATextBox.resetDefaultStyleSet() -> nil
/// Forgets every default style.
int KOVATextBox::_resetDefaultStyleSet(lua_State* L) {
	ClearDefaultStyleSet();
	return 0;
}

/// Lua: box:clearHighlights() -> nil
/// Removes every highlight and lays the text out again.
int KOVATextBox::_clearHighlights(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "U")
	self->ClearHighlights();
	self->RequestLayout();
	self->ScheduleUpdate();
	return 0;
}

/// Lua: box:getGlyphScale() -> scale: number
/// Returns the scale applied to every glyph.
/// Return: scale: the factor every glyph is scaled by
int KOVATextBox::_getGlyphScale(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "U")
	state.PushFloat(self->mGlyphScale);
	return 1;
}

/// Lua: box:getCharSpacing() -> spacing: number
/// Returns the extra space between characters, in model units.
/// Return: spacing: the extra space between characters, in model units
int KOVATextBox::_getCharSpacing(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "U")
	state.PushFloat(self->mCharSpacing);
	return 1;
}

/// Lua: box:getLineSpacing() -> spacing: number
/// Returns the extra space between lines, in model units.
/// Return: spacing: the extra space between lines, in model units
int KOVATextBox::_getLineSpacing(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "U")
	state.PushFloat(self->mLineSpacing);
	return 1;
}

/// Lua: box:getRect() -> xMin: number, yMin: number, xMax: number, yMax: number
/// Returns the frame the text is laid out in, in model units.
/// Return: xMin: the frame's left edge, in model units
/// Return: yMin: the frame's smaller y edge, in model units
/// Return: xMax: the frame's right edge, in model units
/// Return: yMax: the frame's larger y edge, in model units
int KOVATextBox::_getRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "U")
	const USMetaRect<float>& r = self->mRect;
	state.PushFloat(std::fmin(r.mXMin, r.mXMax));
	state.PushFloat(std::fmin(r.mYMin, r.mYMax));
	state.PushFloat(std::fmax(r.mXMin, r.mXMax));
	state.PushFloat(std::fmax(r.mYMin, r.mYMax));
	return 4;
}

/// Lua: box:getStringBounds(index: integer, size: integer) -> xMin: number?, yMin: number?, xMax: number?, yMax: number?
/// Returns the box around the glyphs of bytes index to index + size - 1 on the current page, laying out first; nothing when none of them is on the page.
/// Param: index: the first byte of the range, from 1
/// Param: size: the number of bytes in the range
/// Return: xMin: the left edge of the glyphs' box, in model units; nil when none is on the page
/// Return: yMin: the smaller y edge of the glyphs' box, in model units; nil when none is on the page
/// Return: xMax: the right edge of the glyphs' box, in model units; nil when none is on the page
/// Return: yMax: the larger y edge of the glyphs' box, in model units; nil when none is on the page
int KOVATextBox::_getStringBounds(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "UNN")
	int64_t index = (int64_t)state.GetSaturated<int32_t>(2, 1);
	int64_t size = (int64_t)state.GetSaturated<int32_t>(3, 0);
	if (size <= 0) return 0;
	int64_t first = index - 1;
	if (first < 0) {
		size += first;
		first = 0;
	}
	if (size <= 0 || first > 0xFFFFFFFFll) return 0;
	if (size > 0xFFFFFFFFll) size = 0xFFFFFFFFll;
	self->Layout();
	USMetaRect<float> rect;
	if (!self->GetBoundsForRange((uint32_t)first, (uint32_t)size, rect)) return 0;
	state.PushFloat(rect.mXMin);
	state.PushFloat(rect.mYMin);
	state.PushFloat(rect.mXMax);
	state.PushFloat(rect.mYMax);
	return 4;
}

/// Lua: box:getStyle([name: string]) -> style: KOVATextStyle?
/// Returns the style of that name (the default style without one): the box's own (setStyle),
/// else the shared set's (setDefaultStyle), else, for a name neither has, the box's own default
/// style. A lookup that finds nothing leaves no empty entry behind, so the shared default style
/// still serves the box afterwards.
/// Param: name: the style's name; absent means the default style
/// Return: style: the style found; nil when neither the box nor the shared set has one of that
///     name and the box has no default style of its own
int KOVATextBox::_getStyle(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "U")
	STLString name = state.HasType(2, LUA_TSTRING) ? STLString(state.GetString(2, "")) : STLString();
	KOVATextStyle* style = self->GetStyle(name);
	if (!style) return 0;
	state.PushObject(style);
	return 1;
}

/// Lua: box:more() -> more: boolean
/// True when text remains after the current page.
/// Return: more: true when a later page holds more text
int KOVATextBox::_more(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "U")
	state.PushBool(self->mMore);
	return 1;
}

/// Lua: box:nextPage([reveal: boolean = true]) -> nil
/// Moves to the next page (after the last, the first again); reveal false hides it for spooling.
/// Param: reveal: false hides the new page for spooling; absent means true
int KOVATextBox::_nextPage(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "U")
	self->NextPage(state.GetBool(2, true));
	self->ScheduleUpdate();
	return 0;
}

/// Lua: box:reserveCurves(count: integer) -> nil
/// Makes count empty curve slots, dropping the curves held. A count outside 0 to 16,777,216 (negative, not finite or larger) logs a line and changes nothing, since read as an unsigned number -1 would ask for 4,294,967,295 slots the game would end on.
/// Param: count: the number of curve slots, 0 to 16,777,216
int KOVATextBox::_reserveCurves(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "UN")
	uint32_t count = 0;
	if (KOVADeck::ReadReserveCount(state, 2, *self, "reserveCurves", count)) self->ReserveCurves(count);
	return 0;
}

/// Lua: box:revealAll() -> nil
/// Shows every glyph of the page at once.
int KOVATextBox::_revealAll(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "U")
	self->mReveal = REVEAL_ALL;
	return 0;
}

/// Lua: box:setAlignment(h: integer, [v: integer = KOVATextBox.LEFT_JUSTIFY]) -> nil
/// Sets the horizontal and vertical alignment (for v: LEFT is top, CENTER centre, RIGHT bottom) and lays out again.
/// Param: h: the lines' alignment, LEFT_JUSTIFY, CENTER_JUSTIFY or RIGHT_JUSTIFY
/// Param: v: the vertical alignment, LEFT_JUSTIFY (top), CENTER_JUSTIFY or RIGHT_JUSTIFY (bottom); absent means LEFT_JUSTIFY
int KOVATextBox::_setAlignment(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "UN")
	self->SetAlignment(state.GetUInt(2, LEFT_JUSTIFY), state.GetUInt(3, LEFT_JUSTIFY));
	self->RequestLayout();
	self->ScheduleUpdate();
	return 0;
}

/// Lua: box:setCurve(slot: integer, curve: KOVAAnimCurve) -> nil
/// Lua: box:setCurve() -> nil
/// Puts a curve in slot (from 1): line n is bent along curve n (cycling through the slots), each glyph raised by the curve's value at its place across the frame (0 to 1). Without arguments, drops every curve.
/// Param: slot: the curve slot, from 1
/// Param: curve: the curve lines are bent along; another value changes nothing
int KOVATextBox::_setCurve(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "U")
	if (state.Top() < 2) {
		self->ReleaseCurves();
	} else {
		KOVAAnimCurve* curve = state.GetLuaObject<KOVAAnimCurve>(3, true);
		int64_t slot = (int64_t)state.GetSaturated<int32_t>(2, 1);
		if (curve && slot >= 1 && slot <= 0xFFFFFFFFll) self->SetCurve((uint32_t)(slot - 1), curve);
	}
	self->RequestLayout();
	self->ScheduleUpdate();
	return 0;
}

/// Lua: box:setGlyphScale([scale: number = 1]) -> nil
/// Scales every glyph; used by the next layout.
/// Param: scale: the factor every glyph is scaled by; absent means 1
int KOVATextBox::_setGlyphScale(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "U")
	self->mGlyphScale = state.GetFloat(2, 1.0f);
	return 0;
}

/// Lua: box:setHighlight(index: integer, size: integer, [r: number], [g: number], [b: number], [a: number = 1]) -> nil
/// Colours bytes index to index + size - 1 with a colour (0-1 components); without a colour, removes the highlight from them.
/// Param: index: the first byte of the range, from 1
/// Param: size: the number of bytes in the range (0 changes nothing)
/// Param: r: the red component, 0 to 1; absent removes the highlight
/// Param: g: the green component, 0 to 1; absent means 1
/// Param: b: the blue component, 0 to 1; absent means 1
/// Param: a: the alpha component, 0 to 1; absent means 1
int KOVATextBox::_setHighlight(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "UNN")
	int64_t index = (int64_t)state.GetSaturated<int32_t>(2, 1);
	int64_t size = (int64_t)state.GetSaturated<int32_t>(3, 0);
	if (size == 0) return 0;
	int64_t first = index - 1;
	int64_t end = first + size;
	if (end < first) std::swap(first, end);
	first = first < 0 ? 0 : (first > 0xFFFFFFFFll ? 0xFFFFFFFFll : first);
	end = end < 0 ? 0 : (end > 0xFFFFFFFFll ? 0xFFFFFFFFll : end);
	if (state.Top() >= 4) {
		uint32_t color = state.GetPackedColorFromArgs(4, 1.0f, 1.0f, 1.0f, 1.0f);
		self->AddHighlight((uint32_t)first, (uint32_t)end, color);
	} else {
		self->ClearHighlightRange((uint32_t)first, (uint32_t)end);
	}
	self->CompactHighlights();
	self->ApplyHighlights();
	return 0;
}

/// Lua: box:setCharSpacing([spacing: number = 0]) -> nil
/// Sets extra space between characters, in model units, and lays out again.
/// Param: spacing: the extra space between characters, in model units; absent means 0
int KOVATextBox::_setCharSpacing(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "U")
	self->SetCharSpacing(state.GetFloat(2, 0.0f));
	self->RequestLayout();
	self->ScheduleUpdate();
	return 0;
}

/// Lua: box:setLineSpacing([spacing: number = 0]) -> nil
/// Sets extra space between lines, in model units (negative counts as 0), and lays out again.
/// Param: spacing: the extra space between lines, in model units; absent means 0
int KOVATextBox::_setLineSpacing(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "U")
	self->SetLineSpacing(state.GetFloat(2, 0.0f));
	self->RequestLayout();
	self->ScheduleUpdate();
	return 0;
}

/// Lua: box:setRect(xMin: number, yMin: number, xMax: number, yMax: number) -> nil
/// Sets the frame the text is laid out in, in model units, and lays out again.
/// Param: xMin: the frame's left edge, in model units
/// Param: yMin: the frame's smaller y, in model units
/// Param: xMax: the frame's right edge, in model units
/// Param: yMax: the frame's larger y, in model units
int KOVATextBox::_setRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "UNNNN")
	self->SetRect(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f), state.GetFloat(5, 0.0f));
	self->RequestLayout();
	self->ScheduleUpdate();
	return 0;
}

/// Lua: box:setReveal(count: integer) -> nil
/// Shows only the first count glyphs of the page.
/// Param: count: the number of glyphs shown, from the page's start
int KOVATextBox::_setReveal(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "UN")
	self->SetReveal(state.GetUInt(2, self->mReveal));
	return 0;
}

/// Lua: box:setSpeed(speed: number) -> nil
/// Sets how many glyphs spooling reveals per second (24 at first).
/// Param: speed: the glyphs revealed per second while spooling
int KOVATextBox::_setSpeed(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "UN")
	self->mSpeed = state.GetFloat(2, self->mSpeed);
	return 0;
}

/// Lua: box:setString(text: string) -> nil
/// Sets the text (UTF-8, style markup allowed) and goes back to the first page.
/// Param: text: the text, in UTF-8 with style markup
int KOVATextBox::_setString(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "US")
	size_t length = 0;
	const char* text = state.GetLString(2, &length, "");
	if (length > 0xFFFFFFF0u) length = 0;
	self->SetText(text, (uint32_t)length);
	self->RequestLayout();
	self->ScheduleUpdate();
	self->mMore = length > 0;
	return 0;
}

/// Lua: box:setStyle([style: KOVATextStyle]) -> nil
/// Lua: box:setStyle(name: string, [style: KOVATextStyle]) -> nil
/// Sets the box's default style, or the style of a name for markup; nil removes it. Lays out again.
/// Param: style: the style to set; nil removes it (another value changes nothing)
/// Param: name: the name markup uses for the style; an empty string means the default style
int KOVATextBox::_setStyle(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "U")
	STLString name;
	KOVATextStyle* style = nullptr;
	if (!ReadNamedStyle(state, 2, name, style)) return 0;
	self->SetStyle(name, style);
	self->ClearMarkupStyles();
	self->RequestLayout();
	self->ScheduleUpdate();
	return 0;
}

/// Lua: box:setWordBreak([mode: integer = KOVATextBox.WORD_BREAK_NONE]) -> nil
/// Sets how a word too long for a line is handled; used by the next layout.
/// Param: mode: the word breaking, WORD_BREAK_NONE or WORD_BREAK_CHAR; absent means WORD_BREAK_NONE
int KOVATextBox::_setWordBreak(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "U")
	self->mWordBreak = state.GetUInt(2, WORD_BREAK_NONE);
	return 0;
}

/// Lua: box:setYFlip(flip: boolean) -> nil
/// Mirrors the text vertically inside the frame. Text is laid out with y pointing down, so a box in a layer whose y points up (the usual viewport) needs setYFlip(true).
/// Param: flip: true mirrors the text vertically in its frame
int KOVATextBox::_setYFlip(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "UB")
	self->mYFlip = state.GetBool(2, self->mYFlip);
	self->ScheduleUpdate();
	return 0;
}

/// Lua: box:spool([count: integer = 0]) -> last: any
/// Reveals the page from count glyphs on, speed glyphs per second, running as an action under the root until every glyph shows. Returns its last argument (the box itself when called without a count).
/// Param: count: the glyphs already shown when spooling starts; absent means 0
/// Return: last: the call's last argument: the box without a count, else the count
int KOVATextBox::_spool(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBox, "U")
	self->SetReveal(state.GetUInt(2, 0));
	self->StartUnderRoot();
	lua_pushvalue(L, lua_gettop(L));
	return 1;
}
