// utf8.cpp: UTF-8 conversions. Decoding is lenient (no validation), like the reference
// converter: a lead byte and the continuation bytes after it make one code point.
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
