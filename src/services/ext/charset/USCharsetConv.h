// USCharsetConv.h: conversions between UTF-8, GBK (code page 936) and UCS-2 code units.
// Characters above U+FFFF have no UCS-2 form; their code is cut to 16 bits.
#pragma once
#include <cstddef>
#include <string>

/// UTF-8 to code units over the whole input. A byte below 0xC0 (ASCII or a stray
/// continuation byte), 0xFE, 0xFF, and a lead byte whose sequence is cut short become a unit
/// of their own value.
void utf8_to_ucs2(const char* text, size_t size, std::u16string& out);
/// Code units to UTF-8 (1 to 3 bytes each), all units.
void ucs2_to_utf8(const char16_t* units, size_t count, std::string& out);
/// GBK to code units, up to the first zero byte: 0x80 is U+20AC; a lead byte always takes
/// the next byte as its trail; a pair without a character (and 0xFF with its next byte)
/// gives the unit 0.
void gbk_to_ucs2(const char* text, size_t size, std::u16string& out);
/// Code units to GBK, up to the first zero unit: a unit without a GBK code gives two zero
/// bytes.
void ucs2_to_gbk(const char16_t* units, size_t count, std::string& out);
