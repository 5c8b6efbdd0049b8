// KOVATextLayoutBuilder.cpp: the page layout. Besides the plain word wrap it guarantees
// progress: a token longer than a whole line is broken before the glyph that overflows, a
// glyph wider than the box stands alone on its line, and the first line of a page is kept
// even when the box is shorter than one line, so paging always moves on.
#include <scene/text/KOVATextLayoutBuilder.h>
#include <scene/text/KOVATextBox.h>
#include <scene/fonts/KOVAFont.h>
#include <scene/fonts/KOVAGlyphSet.h>
#include <sim/animation/KOVAAnimCurve.h>
#include <core/strings/utf8.h>
#include <cmath>

namespace {

float Round(float value) { return std::floor(value + 0.5f); }

void SetRect(USMetaRect<float>& rect, float xMin, float xMax, float yMin, float yMax) {
	rect.mXMin = xMin;
	rect.mXMax = xMax;
	rect.mYMin = yMin;
	rect.mYMax = yMax;
}

} // namespace

void KOVATextLayoutBuilder::Init(KOVATextBox& textBox) {
	*this = KOVATextLayoutBuilder();
	mTextBox = &textBox;
	if (textBox.mStyleSpans.empty()) return;
	mIdle = false;
	mStr = textBox.mText.c_str();
	mIdx = mPrevIdx = mLineIdx = mTokenIdx = textBox.mPageStart;
	SetRect(mLineRect, 0.0f, 0.0f, 0.0f, 0.0f);
	SetRect(mTokenRect, 0.0f, 0.0f, 0.0f, 0.0f);
	const USMetaRect<float>& frame = textBox.mRect;
	mFrameWidth = frame.Width();
	mFrameHeight = frame.Height();
	textBox.mMore = true;
}

float KOVATextLayoutBuilder::LineHeight() const { return mGlyphSet ? mGlyphSet->GetHeight() : 0.0f; }
float KOVATextLayoutBuilder::Ascent() const { return mGlyphSet ? mGlyphSet->GetAscent() : 0.0f; }

uint32_t KOVATextLayoutBuilder::NextChar() {
	const std::vector<KOVATextStyleSpan>& spans = mTextBox->mStyleSpans;
	bool entering = false;
	if (!mCurrentSpan) {
		mSpanIdx = 0;
		mCurrentSpan = &spans[0];
		entering = true;
	}
	if (mIdx >= mCurrentSpan->mEnd) {
		uint32_t next = mSpanIdx + 1;
		while (next < spans.size() && spans[next].mEnd <= mIdx) ++next;
		if (next >= spans.size()) return 0;
		mSpanIdx = next;
		mCurrentSpan = &spans[next];
		entering = true;
	}
	if (entering) {
		// Markup bytes between spans are skipped.
		if (mIdx < mCurrentSpan->mStart) mIdx = mCurrentSpan->mStart;
		mStyle = mCurrentSpan->mStyle;
		KOVAFont* font = mStyle ? mStyle->GetFont() : nullptr;
		float size = mStyle ? mStyle->GetSize() : 0.0f;
		mGlyphSet = font ? font->NearestGlyphSet(size) : nullptr;
		mSizeFactor = (mGlyphSet && size > 0.0f && mGlyphSet->GetSize() > 0.0f) ? size / mGlyphSet->GetSize() : 1.0f;
	}
	mPrevIdx = mIdx;
	int position = (int)mIdx;
	uint32_t c = utf8_decode_next(mStr, &position);
	mIdx = (uint32_t)position;
	return c;
}

void KOVATextLayoutBuilder::StartToken(float scale) {
	mTokenIdx = mPrevIdx;
	mTokenSpriteID = mTextBox->GetSpriteCount();
	SetRect(mTokenRect, mPenX, mPenX, mPenY, mPenY + scale * LineHeight());
	mTokenAscent = scale * Ascent();
}

void KOVATextLayoutBuilder::AcceptToken() {
	if (mTokenSize == 0) return;
	if (mLineSize == 0) {
		mLineIdx = mTokenIdx;
		mLineSpriteID = mTokenSpriteID;
	}
	mLineRect.Grow(mTokenRect);
	mLineSize += mTokenSize;
	if (mTokenAscent > mLineAscent) mLineAscent = mTokenAscent;
	mTokenSize = 0;
	mTokenIdx = mPrevIdx;
	mTokenSpriteID = mTextBox->GetSpriteCount();
}

void KOVATextLayoutBuilder::NewLine() {
	mTextBox->PushLine(mLineSpriteID, mLineSize, mLineRect, mLineAscent);
	float nextY = std::floor(mTextBox->mLineSpacing + mLineRect.Height() + mPenY + 0.5f);
	mPenY = nextY;
	SetRect(mLineRect, 0.0f, 0.0f, nextY, nextY);
	mLineSize = 0;
	mLineAscent = 0.0f;
	mLineIdx = mTokenIdx;
	mLineSpriteID = mTokenSpriteID;
	mPrevGlyph = nullptr;

	if (mTokenSize == 0) {
		mPenX = 0.0f;
		SetRect(mTokenRect, 0.0f, 0.0f, nextY, nextY + LineHeight());
		return;
	}
	float shift = mTokenRect.mXMin;
	for (uint32_t i = 0; i < mTokenSize; ++i) {
		KOVATextSprite& sprite = mTextBox->mSprites[mTokenSpriteID + i];
		sprite.mX -= shift;
		sprite.mY = nextY;
	}
	mPenX -= shift;
	float height = mTokenRect.Height();
	SetRect(mTokenRect, 0.0f, mTokenRect.Width(), nextY, nextY + height);
}

