// whirlpool.h: the engine's own Whirlpool hash (ISO/IEC 10118-3, the final tables), a
// 512-bit digest over any number of bits; the Whirlpool digest writer runs on it.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t WHIRLPOOL_DIGEST_BYTES = 64;
constexpr uint32_t WHIRLPOOL_BLOCK_BYTES = 64;

/// Running state of one Whirlpool computation; plain data, zeroed by whirlpool_init.
struct WhirlpoolState {
	uint8_t bitLength[32];   ///< 256-bit count of bits hashed, most significant byte first
	uint8_t buffer[64];      ///< pending data; bytes past the bits held are always zero
	uint32_t bufferBits;     ///< bits held in buffer (0 ... 511)
	uint32_t bufferPos;      ///< index of the byte being filled (bufferBits / 8)
	uint64_t hash[8];        ///< chaining value
};

/// Starts a new computation (zeroes the whole state).
void whirlpool_init(WhirlpoolState* state);
/// Appends bitCount bits of data, most significant bit of each byte first; the count is
/// 64 bits wide, so a single call may carry any amount the caller can address.
void whirlpool_add(const uint8_t* data, uint64_t bitCount, WhirlpoolState* state);
/// The compression function: one 512-bit block from the buffer into the chaining value.
void whirlpool_process_block(WhirlpoolState* state);
/// Pads, appends the length, and writes the 64-byte digest (most significant byte first).
void whirlpool_finish(WhirlpoolState* state, uint8_t* digest);
