// KOVAStyleMarkupParser.h: reads a text box's string once and cuts it into style spans:
// "<name>" pushes a named style, "<c:rgb>" or "<c:rgb:outline>" a colour copy of the current
// one, "</...>" and "<>" pop, "<<" shows one "<". Malformed tags show as text. Every
// character is asked of its style's font, and the fonts render what was asked at the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class KOVATextStyle;

/// What the parser needs of the text it parses for (the text box; tests use their own).
class KOVAStyleMarkupTarget {
public:
	virtual ~KOVAStyleMarkupTarget() = default;
	/// Forgets every span before a parse.
	virtual void ResetStyleSpans() = 0;
	/// The style a tag names (the empty name is the default style); may be null.
	virtual KOVATextStyle* GetStyle(const char* name, size_t length) = 0;
	/// A new style copied from current whose colour is color (outline: false) or whose
	/// outline colour is color (outline: true). Owned by the target.
	virtual KOVATextStyle* NewColorStyle(KOVATextStyle* current, uint32_t color, bool outline) = 0;
	/// Appends the span [first, end) in style.
	virtual void PushStyleSpan(uint32_t first, uint32_t end, KOVATextStyle* style) = 0;
	/// Queues the character in the style's font.
	virtual void AffirmGlyph(KOVATextStyle* style, uint32_t code) = 0;
	/// Renders what the style's font has queued; called once per style used.
	virtual void RenderGlyphs(KOVATextStyle* style) = 0;
};

class KOVAStyleMarkupParser {
	/// Style pointers in a row: the first few in place (most strings use one or two styles,
	/// and a parse then allocates nothing), the rest on the heap.
	class StyleList {
		static constexpr size_t IN_PLACE = 8;
		KOVATextStyle* mInPlace[IN_PLACE];
		std::vector<KOVATextStyle*> mMore;
		size_t mSize = 0;

	public:
		size_t Size() const { return mSize; }
		KOVATextStyle* At(size_t i) const { return i < IN_PLACE ? mInPlace[i] : mMore[i - IN_PLACE]; }
		KOVATextStyle* Back() const { return At(mSize - 1); }
		void Push(KOVATextStyle* style) {
			if (mSize < IN_PLACE) {
				mInPlace[mSize] = style;
			} else {
				mMore.push_back(style);
			}
			++mSize;
		}
		void Pop() {
			--mSize;
			if (mSize >= IN_PLACE) mMore.pop_back();
		}
		void Clear() {
			mSize = 0;
			mMore.clear();
		}
	};

	uint32_t mIdx = 0;             ///< current byte index
	uint32_t mPrevIdx = 0;         ///< where the last character began
	uint32_t mSpanStart = 0;
	uint32_t mSpanEnd = 0;
	const char* mStr = nullptr;
	KOVAStyleMarkupTarget* mTarget = nullptr;
	StyleList mStyleStack;
	StyleList mStylesUsed;  ///< each style once
	KOVATextStyle* mCurrentStyle = nullptr;

	void Run();
	/// Reads one tag at the current position; true when markup was consumed.
	bool ParseTag();
	/// Decodes one code point; the terminating zero gives 0 and is stepped over.
	uint32_t NextChar();
	void FlushSpan();
	void PushStyle(KOVATextStyle* style);
	void PopStyle();

public:
	/// Cuts text (zero-terminated) into the target's spans, starting in its default
	/// style; with no default style no span is made.
	void Parse(const char* text, KOVAStyleMarkupTarget& target);

	/// Colour from 1, 2, 3, 4, 6, 7 or 8 hex digit values (packed RGBA8, red in the low
	/// byte); any other count gives opaque white.
	static uint32_t DecodeColor(const uint8_t* digits, uint32_t count);
	/// The value of a hex digit, or -1.
	static int HexValue(uint32_t c);
};
