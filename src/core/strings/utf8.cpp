// utf8.cpp: UTF-8 conversions. utf8_decode_next is lenient (no validation), like the reference
// converter: a lead byte and the continuation bytes after it make one code point. The strict
// decoder follows the table of well-formed byte sequences: the second byte's range depends on
// the lead, which rules out overlong forms, surrogates and code points above 0x10FFFF.
#include <core/strings/utf8.h>

namespace {
// Removes the lead and continuation marker bits of a 1- to 6-byte sequence.
const uint32_t kOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};
constexpr int kMaxContinuation = 5;
}

int utf8_encode_code_point(char* buffer, uint32_t cp) {
	unsigned char* out = (unsigned char*)buffer;
	if (cp < 0x80) {
		out[0] = (unsigned char)cp;
		return 1;
	}
	if (cp < 0x800) {
		out[0] = (unsigned char)(0xC0 | (cp >> 6));
		out[1] = (unsigned char)(0x80 | (cp & 0x3F));
		return 2;
	}
	if (cp < 0x10000) {
		out[0] = (unsigned char)(0xE0 | (cp >> 12));
		out[1] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
		out[2] = (unsigned char)(0x80 | (cp & 0x3F));
		return 3;
	}
	if (cp <= 0x10FFFF) {
		out[0] = (unsigned char)(0xF0 | (cp >> 18));
		out[1] = (unsigned char)(0x80 | ((cp >> 12) & 0x3F));
		out[2] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
		out[3] = (unsigned char)(0x80 | (cp & 0x3F));
		return 4;
	}
	return 0;
}

uint32_t utf8_decode_next(const char* text, int* position) {
	const unsigned char* s = (const unsigned char*)text;
	int i = *position;
	uint32_t value = s[i];
	// The terminating NUL decodes to 0 and is not stepped over, so nothing past it is read.
	if (value == 0) return 0;
	++i;
	int taken = 0;
	// At most five continuation bytes: a run of them can never index the offsets table out of range.
	while (taken < kMaxContinuation && s[i] >= 0x80 && s[i] <= 0xBF) {
		value = (value << 6) + s[i++];
		++taken;
	}
	*position = i;
	return value - kOffsets[taken];
}

int utf8_count_code_points(const char* text) {
	int count = 0;
	int position = 0;
	while (utf8_decode_next(text, &position) != 0) ++count;
	return count;
}

uint32_t utf8_decode_strict(const char* text, size_t size, size_t* position) {
	const unsigned char* s = (const unsigned char*)text;
	size_t i = *position;
	unsigned char lead = s[i++];
	if (lead < 0x80) {
		*position = i;
		return lead;
	}
	int extra;
	unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
	uint32_t code;
	if (lead >= 0xC2 && lead <= 0xDF) {
		extra = 1;
		code = lead & 0x1F;
	} else if (lead >= 0xE0 && lead <= 0xEF) {
		extra = 2;
		code = lead & 0x0F;
		if (lead == 0xE0) low = 0xA0;   // below: overlong
		if (lead == 0xED) high = 0x9F;  // above: surrogates
	} else if (lead >= 0xF0 && lead <= 0xF4) {
		extra = 3;
		code = lead & 0x07;
		if (lead == 0xF0) low = 0x90;   // below: overlong
		if (lead == 0xF4) high = 0x8F;  // above: past 0x10FFFF
	} else {
		*position = i;  // a continuation byte, C0, C1 or F5..FF: never part of a character
		return 0xFFFD;
	}
	for (int k = 0; k < extra; ++k) {
		if (i >= size || s[i] < low || s[i] > high) {
			*position = i;  // the byte that does not fit starts the next character
			return 0xFFFD;
		}
		code = (code << 6) | (s[i++] & 0x3F);
		low = 0x80;
		high = 0xBF;
	}
	*position = i;
	return code;
}
