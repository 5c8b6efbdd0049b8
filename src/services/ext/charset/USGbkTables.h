// USGbkTables.h: the GBK (code page 936) tables: per lead byte a row of code units indexed
// by the trail byte, and the reverse table from code unit to GBK code.
#pragma once
#include <cstdint>

class USGbkTables {
public:
	/// The code unit of a double-byte code; 0 when the pair has no character, when the lead
	/// is not 0x81..0xFE or when the trail lies outside the lead's row (below 0xA1 for the
	/// leads 0xA1..0xA7, below 0x40 for the others, above 0xFE).
	static uint16_t RowUnit(uint8_t lead, uint8_t trail);
	/// The double-byte GBK code of a code unit (high byte the lead); 0 when it has none.
	/// Single-byte codes (ASCII, 0x80 for U+20AC) are the converter's business.
	static uint16_t CodeOfUnit(uint16_t unit);
};
