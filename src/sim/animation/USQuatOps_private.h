// USQuatOps_private.h: rotation arithmetic on USQuaternion (scalar first) used inside sim:
// the Hamilton product, the relative rotation between two orientations and normalisation.
// Relative animations and the transform's quaternion attribute exchange rotation changes
// in this form, so an accumulated rotation stays a unit quaternion.
#pragma once
#include <core/math/USQuaternion.h>
#include <cmath>

class USQuatOps {
public:
	/// The rotation that applies first, then second: second * first.
	static USQuaternion Compose(const USQuaternion& first, const USQuaternion& second) {
		const USQuaternion& a = second;
		const USQuaternion& b = first;
		USQuaternion r;
		r.SetComponents(a.mQ0 * b.mQ0 - a.mQ1 * b.mQ1 - a.mQ2 * b.mQ2 - a.mQ3 * b.mQ3,
		                a.mQ0 * b.mQ1 + a.mQ1 * b.mQ0 + a.mQ2 * b.mQ3 - a.mQ3 * b.mQ2,
		                a.mQ0 * b.mQ2 - a.mQ1 * b.mQ3 + a.mQ2 * b.mQ0 + a.mQ3 * b.mQ1,
		                a.mQ0 * b.mQ3 + a.mQ1 * b.mQ2 - a.mQ2 * b.mQ1 + a.mQ3 * b.mQ0);
		return r;
	}

	/// Scales q to unit length; false (q unchanged) when its length is 0 or not finite.
	static bool Normalize(USQuaternion& q) {
		float length = std::sqrt(q.Dot(q));
		if (!(length > 0.0f) || !std::isfinite(length)) return false;
		q.ScaleComponents(1.0f / length);
		return true;
	}

	/// The rotation d with Compose(from, d) == to (both taken as unit quaternions): the
	/// identity when either cannot be normalised.
	static USQuaternion Relative(USQuaternion from, USQuaternion to) {
		USQuaternion d;
		d.SetIdentity();
		if (!Normalize(from) || !Normalize(to)) return d;
		USQuaternion inverse;
		inverse.SetComponents(from.mQ0, -from.mQ1, -from.mQ2, -from.mQ3);
		d = Compose(inverse, to);
		Normalize(d);
		return d;
	}
};
