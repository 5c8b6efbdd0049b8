// utf8.h: UTF-8 encoding and decoding for text layout and font readers.
#pragma once
#include <cstddef>
#include <cstdint>

/// Writes code point cp into buffer (room for 4 bytes); returns the bytes written (0 above 0x10FFFF).
int utf8_encode_code_point(char* buffer, uint32_t cp);
/// Decodes the code point at *position and moves *position past it; the terminating NUL decodes to 0.
uint32_t utf8_decode_next(const char* text, int* position);
/// The number of code points before the terminating NUL.
int utf8_count_code_points(const char* text);
/// Decodes the code point at text[*position] (of size bytes) and moves *position past it,
/// accepting well-formed UTF-8 only. An overlong form, a surrogate, a code point above
/// 0x10FFFF, a stray continuation byte or a sequence cut short decodes to U+FFFD, once for
/// each maximal part of it that could begin a well-formed sequence, so the next character
/// after a damaged one is never swallowed. *position must be below size.
uint32_t utf8_decode_strict(const char* text, size_t size, size_t* position);