void KOVATextLayoutBuilder::BuildPage() {
	if (mIdle) return;
	KOVATextBox& box = *mTextBox;
	for (;;) {
		uint32_t c = NextChar();
		float scale = box.mGlyphScale * (mStyle ? mStyle->GetScale() : 1.0f) * mSizeFactor;
		bool endOfText = false;

		if (KOVAFont::IsControlCode(c)) {
			if (c == 0) {
				AcceptToken();
				NewLine();
				box.mMore = false;
				endOfText = true;
			} else if (c == '\n') {
				AcceptToken();
				if (mLineRect.Height() == 0.0f) mLineRect.mYMax += scale * LineHeight();
				NewLine();
			} else {
				continue;  // tab and carriage return take no room
			}
		} else {
			if (!mGlyphSet) continue;
			KOVAGlyph& glyph = mGlyphSet->FetchGlyph(c);
			if (mPrevGlyph) mPenX += scale * mPrevGlyph->KerningWith(glyph.GetCode()).mX;
			mPrevGlyph = &glyph;
			// Not rendered: takes no room and breaks no token.
			if (glyph.GetAdvanceX() == 0.0f) continue;

			if (KOVAFont::IsSpace(c)) {
				AcceptToken();
			} else {
				float right = mPenX + scale * (glyph.GetWidth() + glyph.GetBearingX());
				if (right > mFrameWidth && mLineSize == 0 && mTokenSize > 0) {
					// A token longer than the whole line: break it before this glyph.
					AcceptToken();
					NewLine();
					right = mPenX + scale * (glyph.GetWidth() + glyph.GetBearingX());
				}
				bool alone = mTokenSize == 0 && mLineSize == 0;
				if (mTokenSize == 0) StartToken(scale);
				// A glyph wider than the box stands alone on its line rather than vanish.
				if (mLineSize > 0 || right <= mFrameWidth || alone) {
					box.PushSprite(mPrevIdx, glyph, *mStyle, mPenX, mPenY, scale);
					mTokenRect.mXMax = right;
					++mTokenSize;
				}
				if (right > mFrameWidth && !alone) NewLine();
				if (box.mWordBreak == KOVATextBox::WORD_BREAK_CHAR) AcceptToken();
			}
			mPenX += scale * (glyph.GetAdvanceX() + box.mCharSpacing);
		}

		// Page test. The first line of a page always stays, so that a box shorter than one
		// line still shows (and pages through) its text.
		if (mTokenRect.mYMax > mFrameHeight && !box.mLines.empty()) {
			box.TruncateSprites(mLineSpriteID);
			if (mLineSize > 0) {
				box.mNextPageStart = mLineIdx;
			} else if (mTokenSize > 0) {
				box.mNextPageStart = mTokenIdx;
			} else {
				box.mNextPageStart = mIdx;
			}
			// The cut line is not shown: the text ends at its top.
			AlignLines(mLineRect.mYMin);
			return;
		}
		if (endOfText) {
			AlignLines(mLineRect.mYMax);
			return;
		}
	}
}

void KOVATextLayoutBuilder::AlignLines(float textHeight) {
	KOVATextBox& box = *mTextBox;
	const USMetaRect<float>& frame = box.mRect;

	float yOff = frame.mYMin;
	if (box.mVAlign == KOVATextBox::RIGHT_JUSTIFY) {
		yOff = frame.mYMax - textHeight;
	} else if (box.mVAlign == KOVATextBox::CENTER_JUSTIFY) {
		yOff += mFrameHeight * 0.5f - textHeight * 0.5f;
	}
	yOff = Round(yOff);

	uint32_t curveCount = box.mCurves.Size();
	uint32_t spriteCount = box.GetSpriteCount();
	for (uint32_t i = 0; i < box.mLines.size(); ++i) {
		KOVATextLine& line = box.mLines[i];
		float width = line.mRect.Width();
		float xOff = frame.mXMin;
		if (box.mHAlign == KOVATextBox::RIGHT_JUSTIFY) {
			xOff = frame.mXMax - width;
		} else if (box.mHAlign == KOVATextBox::CENTER_JUSTIFY) {
			xOff += mFrameWidth * 0.5f - width * 0.5f;
		}
		xOff = Round(xOff);
		line.mRect.mXMin += xOff;
		line.mRect.mXMax += xOff;
		line.mRect.mYMin += yOff;
		line.mRect.mYMax += yOff;

		KOVAAnimCurve* curve = curveCount ? box.mCurves[i % curveCount] : nullptr;
		for (uint32_t j = 0; j < line.mSize; ++j) {
			uint32_t s = line.mStart + j;
			// Lines of a full page may name sprites that were cut off.
			if (s >= spriteCount) break;
			KOVATextSprite& sprite = box.mSprites[s];
			sprite.mX += xOff;
			sprite.mY += yOff + line.mAscent;
			if (curve) {
				// A frame of no width has no place along the curve: its start is used.
				float t = mFrameWidth > 0.0f ? (sprite.mX - frame.mXMin) / mFrameWidth : 0.0f;
				if (!std::isfinite(t)) t = 0.0f;
				sprite.mY += curve->ValueAt(t);
			}
		}
	}
}
