// USMetaAffine3D.h: an affine transform of twelve numbers in four columns of three: the
// images of the x, y and z axes, then the translation. A point p maps to
// p.x * column0 + p.y * column1 + p.z * column2 + translation.
#pragma once
#include <core/math/USMetaRect.h>
#include <core/math/USMetaVec2D.h>
#include <core/math/USMetaVec3D.h>
#include <core/math/USTrig.h>

template <typename TYPE>
class USMetaAffine3D {
public:
	/// Element indices: C<column>_R<row>.
	enum {
		C0_R0 = 0, C0_R1, C0_R2,
		C1_R0, C1_R1, C1_R2,
		C2_R0, C2_R1, C2_R2,
		C3_R0, C3_R1, C3_R2,
		SIZE
	};

	TYPE m[SIZE];

	USMetaAffine3D() = default;  // leaves the elements unset

	void Ident() {
		for (int i = 0; i < SIZE; ++i) m[i] = 0;
		m[C0_R0] = m[C1_R1] = m[C2_R2] = 1;
	}

	/// Scale, then rotate about x, then y, then z (radians), then translate.
	void ScRoTr(TYPE sx, TYPE sy, TYPE sz, TYPE rx, TYPE ry, TYPE rz, TYPE tx, TYPE ty, TYPE tz) {
		TYPE ca = (TYPE)USTrig::Cosine((float)rx), sa = (TYPE)USTrig::Sine((float)rx);
		TYPE cb = (TYPE)USTrig::Cosine((float)ry), sb = (TYPE)USTrig::Sine((float)ry);
		TYPE cc = (TYPE)USTrig::Cosine((float)rz), sc = (TYPE)USTrig::Sine((float)rz);
		ScRoTrCosSin(sx, sy, sz, ca, sa, cb, sb, cc, sc, tx, ty, tz);
	}

	/// ScRoTr from the cosines and sines of the three angles (for callers that know some
	/// of them without a call).
	void ScRoTrCosSin(TYPE sx, TYPE sy, TYPE sz, TYPE ca, TYPE sa, TYPE cb, TYPE sb, TYPE cc, TYPE sc, TYPE tx,
	                  TYPE ty, TYPE tz) {
		m[C0_R0] = sx * (cb * cc);
		m[C0_R1] = sx * (cb * sc);
		m[C0_R2] = sx * (-sb);

		m[C1_R0] = sy * (sa * sb * cc - ca * sc);
		m[C1_R1] = sy * (ca * cc + sa * sb * sc);
		m[C1_R2] = sy * (sa * cb);

		m[C2_R0] = sz * (ca * sb * cc + sa * sc);
		m[C2_R1] = sz * (ca * sb * sc - sa * cc);
		m[C2_R2] = sz * (ca * cb);

		m[C3_R0] = tx;
		m[C3_R1] = ty;
		m[C3_R2] = tz;
	}

	/// Becomes the transform that applies first, then second (second * first in column
	/// terms). Either argument may be this matrix.
	void Multiply(const USMetaAffine3D& first, const USMetaAffine3D& second) {
		const TYPE* a = first.m;
		const TYPE* b = second.m;
		TYPE r[SIZE];
		for (int col = 0; col < 4; ++col) {
			for (int row = 0; row < 3; ++row) {
				TYPE v = b[row] * a[col * 3] + b[3 + row] * a[col * 3 + 1] + b[6 + row] * a[col * 3 + 2];
				if (col == 3) v += b[9 + row];
				r[col * 3 + row] = v;
			}
		}
		for (int i = 0; i < SIZE; ++i) m[i] = r[i];
	}

