// USCharsetConv.cpp: the UTF-8, GBK and UCS-2 converters.
#include <services/ext/charset/USCharsetConv.h>
#include <services/ext/charset/USGbkTables.h>
#include <cstdint>

namespace {
// Both GBK converters handle this pair before they turn to USGbkTables, since 0x80 is a
// single-byte code and the tables hold only double-byte ones.
constexpr char16_t kEuro = 0x20AC;
constexpr uint8_t kGbkEuro = 0x80;
} // namespace

void utf8_to_ucs2(const char* text, size_t size, std::u16string& out) {
	out.clear();
	out.reserve(size);
	const uint8_t* s = (const uint8_t*)text;
	size_t i = 0;
	while (i < size) {
		uint8_t lead = s[i];
		int length;
		uint32_t unit;
		if (lead < 0xC0) { out.push_back(lead); ++i; continue; }
		else if (lead < 0xE0) { length = 2; unit = lead & 0x1F; }
		else if (lead < 0xF0) { length = 3; unit = lead & 0x0F; }
		else if (lead < 0xF8) { length = 4; unit = lead & 0x07; }
		else if (lead < 0xFC) { length = 5; unit = lead & 0x03; }
		else if (lead < 0xFE) { length = 6; unit = lead & 0x01; }
		else { out.push_back(lead); ++i; continue; }

		// Counts the lead byte and stops at the end of the input or at the first byte that is not
		// 10xxxxxx, so the loop never reads past size.
		int taken = 1;
		while (taken < length && i + taken < size && (s[i + taken] & 0xC0) == 0x80) {
			// The mask keeps the low 16 bits at each step: F0 9F 98 80 (U+1F600) runs through 0x1F
			// and 0x7D8 to 0xF600.
			unit = ((unit << 6) | (s[i + taken] & 0x3F)) & 0xFFFF;
			++taken;
		}
		if (taken < length) {
			// Cut short: the lead byte stands for itself; go on with the next byte.
			out.push_back(lead);
			// Continuation bytes already looked at are read again as strays: a final E2 82 gives
			// the units 0x00E2 and 0x0082.
			++i;
			continue;
		}
		out.push_back((char16_t)unit);
		i += length;
	}
}

void ucs2_to_utf8(const char16_t* units, size_t count, std::string& out) {
	out.clear();
	out.reserve(count * 2 + 2);
	for (size_t i = 0; i < count; ++i) {
		uint16_t u = units[i];
		if (u <= 0x7F) {
			out.push_back((char)u);
		} else if (u <= 0x7FF) {
			out.push_back((char)(0xC0 | (u >> 6)));
			out.push_back((char)(0x80 | (u & 0x3F)));
		} else {
			// Four, six and six bits: 0x20AC becomes E2 82 AC.
			out.push_back((char)(0xE0 | (u >> 12)));
			out.push_back((char)(0x80 | ((u >> 6) & 0x3F)));
			out.push_back((char)(0x80 | (u & 0x3F)));
		}
	}
}

void gbk_to_ucs2(const char* text, size_t size, std::u16string& out) {
	out.clear();
	out.reserve(size);
	const uint8_t* s = (const uint8_t*)text;
	size_t i = 0;
	while (i < size && s[i] != 0) {
		uint8_t lead = s[i];
		if (lead < 0x80) {
			out.push_back(lead);
			++i;
		} else if (lead == kGbkEuro) {
			out.push_back(kEuro);
			++i;
		} else {
			// 0x81..0xFF take the next byte along; at the end of the text (or at its zero
			// terminator) the pair is incomplete and gives 0, and the text ends there.
			if (i + 1 >= size || s[i + 1] == 0) {
				out.push_back(0);
				break;
			}
			// A pair without a character still uses up both bytes: 81 20 gives one unit 0, and the
			// 0x20 does not come out as a space.
			out.push_back(lead == 0xFF ? 0 : USGbkTables::RowUnit(lead, s[i + 1]));
			i += 2;
		}
	}
}

void ucs2_to_gbk(const char16_t* units, size_t count, std::string& out) {
	out.clear();
	out.reserve(count * 2);
	// A unit 0 that gbk_to_ucs2 wrote for a pair without a character therefore ends the text here
	// when its output is converted back.
	for (size_t i = 0; i < count && units[i] != 0; ++i) {
		char16_t u = units[i];
		if (u <= 0x7F) {
			out.push_back((char)u);
		} else if (u == kEuro) {
			out.push_back((char)kGbkEuro);
		} else {
			// Lead byte first; a result of 0 from the table becomes the two zero bytes.
			uint16_t code = USGbkTables::CodeOfUnit(u);
			out.push_back((char)(code >> 8));
			out.push_back((char)(code & 0xFF));
		}
	}
}
