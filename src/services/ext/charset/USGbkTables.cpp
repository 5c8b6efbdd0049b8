// USGbkTables.cpp: GBK rows from the generated GbkRowUnits.inc (gen_gbk_tables.py) and the
// reverse table, built from the rows on first use.
#include <services/ext/charset/USGbkTables.h>
#include <array>
#include <cstddef>

namespace {

constexpr uint8_t kFirstLead = 0x81;
constexpr uint8_t kLastLead = 0xFE;
constexpr uint8_t kLastTrail = 0xFE;

const uint16_t kRowUnits[] = {
#include "GbkRowUnits.inc"
};

// Rows for 0xA1..0xA7 hold 94 units (0xA1..0xFE), the others 191 (0x40..0xFE).
constexpr uint8_t FirstTrail(uint8_t lead) {
	return lead >= 0xA1 && lead <= 0xA7 ? 0xA1 : 0x40;
}

constexpr size_t RowLength(uint8_t lead) {
	return (size_t)(kLastTrail - FirstTrail(lead) + 1);
}

constexpr size_t TotalUnits() {
	size_t total = 0;
	for (int lead = kFirstLead; lead <= kLastLead; ++lead) total += RowLength((uint8_t)lead);
	return total;
}
// The rows lie end to end without markers, so a missing or extra unit would shift every row after
// it.
static_assert(sizeof(kRowUnits) / sizeof(kRowUnits[0]) == TotalUnits(), "GbkRowUnits.inc has the wrong size");

/// Offset of each lead's row in kRowUnits.
struct RowOffsets {
	// Leads without a row keep 0, which is also the offset of row 0x81, so RowUnit checks the lead
	// before it reads this.
	std::array<size_t, 256> mOffset {};
	RowOffsets() {
		size_t at = 0;
		for (int lead = kFirstLead; lead <= kLastLead; ++lead) {
			mOffset[lead] = at;
			at += RowLength((uint8_t)lead);
		}
	}
};

// Built on the first call, so it is ready whenever RowUnit needs it, also from within
// ReverseTable's constructor.
const RowOffsets& Offsets() {
	static const RowOffsets offsets;
	return offsets;
}

struct ReverseTable {
	std::array<uint16_t, 0x10000> mCode {};
	ReverseTable() {
		for (int lead = kFirstLead; lead <= kLastLead; ++lead) {
			for (int trail = FirstTrail((uint8_t)lead); trail <= kLastTrail; ++trail) {
				uint16_t unit = USGbkTables::RowUnit((uint8_t)lead, (uint8_t)trail);
				// Zero units mark empty places and are skipped; if a unit occurs twice, the higher
				// code wins because it is written last.
				if (unit) mCode[unit] = (uint16_t)((lead << 8) | trail);
			}
		}
	}
};

} // namespace

uint16_t USGbkTables::RowUnit(uint8_t lead, uint8_t trail) {
	if (lead < kFirstLead || lead > kLastLead) return 0;
	if (trail < FirstTrail(lead) || trail > kLastTrail) return 0;
	// For 82 41 this is 191 (the length of row 0x81) + 1 = 192.
	return kRowUnits[Offsets().mOffset[lead] + (trail - FirstTrail(lead))];
}

// The first call fills the whole table; later ones only index it, and its 0x10000 entries cover
// every uint16_t.
uint16_t USGbkTables::CodeOfUnit(uint16_t unit) {
	static const ReverseTable reverse;
	return reverse.mCode[unit];
}
