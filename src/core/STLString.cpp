// STLString.cpp: formatting and text conversions of the engine string.
#include <core/STLString.h>
#include <core/heap.h>
#include <cctype>
#include <cstdio>
#include <cstring>

// Appends printf-style text and converts integers, slices, letter case and hex digits. This
// variadic form hands its arguments to AppendFormatArgs, which does the formatting, for
// FromInteger too.
void STLString::AppendFormat(const char* format, ...) {
	va_list args;
	va_start(args, format);
	AppendFormatArgs(format, args);
	va_end(args);
}

void STLString::AppendFormatArgs(const char* format, va_list args) {
	// Grow until the text fits; the growth is bounded so a formatter that always fails ends.
	constexpr size_t kMaxSize = 64u << 20;
	char stackBuffer[1024];
	char* buffer = stackBuffer;
	char* heapBuffer = nullptr;
	size_t size = sizeof(stackBuffer);
	for (;;) {
		// vsnprintf uses up the list it is given, so each attempt needs a fresh copy.
		va_list copy;
		va_copy(copy, args);
		int r = vsnprintf(buffer, size, format, copy);
		va_end(copy);
		size_t next;
		// A result of size - 1 also counts as too small: 3000 characters go through buffers of
		// 1024, 3001 and 6002 bytes.
		if (r < 0 || (size_t)r == size || (size_t)r == size - 1) next = size * 2;
		else if ((size_t)r > size) next = (size_t)r + 1;
		else break;
		if (next > kMaxSize) break;
		char* grown = (char*)(heapBuffer ? heap_realloc(heapBuffer, next) : heap_malloc(next));
		if (!grown) break;
		heapBuffer = grown;
		buffer = heapBuffer;
		size = next;
	}
	buffer[size - 1] = 0;
	append(buffer, strlen(buffer));
	if (heapBuffer) heap_free(heapBuffer);
}

STLString STLString::FromInteger(int32_t value, int radix) {
	STLString s;
	// Octal and hex show the two's complement bits: -1 in radix 16 gives FFFFFFFF.
	if (radix == 8) s.AppendFormat("%o", (unsigned)value);
	else if (radix == 16) s.AppendFormat("%08X", (unsigned)value);
	else s.AppendFormat("%i", value);
	return s;
}

STLString STLString::Slice(size_t from, size_t to) const {
	// Avoids substr throwing when from is past the end; a to past the end is clamped.
	if (from >= size() || to <= from) return STLString();
	return STLString(substr(from, to - from));
}

void STLString::ToLowerCase() {
	for (char& c : *this) c = (char)tolower((unsigned char)c);
}

uint8_t STLString::HexDigitValue(char c) {
	if (c >= '0' && c <= '9') return (uint8_t)(c - '0');
	if (c >= 'a' && c <= 'f') return (uint8_t)(c - 'a' + 10);
	if (c >= 'A' && c <= 'F') return (uint8_t)(c - 'A' + 10);
	return 255;
}

// Writes the high nibble first, so 0x3A becomes 3a. The bytes must not lie in this string, which
// is cleared before they are read.
void STLString::EncodeHex(const void* bytes, size_t size) {
	static const char digits[] = "0123456789abcdef";
	clear();
	reserve(size * 2);
	const uint8_t* p = (const uint8_t*)bytes;
	for (size_t i = 0; i < size; ++i) {
		push_back(digits[p[i] >> 4]);
		push_back(digits[p[i] & 0x0F]);
	}
}
