// KOVAStyleMarkupParser.cpp: the markup state machine. A tag is read character by
// character from its "<"; anything it does not accept puts the position back on the "<",
// which then shows as text.
#include <scene/text/KOVAStyleMarkupParser.h>
#include <core/strings/utf8.h>

namespace {

bool IsControl(uint32_t c) { return c == 0 || c == 9 || c == 10 || c == 13; }

constexpr uint32_t MAX_COLOR_DIGITS = 8;

} // namespace

int KOVAStyleMarkupParser::HexValue(uint32_t c) {
	if (c >= '0' && c <= '9') return (int)(c - '0');
	if (c >= 'a' && c <= 'f') return (int)(c - 'a' + 10);
	if (c >= 'A' && c <= 'F') return (int)(c - 'A' + 10);
	return -1;
}

uint32_t KOVAStyleMarkupParser::DecodeColor(const uint8_t* d, uint32_t count) {
	uint32_t r, g, b, a = 255;
	switch (count) {
		case 1: r = g = b = d[0] * 17u; break;
		case 2: r = g = b = d[0] * 16u + d[1]; break;
		case 3: r = d[0] * 17u; g = d[1] * 17u; b = d[2] * 17u; break;
		case 4: r = d[0] * 17u; g = d[1] * 17u; b = d[2] * 17u; a = d[3] * 17u; break;
		case 6:
		case 7:
		case 8:
			r = d[0] * 16u + d[1];
			g = d[2] * 16u + d[3];
			b = d[4] * 16u + d[5];
			if (count == 7) a = d[6] * 16u;
			if (count == 8) a = d[6] * 16u + d[7];
			break;
		default: return 0xFFFFFFFF;
	}
	return r | (g << 8) | (b << 16) | (a << 24);
}

uint32_t KOVAStyleMarkupParser::NextChar() {
	int position = (int)mIdx;
	mPrevIdx = mIdx;
	uint32_t c = utf8_decode_next(mStr, &position);
	// The decoder leaves the position on the terminator; the parser steps over it so that
	// "the position moved" tells a consumed zero from an unread one.
	mIdx = c ? (uint32_t)position : mIdx + 1;
	return c;
}

void KOVAStyleMarkupParser::FlushSpan() {
	if (mCurrentStyle && mSpanStart < mSpanEnd) {
		mTarget->PushStyleSpan(mSpanStart, mSpanEnd, mCurrentStyle);
	}
	mSpanStart = mIdx;
	mSpanEnd = mIdx;
}

void KOVAStyleMarkupParser::PushStyle(KOVATextStyle* style) {
	bool used = false;
	for (size_t i = 0; i < mStylesUsed.Size() && !used; ++i) used = mStylesUsed.At(i) == style;
	if (!used) mStylesUsed.Push(style);
	mStyleStack.Push(style);
	mCurrentStyle = style;
}

void KOVAStyleMarkupParser::PopStyle() {
	// The bottom entry is the default style and stays.
	if (mStyleStack.Size() < 2) return;
	mStyleStack.Pop();
	mCurrentStyle = mStyleStack.Back();
}

bool KOVAStyleMarkupParser::ParseTag() {
	const uint32_t a = mIdx;
	if (mStr[a] != '<') return false;

	enum { NAME, CLOSE, COLOR, ABORT, DONE } step;
	NextChar();  // the "<"
	uint32_t c = NextChar();
	if (c == '/') {
		step = CLOSE;
	} else if (c == '>') {
		// "<>" pops like a closing tag.
		FlushSpan();
		PopStyle();
		return true;
	} else if (c == '<') {
		// "<<": the second "<" is read as text.
		mIdx = a + 1;
		FlushSpan();
		return false;
	} else if (c == 0) {
		// A "<" at the end of the text: reading a name on would pass the terminator.
		step = ABORT;
	} else if (c == 'c') {
		uint32_t save = mIdx;
		if (NextChar() == ':') {
			step = COLOR;
		} else {
			mIdx = save;
			step = NAME;
		}
	} else {
		step = NAME;  // c is the first character of the name, whatever it is
	}

	if (step == CLOSE) {
		for (;;) {
			c = NextChar();
			if (c == '>') {
				FlushSpan();
				PopStyle();
				step = DONE;
				break;
			}
			if (IsControl(c) || c == ' ') {
				step = ABORT;
				break;
			}
		}
	} else if (step == NAME) {
		for (;;) {
			c = NextChar();
			if (c == '>') {
				uint32_t nameEnd = mPrevIdx;
				FlushSpan();
				KOVATextStyle* style = mTarget->GetStyle(mStr + a + 1, nameEnd - (a + 1));
				PushStyle(style ? style : mCurrentStyle);
				step = DONE;
				break;
			}
			if (IsControl(c) || c == ' ') {
				step = ABORT;
				break;
			}
		}
	} else if (step == COLOR) {
		uint8_t digits[MAX_COLOR_DIGITS];
		uint32_t count = 0;
		step = ABORT;
		for (;;) {
			c = NextChar();
			if (c == '>' || c == ':') break;
			int value = HexValue(c);
			if (value < 0 || count == MAX_COLOR_DIGITS) {
				c = 0;
				break;
			}
			digits[count++] = (uint8_t)value;
		}
		if (c == '>' || c == ':') {
			FlushSpan();
			KOVATextStyle* colorStyle = mTarget->NewColorStyle(mCurrentStyle, DecodeColor(digits, count), false);
			PushStyle(colorStyle);
			if (c == '>') {
				step = DONE;
			} else {
				count = 0;
				for (;;) {
					c = NextChar();
					if (c == '>') {
						FlushSpan();
						PushStyle(mTarget->NewColorStyle(mCurrentStyle, DecodeColor(digits, count), true));
						step = DONE;
						break;
					}
					int value = HexValue(c);
					if (value < 0 || count == MAX_COLOR_DIGITS) break;
					digits[count++] = (uint8_t)value;
				}
			}
		}
	}

	if (step == DONE) return mIdx > a;

	// Abort: the "<" and what follows show as text. A colour style pushed before the abort
	// stays, and the span it opened begins at the "<" so that the tag's bytes are shown
	// rather than skipped.
	mIdx = a;
	if (mSpanStart > a) {
		mSpanStart = a;
		mSpanEnd = a;
	}
	return false;
}

void KOVAStyleMarkupParser::Run() {
	for (;;) {
		if (ParseTag()) continue;
		uint32_t c = NextChar();
		if (c == 0) break;
		if (mCurrentStyle) mTarget->AffirmGlyph(mCurrentStyle, c);
		mSpanEnd = mIdx;
	}
	FlushSpan();
	for (size_t i = 0; i < mStylesUsed.Size(); ++i) {
		if (KOVATextStyle* style = mStylesUsed.At(i)) mTarget->RenderGlyphs(style);
	}
}

void KOVAStyleMarkupParser::Parse(const char* text, KOVAStyleMarkupTarget& target) {
	mTarget = &target;
	mStr = text ? text : "";
	mIdx = mPrevIdx = mSpanStart = mSpanEnd = 0;
	mStyleStack.Clear();
	mStylesUsed.Clear();
	mCurrentStyle = nullptr;
	target.ResetStyleSpans();
	KOVATextStyle* style = target.GetStyle("", 0);
	if (!style) return;
	PushStyle(style);
	Run();
}
