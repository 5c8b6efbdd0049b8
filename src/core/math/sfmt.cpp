// sfmt.cpp: SFMT-19937 with the published parameter set (POS1 122, SL1 18, SL2 1 byte,
// SR1 11, SR2 1 byte), written over 32-bit words with the 128-bit shifts done by hand.
#include <core/math/sfmt.h>

namespace {

// Produces pseudo-random 32-bit words from a 624-word state regenerated in place. Seeding must
// come first: it fills the words, certifies them and leaves the index at the end, so the first
// draw regenerates and no seed word is ever returned. Later draws just read the next word until
// all 624 are used.
constexpr int POS1 = 122;
constexpr int SL1 = 18;
constexpr int SL2 = 1;  // bytes
constexpr int SR1 = 11;
constexpr int SR2 = 1;  // bytes
constexpr uint32_t MSK[4] = {0xdfffffefU, 0xddfecb7fU, 0xbffaffffU, 0xbffffff6U};
constexpr uint32_t PARITY[4] = {0x00000001U, 0x00000000U, 0x00000000U, 0x13c9e684U};

// Word 0 is the least significant word of each 128-bit value.
inline void RightShift128(uint32_t* out, const uint32_t* in, int shiftBytes) {
	uint64_t th = ((uint64_t)in[3] << 32) | in[2];
	uint64_t tl = ((uint64_t)in[1] << 32) | in[0];
	uint64_t oh = th >> (shiftBytes * 8);
	// The low byte of the high half moves into the top of the low half. Shifts must stay within 1
	// to 7 bytes, since 0 would shift a 64-bit value by 64, which is undefined.
	uint64_t ol = (tl >> (shiftBytes * 8)) | (th << (64 - shiftBytes * 8));
	out[0] = (uint32_t)ol;
	out[1] = (uint32_t)(ol >> 32);
	out[2] = (uint32_t)oh;
	out[3] = (uint32_t)(oh >> 32);
}

inline void LeftShift128(uint32_t* out, const uint32_t* in, int shiftBytes) {
	uint64_t th = ((uint64_t)in[3] << 32) | in[2];
	uint64_t tl = ((uint64_t)in[1] << 32) | in[0];
	uint64_t oh = (th << (shiftBytes * 8)) | (tl >> (64 - shiftBytes * 8));
	uint64_t ol = tl << (shiftBytes * 8);
	out[0] = (uint32_t)ol;
	out[1] = (uint32_t)(ol >> 32);
	out[2] = (uint32_t)oh;
	out[3] = (uint32_t)(oh >> 32);
}

inline void Recursion(uint32_t* r, const uint32_t* a, const uint32_t* b, const uint32_t* c, const uint32_t* d) {
	uint32_t x[4];
	uint32_t y[4];
	LeftShift128(x, a, SL2);
	RightShift128(y, c, SR2);
	for (int i = 0; i < 4; ++i) {
		// r may be the same storage as a: x and y are complete before the first write, and each
		// a[i] is read before r[i] replaces it.
		r[i] = a[i] ^ x[i] ^ ((b[i] >> SR1) & MSK[i]) ^ y[i] ^ (d[i] << SL1);
	}
}

} // namespace

void sfmt_seed(SFMTState* state, uint32_t seed) {
	uint32_t* w = state->mWords;
	w[0] = seed;
	for (int i = 1; i < SFMT_N32; ++i) {
		w[i] = 1812433253U * (w[i - 1] ^ (w[i - 1] >> 30)) + (uint32_t)i;
	}
	state->mIndex = SFMT_N32;
	sfmt_certify_period(state);
}

void sfmt_certify_period(SFMTState* state) {
	uint32_t inner = 0;
	for (int i = 0; i < 4; ++i) inner ^= state->mWords[i] & PARITY[i];
	// Folds 32 bits into bit 0, which ends up as their parity: 1 means an odd number of set bits.
	for (int shift = 16; shift > 0; shift >>= 1) inner ^= inner >> shift;
	if (inner & 1) return;
	// The first set bit of the parity words is bit 0 of word 0.
	state->mWords[0] ^= 1;
}

void sfmt_regenerate(SFMTState* state) {
	uint32_t* w = state->mWords;
	const uint32_t* r1 = &w[(SFMT_N128 - 2) * 4];
	const uint32_t* r2 = &w[(SFMT_N128 - 1) * 4];
	int i = 0;
	for (; i < SFMT_N128 - POS1; ++i) {
		Recursion(&w[i * 4], &w[i * 4], &w[(i + POS1) * 4], r1, r2);
		r1 = r2;
		r2 = &w[i * 4];
	}
	// From i = 34 the partner index wraps to i - 34, a word this pass has already renewed.
	for (; i < SFMT_N128; ++i) {
		Recursion(&w[i * 4], &w[i * 4], &w[(i + POS1 - SFMT_N128) * 4], r1, r2);
		r1 = r2;
		r2 = &w[i * 4];
	}
}

uint32_t sfmt_next_uint32(SFMTState* state) {
	if (state->mIndex >= SFMT_N32 || state->mIndex < 0) {
		sfmt_regenerate(state);
		state->mIndex = 0;
	}
	return state->mWords[state->mIndex++];
}
