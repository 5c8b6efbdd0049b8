// GbkTablesTest.cpp: the generated GBK rows and the reverse table built from them agree,
// and the rows hold code page 936's full double-byte set.
#include <services/ext/charset/USGbkTables.h>
#include <gtest/gtest.h>

TEST(GbkTablesTest, RowsAndReverseTableAreInverses) {
	int characters = 0;
	for (int lead = 0x81; lead <= 0xFE; ++lead) {
		for (int trail = 0x40; trail <= 0xFE; ++trail) {
			uint16_t unit = USGbkTables::RowUnit((uint8_t)lead, (uint8_t)trail);
			if (!unit) continue;
			++characters;
			ASSERT_EQ(USGbkTables::CodeOfUnit(unit), (lead << 8) | trail) << std::hex << lead << " " << trail;
		}
	}
	EXPECT_EQ(characters, 21791);
	// Outside the rows: leads 0x80 and 0xFF, trails below a row's start or 0xFF.
	EXPECT_EQ(USGbkTables::RowUnit(0x80, 0xA1), 0);
	EXPECT_EQ(USGbkTables::RowUnit(0xFF, 0xA1), 0);
	EXPECT_EQ(USGbkTables::RowUnit(0xA1, 0x40), 0);
	EXPECT_EQ(USGbkTables::RowUnit(0xB0, 0xFF), 0);
	EXPECT_EQ(USGbkTables::CodeOfUnit(0xFFFF), 0);
	EXPECT_EQ(USGbkTables::CodeOfUnit(0x0041), 0);  // single-byte codes are not in the table
}
