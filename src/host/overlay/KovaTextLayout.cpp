// KovaTextLayout.cpp: each function walks the text from where it shows and stops at the
// first character that no longer fits, so the cost is bounded by the room, not the text.
#include <host/overlay/KovaTextLayout.h>
#include <core/strings/utf8.h>
#include <algorithm>

const char* const KovaTextLayout::ELLIPSIS = "\xE2\x80\xA6";

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void Append(std::string& out, uint32_t code) {
	char bytes[4];
	out.append(bytes, (size_t)utf8_encode_code_point(bytes, code));
}

// The line's longest start that leaves room for an ellipsis in width, with the ellipsis;
// without room even for the ellipsis, the longest start that fits alone.
KovaTextLayout::Line EndInEllipsis(const std::string& text, float width, const KovaTextLayout::Advance& advance) {
	float ellipsis = advance(KovaTextLayout::ELLIPSIS_CODE);
	float room = ellipsis <= width ? width - ellipsis : width;
	KovaTextLayout::Line line;
	size_t at = 0;
	while (at < text.size()) {
		size_t next = at;
		float step = advance(utf8_decode_strict(text.data(), text.size(), &next));
		if (line.mWidth + step > room) break;
		line.mWidth += step;
		at = next;
	}
	line.mText.assign(text, 0, at);
	if (ellipsis <= width) {
		line.mText += KovaTextLayout::ELLIPSIS;
		line.mWidth += ellipsis;
	}
	return line;
}

} // namespace

std::vector<KovaTextLayout::Line> KovaTextLayout::Wrap(const std::string& text, float width, size_t maxLines,
                                                       const Advance& advance) {
	std::vector<Line> lines;
	const char* s = text.data();
	size_t size = text.size();
	size_t at = 0;
	bool more = size > 0;  // text is left to lay out
	while (more && lines.size() < maxLines) {
		size_t start = at, end = at;
		size_t space = std::string::npos, afterSpace = 0;  // the last space on the line
		float lineWidth = 0, widthAtSpace = 0;
		bool tooWide = false;
		more = false;
		while (true) {
			if (at == size) {
				end = at;
				break;
			}
			if (s[at] == '\n') {
				end = at++;
				more = at < size;
				break;
			}
			size_t next = at;
			uint32_t code = utf8_decode_strict(s, size, &next);
			float step = advance(code);
			if (lineWidth + step > width) {
				more = true;
				if (code == ' ') {
					end = at;  // the space that does not fit is the break
					at = next;
				} else if (space != std::string::npos && space > start) {
					end = space;
					lineWidth = widthAtSpace;
					at = afterSpace;
				} else {
					end = at;
					tooWide = at == start;
				}
				break;
			}
			if (code == ' ') {
				space = at;
				afterSpace = next;
				widthAtSpace = lineWidth;
			}
			lineWidth += step;
			at = next;
		}
		if (tooWide) break;
		lines.push_back(Line{text.substr(start, end - start), lineWidth});
	}
	if (more && !lines.empty()) lines.back() = EndInEllipsis(lines.back().mText, width, advance);
	return lines;
}

KovaTextLayout::Line KovaTextLayout::Cut(const std::string& text, float width, const Advance& advance) {
	float ellipsis = advance(ELLIPSIS_CODE);
	Line line;
	size_t cut = 0;  // the longest start that leaves room for an ellipsis
	float cutWidth = 0;
	for (size_t at = 0; at < text.size();) {
		size_t next = at;
		float step = text[at] == '\n' ? width + 1.0f : advance(utf8_decode_strict(text.data(), text.size(), &next));
		if (line.mWidth + step > width) {
			if (ellipsis > width) return Line();
			return Line{text.substr(0, cut) + ELLIPSIS, cutWidth + ellipsis};
		}
		line.mWidth += step;
		at = next;
		if (line.mWidth + ellipsis <= width) {
			cut = at;
			cutWidth = line.mWidth;
		}
	}
	line.mText = text;
	return line;
}

