// ZipBytes_private.h: the zip format's little-endian fields, read from bytes in memory; used
// by the archive's directory reader and its entry streams only.
#pragma once
#include <cstdint>

/// The 16-bit field at p (least significant byte first).
inline uint16_t ZipRead16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
/// The 32-bit field at p (least significant byte first).
inline uint32_t ZipRead32(const uint8_t* p) {
	return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
