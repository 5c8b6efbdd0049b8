// LuaNumber.h: conversions of Lua numbers (doubles) to C integers without undefined
// behaviour, shared by the extension modules.
#pragma once
#include <core/math/USSaturate.h>
#include <cmath>
#include <cstdint>

/// Truncated toward zero into 64 bits; NaN gives 0 and values out of range saturate.
inline int64_t LuaNumberToInt64(double n) { return USSaturate<int64_t>(n, 0); }

/// True for a whole number that a 64-bit integer holds exactly.
inline bool LuaNumberIsInt64(double n) {
	return std::floor(n) == n && n >= -9223372036854775808.0 && n < 9223372036854775808.0;
}