KovaTextLayout::FieldLine KovaTextLayout::LayOutField(const std::u16string& text, uint32_t caret,
                                                      const std::string& composition, bool secure, float width,
                                                      const Advance& advance) {
	FieldLine field;
	size_t length = text.size();
	size_t caretAt = std::min<size_t>(caret, length);
	auto shown = [secure](uint32_t code) { return secure ? DOT_CODE : code; };
	// The character that ends / starts at a code unit offset; a lone surrogate shows as U+FFFD.
	auto before = [&](size_t at, size_t& units) -> uint32_t {
		char16_t unit = text[at - 1];
		units = 1;
		if (IsLowSurrogate(unit) && at >= 2 && IsHighSurrogate(text[at - 2])) {
			units = 2;
			return shown(0x10000 + (((uint32_t)text[at - 2] - 0xD800) << 10) + (unit - 0xDC00));
		}
		return shown(IsHighSurrogate(unit) || IsLowSurrogate(unit) ? 0xFFFD : unit);
	};
	auto after = [&](size_t at, size_t& units) -> uint32_t {
		char16_t unit = text[at];
		units = 1;
		if (IsHighSurrogate(unit) && at + 1 < length && IsLowSurrogate(text[at + 1])) {
			units = 2;
			return shown(0x10000 + (((uint32_t)unit - 0xD800) << 10) + (text[at + 1] - 0xDC00));
		}
		return shown(IsHighSurrogate(unit) || IsLowSurrogate(unit) ? 0xFFFD : unit);
	};
	float ellipsis = advance(ELLIPSIS_CODE);

	Line shownComposition = Cut(composition, std::max(0.0f, width - CARET_WIDTH), advance);
	float room = std::max(0.0f, width - shownComposition.mWidth - CARET_WIDTH);

	// The characters before the caret that fit in room, nearest first.
	std::vector<uint32_t> codes;
	float beforeWidth = 0;
	size_t start = caretAt;
	auto walkBack = [&](float within) {
		codes.clear();
		beforeWidth = 0;
		start = caretAt;
		while (start > 0) {
			size_t units;
			uint32_t code = before(start, units);
			float step = advance(code);
			if (beforeWidth + step > within) break;
			beforeWidth += step;
			codes.push_back(code);
			start -= units;
		}
	};
	walkBack(room);
	bool cutBefore = start > 0;
	if (cutBefore) {
		// The caret goes to the right end; ellipses mark the text cut on either side.
		walkBack(std::max(0.0f, room - ellipsis - (caretAt < length ? ellipsis : 0.0f)));
	}
	float x = 0;
	if (cutBefore && ellipsis <= room) {
		field.mText.push_back({ELLIPSIS, 0, ellipsis});
		x = ellipsis;
	}
	if (!codes.empty()) {
		FieldLine::Piece piece;
		for (auto code = codes.rbegin(); code != codes.rend(); ++code) Append(piece.mText, *code);
		piece.mX = x;
		piece.mWidth = beforeWidth;
		field.mText.push_back(piece);
		x += beforeWidth;
	}
	if (!shownComposition.mText.empty()) field.mComposition = {shownComposition.mText, x, shownComposition.mWidth};
	x += shownComposition.mWidth;
	field.mCaretX = x;

	// The characters after the caret, from it to the right end.
	FieldLine::Piece rest;
	rest.mX = x;
	float afterRoom = std::max(0.0f, width - x);
	size_t cut = 0;
	float cutWidth = 0;
	size_t at = caretAt;
	while (at < length) {
		size_t units;
		uint32_t code = after(at, units);
		float step = advance(code);
		if (rest.mWidth + step > afterRoom) break;
		Append(rest.mText, code);
		rest.mWidth += step;
		at += units;
		if (rest.mWidth + ellipsis <= afterRoom) {
			cut = rest.mText.size();
			cutWidth = rest.mWidth;
		}
	}
	if (at < length) {
		rest.mText.resize(cut);
		rest.mWidth = cutWidth;
		if (ellipsis <= afterRoom) {
			rest.mText += ELLIPSIS;
			rest.mWidth += ellipsis;
		}
	}
	if (!rest.mText.empty()) field.mText.push_back(rest);
	return field;
}
