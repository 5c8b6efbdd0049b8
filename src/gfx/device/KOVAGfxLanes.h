// KOVAGfxLanes.h: the device's four-lane arithmetic on points and matrix columns, shared by
// its transform and batch files (internal to the device).
#pragma once
#include <cstdint>
#include <cstring>

namespace KOVAGfxLanes {

/// A point's four coordinates, or a matrix's four columns.
typedef float Lanes __attribute__((vector_size(16)));
typedef int32_t Mask __attribute__((vector_size(16)));
typedef uint64_t Bits __attribute__((vector_size(16)));

/// The point through the matrix of the columns, four lanes at once: lane by lane the products
/// and sums of USMetaMatrix4x4::Transform, in its order.
[[gnu::always_inline]] inline Lanes TransformLanes(const Lanes* columns, Lanes p) {
	return columns[0] * p[0] + columns[1] * p[1] + columns[2] * p[2] + columns[3] * p[3];
}

/// The 4x4's columns made from an affine's twelve entries (a USMetaAffine3D's m), a lane at
/// a time: three entries, then 0, or 1 under the translation (the bits Init gives).
[[gnu::always_inline]] inline void AffineColumns(const float* a, Lanes* c) {
	const Mask axis = {-1, -1, -1, 0};
	for (int i = 0; i < 3; ++i) {
		memcpy(&c[i], a + 3 * i, sizeof(Lanes));
		c[i] = (Lanes)((Mask)c[i] & axis);
	}
	c[3] = Lanes{a[9], a[10], a[11], 1.0f};
}

/// Whether the columns differ from the 4x4 kept at m, bit for bit.
[[gnu::always_inline]] inline bool ColumnsDiffer(const Lanes* c, const float* m) {
	Lanes k[4];
	memcpy(k, m, sizeof(k));
	Bits diff = ((Bits)c[0] ^ (Bits)k[0]) | ((Bits)c[1] ^ (Bits)k[1]) | ((Bits)c[2] ^ (Bits)k[2]) | ((Bits)c[3] ^ (Bits)k[3]);
	return (diff[0] | diff[1]) != 0;
}

/// Whether the columns are the identity, compared == on the values as IsIdent compares (-0
/// counts as 0).
[[gnu::always_inline]] inline bool IsIdentColumns(const Lanes* c) {
	Mask ident = (c[0] == Lanes{1.0f, 0.0f, 0.0f, 0.0f}) & (c[1] == Lanes{0.0f, 1.0f, 0.0f, 0.0f}) &
	             (c[2] == Lanes{0.0f, 0.0f, 1.0f, 0.0f}) & (c[3] == Lanes{0.0f, 0.0f, 0.0f, 1.0f});
	Bits all = (Bits)ident;
	return (all[0] & all[1]) == ~(uint64_t)0;
}

} // namespace KOVAGfxLanes
