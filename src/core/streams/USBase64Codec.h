// USBase64Codec.h: the base64 alphabet and decode table shared by the base64 reader and
// writer (standard alphabet of RFC 4648, '=' padding).
#pragma once
#include <cstdint>

/// Encodes and decodes one group: 3 bytes <-> 4 characters. Characters outside the
/// alphabet decode like 'A' (value 0); the reader does not skip whitespace.
class USBase64Codec {
public:
	static constexpr char PAD = '=';

	/// Encodes count (1 ... 3) bytes of group into 4 characters, padding with '='.
	static void EncodeGroup(const uint8_t* group, uint32_t count, char* out);
	/// Decodes 4 characters into up to 3 bytes; returns how many bytes they hold (0 ... 3).
	static uint32_t DecodeGroup(const char* in, uint8_t* group);
	/// The 6-bit value of a character; 0 for characters outside the alphabet.
	static uint8_t DecodeChar(char c);
};
