// USMetaMatrix4x4.h: a 4x4 matrix of sixteen numbers in four columns of four, the order
// OpenGL takes, with the translation in elements 12 to 14. A point maps to
// column0 * x + column1 * y + column2 * z + column3 * w (equivalently, the row vector
// (x, y, z, w) times the matrix with element (i, j) at index 4i + j).
#pragma once
#include <core/math/USMetaAffine3D.h>
#include <core/math/USMetaRect.h>
#include <core/math/USMetaVec2D.h>
#include <core/math/USMetaVec3D.h>
#include <core/math/USMetaVec4D.h>
#include <core/math/USTrig.h>

template <typename TYPE>
class USMetaMatrix4x4 {
public:
	/// Element indices: C<column>_R<row>.
	enum {
		C0_R0 = 0, C0_R1, C0_R2, C0_R3,
		C1_R0, C1_R1, C1_R2, C1_R3,
		C2_R0, C2_R1, C2_R2, C2_R3,
		C3_R0, C3_R1, C3_R2, C3_R3,
		SIZE
	};

	TYPE m[SIZE];

	USMetaMatrix4x4() = default;  // leaves the elements unset

	void Ident() {
		for (int i = 0; i < SIZE; ++i) m[i] = 0;
		m[C0_R0] = m[C1_R1] = m[C2_R2] = m[C3_R3] = 1;
	}

	/// The affine's columns with 0 in the fourth row, and (translation, 1) as the fourth column.
	template <typename PARAM>
	void Init(const USMetaAffine3D<PARAM>& a) {
		for (int col = 0; col < 4; ++col) {
			for (int row = 0; row < 3; ++row) m[col * 4 + row] = (TYPE)a.m[col * 3 + row];
			m[col * 4 + 3] = 0;
		}
		m[C3_R3] = 1;
	}

	/// True only for exactly the identity.
	bool IsIdent() const {
		for (int col = 0; col < 4; ++col) {
			for (int row = 0; row < 4; ++row) {
				if (m[col * 4 + row] != (TYPE)(col == row ? 1 : 0)) return false;
			}
		}
		return true;
	}

	/// Becomes the transform that applies first, then second. Either argument may be this.
	void Multiply(const USMetaMatrix4x4& first, const USMetaMatrix4x4& second) {
		const TYPE* a = first.m;
		const TYPE* b = second.m;
		TYPE r[SIZE];
		// Row-vector indexing: r(i, j) = sum over k of a(i, k) * b(k, j), element (i, j) at 4i + j.
		for (int i = 0; i < 4; ++i) {
			for (int j = 0; j < 4; ++j) {
				r[i * 4 + j] = a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
			}
		}
		for (int i = 0; i < SIZE; ++i) m[i] = r[i];
	}

	/// Becomes the inverse of source (by cofactors). When the determinant is exactly 0 this
	/// becomes a copy of source and the result is false. source may be this matrix.
	bool Inverse(const USMetaMatrix4x4& source) {
		const TYPE* s = source.m;
		TYPE inv[SIZE];
		inv[0] = s[5] * s[10] * s[15] - s[5] * s[11] * s[14] - s[9] * s[6] * s[15] + s[9] * s[7] * s[14] + s[13] * s[6] * s[11] - s[13] * s[7] * s[10];
		inv[4] = -s[4] * s[10] * s[15] + s[4] * s[11] * s[14] + s[8] * s[6] * s[15] - s[8] * s[7] * s[14] - s[12] * s[6] * s[11] + s[12] * s[7] * s[10];
		inv[8] = s[4] * s[9] * s[15] - s[4] * s[11] * s[13] - s[8] * s[5] * s[15] + s[8] * s[7] * s[13] + s[12] * s[5] * s[11] - s[12] * s[7] * s[9];
		inv[12] = -s[4] * s[9] * s[14] + s[4] * s[10] * s[13] + s[8] * s[5] * s[14] - s[8] * s[6] * s[13] - s[12] * s[5] * s[10] + s[12] * s[6] * s[9];
		inv[1] = -s[1] * s[10] * s[15] + s[1] * s[11] * s[14] + s[9] * s[2] * s[15] - s[9] * s[3] * s[14] - s[13] * s[2] * s[11] + s[13] * s[3] * s[10];
		inv[5] = s[0] * s[10] * s[15] - s[0] * s[11] * s[14] - s[8] * s[2] * s[15] + s[8] * s[3] * s[14] + s[12] * s[2] * s[11] - s[12] * s[3] * s[10];
		inv[9] = -s[0] * s[9] * s[15] + s[0] * s[11] * s[13] + s[8] * s[1] * s[15] - s[8] * s[3] * s[13] - s[12] * s[1] * s[11] + s[12] * s[3] * s[9];
		inv[13] = s[0] * s[9] * s[14] - s[0] * s[10] * s[13] - s[8] * s[1] * s[14] + s[8] * s[2] * s[13] + s[12] * s[1] * s[10] - s[12] * s[2] * s[9];
		inv[2] = s[1] * s[6] * s[15] - s[1] * s[7] * s[14] - s[5] * s[2] * s[15] + s[5] * s[3] * s[14] + s[13] * s[2] * s[7] - s[13] * s[3] * s[6];
		inv[6] = -s[0] * s[6] * s[15] + s[0] * s[7] * s[14] + s[4] * s[2] * s[15] - s[4] * s[3] * s[14] - s[12] * s[2] * s[7] + s[12] * s[3] * s[6];
		inv[10] = s[0] * s[5] * s[15] - s[0] * s[7] * s[13] - s[4] * s[1] * s[15] + s[4] * s[3] * s[13] + s[12] * s[1] * s[7] - s[12] * s[3] * s[5];
		inv[14] = -s[0] * s[5] * s[14] + s[0] * s[6] * s[13] + s[4] * s[1] * s[14] - s[4] * s[2] * s[13] - s[12] * s[1] * s[6] + s[12] * s[2] * s[5];
		inv[3] = -s[1] * s[6] * s[11] + s[1] * s[7] * s[10] + s[5] * s[2] * s[11] - s[5] * s[3] * s[10] - s[9] * s[2] * s[7] + s[9] * s[3] * s[6];
		inv[7] = s[0] * s[6] * s[11] - s[0] * s[7] * s[10] - s[4] * s[2] * s[11] + s[4] * s[3] * s[10] + s[8] * s[2] * s[7] - s[8] * s[3] * s[6];
		inv[11] = -s[0] * s[5] * s[11] + s[0] * s[7] * s[9] + s[4] * s[1] * s[11] - s[4] * s[3] * s[9] - s[8] * s[1] * s[7] + s[8] * s[3] * s[5];
		inv[15] = s[0] * s[5] * s[10] - s[0] * s[6] * s[9] - s[4] * s[1] * s[10] + s[4] * s[2] * s[9] + s[8] * s[1] * s[6] - s[8] * s[2] * s[5];

		TYPE det = s[0] * inv[0] + s[1] * inv[4] + s[2] * inv[8] + s[3] * inv[12];
		if (det == 0) {  // -0 compares equal too; a NaN determinant goes on to NaN results
			if (&source != this) *this = source;
			return false;
		}
		TYPE scale = 1 / det;
		for (int i = 0; i < SIZE; ++i) m[i] = inv[i] * scale;
		return true;
	}

