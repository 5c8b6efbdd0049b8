// STLString.h: the engine's string: the standard byte string plus formatting, slicing
// and hex/base64 conversions.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

class STLString : public std::string {
public:
	using std::string::string;
	STLString() = default;
	STLString(const std::string& s) : std::string(s) {}
	STLString(std::string&& s) : std::string(std::move(s)) {}
	STLString(const char* s) : std::string(s ? s : "") {}

	/// Appends printf-style formatted text (any length).
	void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
	void AppendFormatArgs(const char* format, va_list args);
	/// Radix 8 -> "%o", 16 -> "%08X", anything else -> "%i".
	static STLString FromInteger(int32_t value, int radix);
	/// The bytes [from, to).
	STLString Slice(size_t from, size_t to) const;
	void ToLowerCase();
	/// 0-15 for a hex digit, 255 for anything else.
	static uint8_t HexDigitValue(char c);
	/// Becomes the lower-case hex text of the bytes.
	void EncodeHex(const void* bytes, size_t size);
	/// Becomes the base64 text of the bytes (standard alphabet, '=' padding, no line breaks).
	void EncodeBase64(const void* bytes, size_t size);
	/// Decodes this string's base64 text into buffer, at most size bytes; returns the bytes decoded.
	size_t DecodeBase64(void* buffer, size_t size) const;

	operator const char*() const = delete;
};
