// USQuaternion.h: a rotation quaternion of floats, scalar first (q0, q1, q2, q3); the
// identity is (1, 0, 0, 0).
#pragma once

class USQuaternion {
public:
	float mQ0;  // scalar part
	float mQ1;
	float mQ2;
	float mQ3;

	USQuaternion() = default;  // leaves the components unset

	void SetIdentity() { SetComponents(1.0f, 0.0f, 0.0f, 0.0f); }
	void SetComponents(float q0, float q1, float q2, float q3) {
		mQ0 = q0; mQ1 = q1; mQ2 = q2; mQ3 = q3;
	}
	void GetComponents(float& q0, float& q1, float& q2, float& q3) const {
		q0 = mQ0; q1 = mQ1; q2 = mQ2; q3 = mQ3;
	}

	/// Component-wise arithmetic (used by the animation curves to blend keys).
	void AddComponents(const USQuaternion& o) { mQ0 += o.mQ0; mQ1 += o.mQ1; mQ2 += o.mQ2; mQ3 += o.mQ3; }
	void SubtractComponents(const USQuaternion& o) { mQ0 -= o.mQ0; mQ1 -= o.mQ1; mQ2 -= o.mQ2; mQ3 -= o.mQ3; }
	void ScaleComponents(float f) { mQ0 *= f; mQ1 *= f; mQ2 *= f; mQ3 *= f; }
	float Dot(const USQuaternion& o) const { return mQ0 * o.mQ0 + mQ1 * o.mQ1 + mQ2 * o.mQ2 + mQ3 * o.mQ3; }

	/// Sets the rotation from three angles in degrees (see ToEulerDegrees for the inverse).
	void FromEulerDegrees(float a, float b, float c);
	/// The three angles in degrees of the rotation, the inverse of FromEulerDegrees.
	void ToEulerDegrees(float& a, float& b, float& c) const;

	/// Spherical interpolation from 'from' (t = 0) to 'to' (t = 1). The shorter arc is not
	/// chosen: a negative dot product interpolates the long way round. Quaternions closer
	/// than 0.001 radians give 'from'.
	static USQuaternion Slerp(const USQuaternion& from, const USQuaternion& to, float t);
};
