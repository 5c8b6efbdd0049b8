// USSameBits.h: whether two values hold the same bytes, as memcmp would say, in a few vector
// operations instead of a library call: for the matrices and rectangles compared for every
// prop drawn.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

/// True when the SIZE bytes at a and at b are the same (SIZE a multiple of 16). Bits, not
/// values: -0 differs from +0, and a NaN equals the same NaN.
template <size_t SIZE>
inline bool USSameBits(const void* a, const void* b) {
	static_assert(SIZE % 16 == 0, "compared 16 bytes at a time");
	typedef uint64_t Lanes __attribute__((vector_size(16)));
	Lanes diff = {0, 0};
	for (size_t i = 0; i < SIZE; i += 16) {
		Lanes x;
		Lanes y;
		memcpy(&x, (const char*)a + i, sizeof(x));
		memcpy(&y, (const char*)b + i, sizeof(y));
		diff |= x ^ y;
	}
	return (diff[0] | diff[1]) == 0;
}

/// The same for two values of one type (a matrix, a rectangle).
template <typename TYPE>
inline bool USSameBits(const TYPE& a, const TYPE& b) {
	return USSameBits<sizeof(TYPE)>(&a, &b);
}
