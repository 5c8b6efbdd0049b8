// KovaTextLayout.h: fitting overlay text into the room it has: words wrapped into lines of a
// width, at most so many lines; a line cut to a width; the text field's one line around its
// caret. Text that is not shown is never walked, so the time taken follows what fits, not
// the length of the text (an 8 MB word costs what a line of it costs). An ellipsis marks
// every place where text was cut. Widths come from a function giving each code point's
// advance, so layout runs without a font or GL.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class KovaTextLayout {
public:
	/// Advance of a code point in points, at the size being laid out.
	using Advance = std::function<float(uint32_t code)>;

	/// "…", put where text is cut.
	static const char* const ELLIPSIS;
	static constexpr uint32_t ELLIPSIS_CODE = 0x2026;
	/// The dot a secure field shows for each character.
	static constexpr uint32_t DOT_CODE = 0x2022;

	struct Line {
		std::string mText;  ///< UTF-8
		float mWidth = 0;   ///< points
	};

	/// Wraps UTF-8 text into at most maxLines lines no wider than width: at spaces where a
	/// line has one, between characters in a word wider than a line, and at each newline.
	/// When text is left over, the last line ends in an ellipsis. A character wider than
	/// the width on its own ends the layout there.
	static std::vector<Line> Wrap(const std::string& text, float width, size_t maxLines, const Advance& advance);
	/// The text when it fits width, else its longest start that fits with an ellipsis after
	/// it (empty when not even the ellipsis fits).
	static Line Cut(const std::string& text, float width, const Advance& advance);

	/// The text field's line: the text in UTF-16 with the caret in code units, the input
	/// method's composition shown at the caret, all in a line of width points from x = 0.
	struct FieldLine {
		struct Piece {
			std::string mText;  ///< UTF-8
			float mX = 0, mWidth = 0;
		};
		std::vector<Piece> mText;  ///< the text around the caret, ellipses where it was cut
		Piece mComposition;        ///< empty without a composition
		float mCaretX = 0;
	};
	static constexpr float CARET_WIDTH = 2.0f;
	/// The part of the text that shows with the caret inside the line: from the start while
	/// the caret fits, else the caret at the right end with the text before it. Secure text
	/// shows a dot for each character (a surrogate pair is one).
	static FieldLine LayOutField(const std::u16string& text, uint32_t caret, const std::string& composition, bool secure,
	                             float width, const Advance& advance);
};
