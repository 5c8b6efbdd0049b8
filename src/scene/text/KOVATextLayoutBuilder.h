// KOVATextLayoutBuilder.h: lays out one page of a text box's string: walks the style spans,
// groups glyphs into tokens (words, or single characters), breaks lines at the box's width,
// stops at its height, then aligns the lines and puts every sprite on its baseline.
// Layout space: the box's local space with y growing downward from the frame's top.
#pragma once
#include <core/math/USMetaRect.h>
#include <cstdint>

class KOVAGlyph;
class KOVAGlyphSet;
class KOVATextBox;
class KOVATextStyle;
struct KOVATextStyleSpan;

class KOVATextLayoutBuilder {
	const KOVATextStyleSpan* mCurrentSpan = nullptr;
	KOVATextStyle* mStyle = nullptr;
	uint32_t mSpanIdx = 0;
	uint32_t mIdx = 0;          ///< read position
	uint32_t mPrevIdx = 0;      ///< where the current character begins
	const char* mStr = nullptr;
	KOVAGlyphSet* mGlyphSet = nullptr;
	float mSizeFactor = 1.0f;   ///< style size / glyph set size
	float mFrameWidth = 0.0f;
	float mFrameHeight = 0.0f;

	uint32_t mLineIdx = 0;
	uint32_t mLineSpriteID = 0;
	uint32_t mLineSize = 0;
	float mLineAscent = 0.0f;
	USMetaRect<float> mLineRect;

	uint32_t mTokenIdx = 0;
	uint32_t mTokenSpriteID = 0;
	uint32_t mTokenSize = 0;
	float mTokenAscent = 0.0f;
	USMetaRect<float> mTokenRect;

	float mPenX = 0.0f;
	float mPenY = 0.0f;
	KOVAGlyph* mPrevGlyph = nullptr;
	KOVATextBox* mTextBox = nullptr;
	bool mIdle = true;

	uint32_t NextChar();
	/// Commits the pending token to the line.
	void AcceptToken();
	/// Stores the line and starts the next one; a pending token moves down with it.
	void NewLine();
	/// Moves the lines into place and the sprites onto their baselines; textHeight is where
	/// the text ends (the top of the line after the last one shown).
	void AlignLines(float textHeight);
	float LineHeight() const;
	float Ascent() const;
	void StartToken(float scale);

public:
	/// Idle when the box has no spans; otherwise ready at the box's page start.
	void Init(KOVATextBox& textBox);
	/// Fills the box's sprites and lines with one page.
	void BuildPage();
};
