// GbkConvFuzz.cpp: the UTF-8, GBK and UCS-2 converters on arbitrary input. Checks that they
// stay inside their input (the sanitizers) and two round trips: units to UTF-8 and back,
// and units that have a GBK code to GBK and back.
#include <services/ext/charset/USCharsetConv.h>
#include <services/ext/charset/USGbkTables.h>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
	const char* text = (const char*)bytes;
	std::u16string wide;
	std::string narrow;

	gbk_to_ucs2(text, size, wide);
	ucs2_to_gbk(wide.data(), wide.size(), narrow);
	utf8_to_ucs2(text, size, wide);
	ucs2_to_utf8(wide.data(), wide.size(), narrow);

	// The input read as units, low byte first.
	std::u16string units(size / 2, u'\0');
	for (size_t i = 0; i < units.size(); ++i) units[i] = (char16_t)(bytes[2 * i] | (bytes[2 * i + 1] << 8));

	std::u16string back;
	ucs2_to_utf8(units.data(), units.size(), narrow);
	utf8_to_ucs2(narrow.data(), narrow.size(), back);
	if (back != units) abort();

	std::u16string encodable;
	for (char16_t u : units) {
		if (u != 0 && (u < 0x80 || u == 0x20AC || USGbkTables::CodeOfUnit(u) != 0)) encodable.push_back(u);
	}
	ucs2_to_gbk(encodable.data(), encodable.size(), narrow);
	gbk_to_ucs2(narrow.data(), narrow.size(), back);
	if (back != encodable) abort();
	return 0;
}
