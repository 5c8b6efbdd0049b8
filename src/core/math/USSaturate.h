// USSaturate.h: doubles (Lua numbers) to integers without undefined casts, for every value
// that becomes an index, a count or a size.
#pragma once
#include <cmath>
#include <limits>
#include <type_traits>

/// d truncated toward zero; NaN gives nanValue; +-inf and values beyond INT's range give
/// its nearest limit (so -1 read as unsigned is 0, and 2^63 read as int64 is its maximum).
template <typename INT>
inline INT USSaturate(double d, INT nanValue) {
	static_assert(std::is_integral<INT>::value, "USSaturate converts to integer types");
	using Limits = std::numeric_limits<INT>;
	// Both bounds are powers of two (or zero), so a double holds them exactly.
	constexpr double low = (double)Limits::min();
	constexpr double pastHigh = ((double)(Limits::max() / 2) + 1.0) * 2.0;
	if (std::isnan(d)) return nanValue;
	if (d <= low) return Limits::min();
	if (d >= pastHigh) return Limits::max();
	return (INT)d;
}