	/// The rotation by the angle (radians) about z; identity elsewhere.
	void RotateZ(TYPE radians) {
		TYPE c = (TYPE)USTrig::Cosine((float)radians);
		TYPE s = (TYPE)USTrig::Sine((float)radians);
		Ident();
		m[C0_R0] = c;
		m[C0_R1] = s;
		m[C1_R0] = -s;
		m[C1_R1] = c;
	}

	/// A point with w = 1, in place; no division.
	template <typename PARAM>
	void Transform(USMetaVec3D<PARAM>& p) const {
		PARAM x = (PARAM)(m[C0_R0] * p.mX + m[C1_R0] * p.mY + m[C2_R0] * p.mZ + m[C3_R0]);
		PARAM y = (PARAM)(m[C0_R1] * p.mX + m[C1_R1] * p.mY + m[C2_R1] * p.mZ + m[C3_R1]);
		PARAM z = (PARAM)(m[C0_R2] * p.mX + m[C1_R2] * p.mY + m[C2_R2] * p.mZ + m[C3_R2]);
		p.Init(x, y, z);
	}

	/// A homogeneous point, in place (the full product).
	template <typename PARAM>
	void Transform(USMetaVec4D<PARAM>& p) const {
		PARAM x = (PARAM)(m[C0_R0] * p.mX + m[C1_R0] * p.mY + m[C2_R0] * p.mZ + m[C3_R0] * p.mW);
		PARAM y = (PARAM)(m[C0_R1] * p.mX + m[C1_R1] * p.mY + m[C2_R1] * p.mZ + m[C3_R1] * p.mW);
		PARAM z = (PARAM)(m[C0_R2] * p.mX + m[C1_R2] * p.mY + m[C2_R2] * p.mZ + m[C3_R2] * p.mW);
		PARAM w = (PARAM)(m[C0_R3] * p.mX + m[C1_R3] * p.mY + m[C2_R3] * p.mZ + m[C3_R3] * p.mW);
		p.Init(x, y, z, w);
	}

	/// A point with w = 1, in place, then x, y and z divided by the resulting w (w = 0 is
	/// not tested for: the result is then infinite or NaN).
	template <typename PARAM>
	void Project(USMetaVec3D<PARAM>& p) const {
		PARAM w = (PARAM)(m[C0_R3] * p.mX + m[C1_R3] * p.mY + m[C2_R3] * p.mZ + m[C3_R3]);
		Transform(p);
		p.mX /= w;
		p.mY /= w;
		p.mZ /= w;
	}

	/// Replaces the rectangle by the bounds of its four corners (at z = 0) moved through
	/// the matrix's xy part with translation.
	template <typename PARAM>
	void Transform(USMetaRect<PARAM>& rect) const {
		USMetaVec2D<PARAM> corners[4] = {
			USMetaVec2D<PARAM>(rect.mXMin, rect.mYMin),
			USMetaVec2D<PARAM>(rect.mXMax, rect.mYMin),
			USMetaVec2D<PARAM>(rect.mXMax, rect.mYMax),
			USMetaVec2D<PARAM>(rect.mXMin, rect.mYMax),
		};
		TransformQuad(corners);
		rect.Init(corners[0]);
		for (int i = 1; i < 4; ++i) rect.Grow(corners[i]);
	}

	/// Four homogeneous points in place, each by the full product.
	template <typename PARAM>
	void TransformQuad(USMetaVec4D<PARAM>* quad) const {
		for (int i = 0; i < 4; ++i) Transform(quad[i]);
	}

	/// Four points of the xy plane in place, each by the xy part with translation.
	template <typename PARAM>
	void TransformQuad(USMetaVec2D<PARAM>* quad) const {
		for (int i = 0; i < 4; ++i) {
			PARAM x = (PARAM)(m[C0_R0] * quad[i].mX + m[C1_R0] * quad[i].mY + m[C3_R0]);
			PARAM y = (PARAM)(m[C0_R1] * quad[i].mX + m[C1_R1] * quad[i].mY + m[C3_R1]);
			quad[i].Init(x, y);
		}
	}
};
