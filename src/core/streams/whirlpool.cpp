// whirlpool.cpp: Whirlpool built from its definition. The S-box, the circulant
// multiplication tables and the round constants are derived at compile time from the
// standard's mini-boxes and matrix rather than pasted in as numbers.
#include <core/streams/whirlpool.h>
#include <cstring>

namespace {

constexpr int kRounds = 10;

// The S-box of the final standard is built from three 4-bit mini-boxes: E, its inverse
// and the "random" box R, arranged as a small substitution-permutation network.
constexpr uint8_t kMiniE[16] = { 0x1, 0xB, 0x9, 0xC, 0xD, 0x6, 0xF, 0x3, 0xE, 0x8, 0x7, 0x4, 0xA, 0x2, 0x5, 0x0 };
constexpr uint8_t kMiniR[16] = { 0x7, 0xC, 0xB, 0xD, 0xE, 0x4, 0x9, 0xF, 0x6, 0x3, 0x8, 0xA, 0x2, 0x5, 0x1, 0x0 };

// Multiplication in GF(2^8) with the reduction polynomial x^8 + x^4 + x^3 + x^2 + 1.
constexpr uint8_t GfMul(uint8_t a, uint8_t b) {
	uint8_t result = 0;
	for (int i = 0; i < 8; ++i) {
		if (b & 1) result ^= a;
		bool carry = (a & 0x80) != 0;
		a = (uint8_t)(a << 1);
		if (carry) a ^= 0x1D;
		b >>= 1;
	}
	return result;
}

struct Tables {
	uint8_t sbox[256] = {};
	uint64_t cir[8][256] = {};       // cir[k][x]: x times row k of the diffusion matrix
	uint64_t rc[kRounds + 1] = {};   // round constants, rc[1] ... rc[10]

	constexpr Tables() {
		uint8_t miniEInv[16] = {};
		for (int i = 0; i < 16; ++i) miniEInv[kMiniE[i]] = (uint8_t)i;
		for (int u = 0; u < 256; ++u) {
			uint8_t a = kMiniE[u >> 4];
			uint8_t b = miniEInv[u & 15];
			uint8_t r = kMiniR[a ^ b];
			sbox[u] = (uint8_t)((kMiniE[a ^ r] << 4) | miniEInv[b ^ r]);
		}
		// The diffusion layer multiplies each row by the circulant matrix cir(1, 1, 4, 1, 8, 5, 2, 9);
		// row k of that matrix is the first row rotated right by k bytes.
		constexpr uint8_t kFirstRow[8] = { 0x01, 0x01, 0x04, 0x01, 0x08, 0x05, 0x02, 0x09 };
		for (int x = 0; x < 256; ++x) {
			uint64_t word = 0;
			for (int j = 0; j < 8; ++j) word = (word << 8) | GfMul(sbox[x], kFirstRow[j]);
			for (int k = 0; k < 8; ++k) cir[k][x] = k == 0 ? word : (word >> (8 * k)) | (word << (64 - 8 * k));
		}
		// Round r's constant has the S-box entries 8(r-1) ... 8(r-1)+7 in its first row, zeros elsewhere.
		for (int r = 1; r <= kRounds; ++r) {
			uint64_t word = 0;
			for (int j = 0; j < 8; ++j) word = (word << 8) | sbox[8 * (r - 1) + j];
			rc[r] = word;
		}
	}
};

constexpr Tables kTables;

// One round function without its key addition: substitution, the cyclic column shift
// (column k moves down by k rows) and the diffusion, on eight big-endian row words.
inline void RoundCore(const uint64_t in[8], uint64_t out[8]) {
	for (int i = 0; i < 8; ++i) {
		uint64_t v = 0;
		for (int k = 0; k < 8; ++k) v ^= kTables.cir[k][(in[(i - k) & 7] >> (56 - 8 * k)) & 0xFF];
		out[i] = v;
	}
}

}  // namespace

void whirlpool_init(WhirlpoolState* state) {
	memset(state, 0, sizeof(*state));
}

