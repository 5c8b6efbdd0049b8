// STLString.cpp: formatting and text conversions of the engine string.
#include <core/strings/STLString.h>
#include <core/streams/USBase64DecodeReader.h>
#include <core/streams/USBase64EncodeWriter.h>
#include <core/streams/USBlockStream.h>
#include <core/streams/USChunkedStream.h>
#include <core/strings/USFormatBuffer.h>
#include <core/files/heap.h>
#include <cctype>
#include <cstdio>
#include <cstring>

// Builds text from printf-style formats, integers and raw bytes, and decodes base64 back into
// bytes. Formatting goes through a USFormatBuffer and appends, whereas the hex and base64 encoders
// replace the string's contents. Base64 runs through temporary in-memory streams with a filter
// attached.
void STLString::AppendFormat(const char* format, ...) {
	va_list args;
	va_start(args, format);
	AppendFormatArgs(format, args);
	va_end(args);
}

void STLString::AppendFormatArgs(const char* format, va_list args) {
	USFormatBuffer buffer;
	int r = buffer.Format(format, args);
	// The text ends at its first zero byte; a failed format appends nothing.
	if (r > 0) append(buffer.Text(), strnlen(buffer.Text(), (size_t)r));
}

STLString STLString::FromInteger(int32_t value, int radix) {
	STLString s;
	// Octal and hex show the two's complement bits, so -1 in radix 16 gives FFFFFFFF and 255 gives
	// 000000FF. Any radix other than 8 or 16 prints signed decimal.
	if (radix == 8) s.AppendFormat("%o", (unsigned)value);
	else if (radix == 16) s.AppendFormat("%08X", (unsigned)value);
	else s.AppendFormat("%i", value);
	return s;
}

STLString STLString::Slice(size_t from, size_t to) const {
	// With these cases gone, to - from cannot wrap; substr itself cuts a to beyond the end, so
	// "hello" sliced from 3 to 99 gives "lo".
	if (from >= size() || to <= from) return STLString();
	return STLString(substr(from, to - from));
}

void STLString::ToLowerCase() {
	// tolower is undefined for negative values other than EOF, hence the unsigned cast.
	for (char& c : *this) c = (char)tolower((unsigned char)c);
}

uint8_t STLString::HexDigitValue(char c) {
	if (c >= '0' && c <= '9') return (uint8_t)(c - '0');
	if (c >= 'a' && c <= 'f') return (uint8_t)(c - 'a' + 10);
	if (c >= 'A' && c <= 'F') return (uint8_t)(c - 'A' + 10);
	return 255;
}

void STLString::EncodeHex(const void* bytes, size_t size) {
	static const char digits[] = "0123456789abcdef";
	// The input must not lie inside this string, whose contents are dropped before bytes is read.
	clear();
	reserve(size * 2);
	const uint8_t* p = (const uint8_t*)bytes;
	for (size_t i = 0; i < size; ++i) {
		push_back(digits[p[i] >> 4]);
		push_back(digits[p[i] & 0x0F]);
	}
}

// Both base64 conversions go through the stream adaptors so that they give and take
// exactly the text of the script-visible base64 streams.
void STLString::EncodeBase64(const void* bytes, size_t size) {
	clear();
	if (size == 0) return;
	USChunkedStream text;
	USBase64EncodeWriter writer;
	writer.Open(&text);
	const uint8_t* p = (const uint8_t*)bytes;
	for (size_t done = 0; done < size;) {
		// WriteBytes takes a 32-bit size, so larger input goes in runs of at most 1 GiB.
		uint32_t n = size - done > 0x40000000u ? 0x40000000u : (uint32_t)(size - done);
		uint32_t written = writer.WriteBytes(p + done, n);
		done += written;
		if (written < n) break;
	}
	// The encoder's final output appears only on Close, so this must precede the rewind and read.
	writer.Close();
	text.Seek(0, USStreamBase::SEEK_FROM_SET);
	assign(text.ReadText(text.GetLength()));
}

size_t STLString::DecodeBase64(void* buffer, size_t size) const {
	if (empty() || size == 0) return 0;
	USBlockStream source;
	uint32_t length = this->size() > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)this->size();
	source.SetBuffer(const_cast<char*>(data()), length, length);
	USBase64DecodeReader reader;
	reader.Open(&source);
	return reader.ReadBytes(buffer, size > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)size);
}
