// SFMTTest.cpp: the SFMT-19937 generator against its published reference words.
#include <core/math/sfmt.h>
#include <gtest/gtest.h>
#include <cstring>

TEST(SFMTTest, Seed1234GivesTheReferenceWords) {
	SFMTState state;
	sfmt_seed(&state, 1234);
	const uint32_t expected[] = {3440181298u, 1564997079u, 1510669302u, 2930277156u, 1452439940u};
	// Order matters as well as value, since each call advances the state by one word.
	for (uint32_t word : expected) EXPECT_EQ(sfmt_next_uint32(&state), word);
}

TEST(SFMTTest, ReseedingRepeatsAcrossRegenerations) {
	SFMTState a;
	SFMTState b;
	sfmt_seed(&a, 4321);
	sfmt_seed(&b, 4321);
	// More than three times SFMT_N32 draws, plus a remainder, so the comparison does not stop
	// within one block of state.
	for (int i = 0; i < 3 * SFMT_N32 + 7; ++i) ASSERT_EQ(sfmt_next_uint32(&a), sfmt_next_uint32(&b)) << i;
}

TEST(SFMTTest, UnseededStateStaysZero) {
	SFMTState state;
	memset(&state, 0, sizeof(state));
	// The recurrence uses only shifts, masks and XOR, so an all-zero state can only produce zeros.
	for (int i = 0; i < SFMT_N32 + 3; ++i) ASSERT_EQ(sfmt_next_uint32(&state), 0u);
}

TEST(SFMTTest, CertificationFlipsBitZeroOnlyWhenTheParityIsEven) {
	SFMTState state;
	memset(&state, 0, sizeof(state));
	sfmt_certify_period(&state);
	EXPECT_EQ(state.mWords[0], 1u) << "all zeros: parity even, bit 0 of word 0 flipped";
	// The second call starts from odd parity, so certifying twice must equal certifying once.
	sfmt_certify_period(&state);
	EXPECT_EQ(state.mWords[0], 1u) << "now odd: unchanged";
}
