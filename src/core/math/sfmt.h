// sfmt.h: the SIMD-oriented Fast Mersenne Twister (SFMT-19937) on plain 32-bit words: seeding,
// period certification, whole-state regeneration and 32-bit draws.
#pragma once
#include <cstdint>

constexpr int SFMT_N128 = 156;              ///< 128-bit words of state
constexpr int SFMT_N32 = SFMT_N128 * 4;     ///< 32-bit words of state (624)

/// The generator's state: 624 words, then the read index. All zeros (index 0) until seeded;
/// an unseeded state stays all zeros under the recursion.
struct SFMTState {
	uint32_t mWords[SFMT_N32];
	int32_t mIndex;
};

/// word[0] = seed, word[i] = 1812433253 * (word[i-1] ^ (word[i-1] >> 30)) + i; index 624;
/// then the period certification.
void sfmt_seed(SFMTState* state, uint32_t seed);
/// Flips bit 0 of word 0 when the parity check says the state lies off the full period.
void sfmt_certify_period(SFMTState* state);
/// One pass of the recursion over all 156 128-bit words.
void sfmt_regenerate(SFMTState* state);
/// The next 32-bit output; regenerates the whole state when the index is past the end.
uint32_t sfmt_next_uint32(SFMTState* state);