	/// Becomes the inverse of source. When the 3x3 part's determinant is exactly 0 this
	/// becomes a copy of source and the result is false. source may be this matrix.
	bool Inverse(const USMetaAffine3D& source) {
		const TYPE* s = source.m;
		// The rows of the inverse are the cross products of the columns, over the determinant.
		USMetaVec3D<TYPE> col0(s[C0_R0], s[C0_R1], s[C0_R2]);
		USMetaVec3D<TYPE> col1(s[C1_R0], s[C1_R1], s[C1_R2]);
		USMetaVec3D<TYPE> col2(s[C2_R0], s[C2_R1], s[C2_R2]);
		USMetaVec3D<TYPE> row0 = col1.Cross(col2);
		USMetaVec3D<TYPE> row1 = col2.Cross(col0);
		USMetaVec3D<TYPE> row2 = col0.Cross(col1);
		TYPE det = col0.Dot(row0);
		if (det == 0) {  // -0 compares equal too; a NaN determinant goes on to NaN results
			if (&source != this) *this = source;
			return false;
		}
		TYPE inv = 1 / det;
		row0.Scale(inv);
		row1.Scale(inv);
		row2.Scale(inv);
		TYPE r[SIZE];
		r[C0_R0] = row0.mX; r[C1_R0] = row0.mY; r[C2_R0] = row0.mZ;
		r[C0_R1] = row1.mX; r[C1_R1] = row1.mY; r[C2_R1] = row1.mZ;
		r[C0_R2] = row2.mX; r[C1_R2] = row2.mY; r[C2_R2] = row2.mZ;
		TYPE tx = s[C3_R0], ty = s[C3_R1], tz = s[C3_R2];
		r[C3_R0] = -(r[C0_R0] * tx + r[C1_R0] * ty + r[C2_R0] * tz);
		r[C3_R1] = -(r[C0_R1] * tx + r[C1_R1] * ty + r[C2_R1] * tz);
		r[C3_R2] = -(r[C0_R2] * tx + r[C1_R2] * ty + r[C2_R2] * tz);
		for (int i = 0; i < SIZE; ++i) m[i] = r[i];
		return true;
	}

	/// A point, in place (with translation).
	template <typename PARAM>
	void Transform(USMetaVec3D<PARAM>& p) const {
		PARAM x = (PARAM)(m[C0_R0] * p.mX + m[C1_R0] * p.mY + m[C2_R0] * p.mZ + m[C3_R0]);
		PARAM y = (PARAM)(m[C0_R1] * p.mX + m[C1_R1] * p.mY + m[C2_R1] * p.mZ + m[C3_R1]);
		PARAM z = (PARAM)(m[C0_R2] * p.mX + m[C1_R2] * p.mY + m[C2_R2] * p.mZ + m[C3_R2]);
		p.Init(x, y, z);
	}

	/// A point of the xy plane, in place (with translation).
	template <typename PARAM>
	void Transform(USMetaVec2D<PARAM>& p) const {
		PARAM x = (PARAM)(m[C0_R0] * p.mX + m[C1_R0] * p.mY + m[C3_R0]);
		PARAM y = (PARAM)(m[C0_R1] * p.mX + m[C1_R1] * p.mY + m[C3_R1]);
		p.Init(x, y);
	}

	/// A direction, in place (without translation).
	template <typename PARAM>
	void TransformVec(USMetaVec3D<PARAM>& v) const {
		PARAM x = (PARAM)(m[C0_R0] * v.mX + m[C1_R0] * v.mY + m[C2_R0] * v.mZ);
		PARAM y = (PARAM)(m[C0_R1] * v.mX + m[C1_R1] * v.mY + m[C2_R1] * v.mZ);
		PARAM z = (PARAM)(m[C0_R2] * v.mX + m[C1_R2] * v.mY + m[C2_R2] * v.mZ);
		v.Init(x, y, z);
	}

	/// Replaces the rectangle by the bounds of its four corners moved through the xy part.
	template <typename PARAM>
	void Transform(USMetaRect<PARAM>& rect) const {
		USMetaVec2D<PARAM> corners[4] = {
			USMetaVec2D<PARAM>(rect.mXMin, rect.mYMin),
			USMetaVec2D<PARAM>(rect.mXMax, rect.mYMin),
			USMetaVec2D<PARAM>(rect.mXMax, rect.mYMax),
			USMetaVec2D<PARAM>(rect.mXMin, rect.mYMax),
		};
		for (auto& c : corners) Transform(c);
		rect.Init(corners[0]);
		for (int i = 1; i < 4; ++i) rect.Grow(corners[i]);
	}

	/// The lengths of the three basis columns.
	USMetaVec3D<TYPE> GetStretch() const {
		USMetaVec3D<TYPE> x(m[C0_R0], m[C0_R1], m[C0_R2]);
		USMetaVec3D<TYPE> y(m[C1_R0], m[C1_R1], m[C1_R2]);
		USMetaVec3D<TYPE> z(m[C2_R0], m[C2_R1], m[C2_R2]);
		return USMetaVec3D<TYPE>(x.Length(), y.Length(), z.Length());
	}
};