void whirlpool_process_block(WhirlpoolState* state) {
	uint64_t block[8], key[8], cipher[8], temp[8];
	for (int i = 0; i < 8; ++i) {
		uint64_t word = 0;
		for (int j = 0; j < 8; ++j) word = (word << 8) | state->buffer[8 * i + j];
		block[i] = word;
		key[i] = state->hash[i];
		cipher[i] = block[i] ^ key[i];
	}
	for (int r = 1; r <= kRounds; ++r) {
		RoundCore(key, temp);
		temp[0] ^= kTables.rc[r];
		memcpy(key, temp, sizeof(key));
		RoundCore(cipher, temp);
		for (int i = 0; i < 8; ++i) cipher[i] = temp[i] ^ key[i];
	}
	// Miyaguchi-Preneel: the new chaining value is the cipher output xor key xor message.
	for (int i = 0; i < 8; ++i) state->hash[i] ^= cipher[i] ^ block[i];
}

namespace {

// Appends the top n bits (1 ... 8) of value; its lower 8 - n bits must be zero.
void AddBits(WhirlpoolState* state, uint8_t value, uint32_t n) {
	while (n > 0) {
		uint32_t used = state->bufferBits & 7;
		uint32_t take = 8 - used < n ? 8 - used : n;
		state->buffer[state->bufferPos] |= (uint8_t)(value >> used);
		state->bufferBits += take;
		state->bufferPos = state->bufferBits >> 3;
		value = (uint8_t)(value << take);
		n -= take;
		if (state->bufferBits == 512) {
			whirlpool_process_block(state);
			memset(state->buffer, 0, sizeof(state->buffer));
			state->bufferBits = 0;
			state->bufferPos = 0;
		}
	}
}

}  // namespace

void whirlpool_add(const uint8_t* data, uint64_t bitCount, WhirlpoolState* state) {
	// 256-bit length counter: add the 64-bit count into the low end and carry all the way up.
	uint64_t carry = bitCount;
	for (int i = 31; i >= 0 && carry; --i) {
		carry += state->bitLength[i];
		state->bitLength[i] = (uint8_t)carry;
		carry >>= 8;
	}
	uint64_t bytes = bitCount >> 3;
	uint32_t tailBits = (uint32_t)(bitCount & 7);
	if ((state->bufferBits & 7) == 0) {
		// Byte-aligned: copy whole runs into the buffer.
		while (bytes > 0) {
			uint32_t room = 64 - state->bufferPos;
			uint32_t n = bytes < room ? (uint32_t)bytes : room;
			memcpy(state->buffer + state->bufferPos, data, n);
			data += n;
			bytes -= n;
			state->bufferBits += n * 8;
			state->bufferPos += n;
			if (state->bufferBits == 512) {
				whirlpool_process_block(state);
				memset(state->buffer, 0, sizeof(state->buffer));
				state->bufferBits = 0;
				state->bufferPos = 0;
			}
		}
	} else {
		for (; bytes > 0; --bytes) AddBits(state, *data++, 8);
	}
	if (tailBits) AddBits(state, (uint8_t)(*data & (0xFF00 >> tailBits)), tailBits);
}

void whirlpool_finish(WhirlpoolState* state, uint8_t* digest) {
	// Append the single 1 bit; the rest of its byte is already zero.
	state->buffer[state->bufferPos] |= (uint8_t)(0x80u >> (state->bufferBits & 7));
	uint32_t pos = state->bufferPos + 1;
	// The length takes the last 32 bytes of a block; if it does not fit, pad out this block first.
	if (pos > 32) {
		memset(state->buffer + pos, 0, 64 - pos);
		whirlpool_process_block(state);
		pos = 0;
	}
	memset(state->buffer + pos, 0, 32 - pos);
	memcpy(state->buffer + 32, state->bitLength, 32);
	whirlpool_process_block(state);
	for (int i = 0; i < 8; ++i) {
		for (int j = 0; j < 8; ++j) digest[8 * i + j] = (uint8_t)(state->hash[i] >> (56 - 8 * j));
	}
	memset(state->buffer, 0, sizeof(state->buffer));
	state->bufferBits = 0;
	state->bufferPos = 0;
}
