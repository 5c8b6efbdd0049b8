// USQuaternion.cpp: Euler-angle conversions and spherical interpolation.
#include <core/math/USQuaternion.h>
#include <core/math/USTrig.h>
#include <cmath>

// Converts between Euler angles in degrees and quaternions, and interpolates between two
// quaternions. The products here and the formulas in ToEulerDegrees share one rotation order, so
// they must change together. For a = 90 and the rest 0, mQ0 and mQ2 are both about 0.707, which
// converts back to 90.
void USQuaternion::FromEulerDegrees(float a, float b, float c) {
	float ha = a * 0.5f * USTrig::D2R;
	float hb = b * 0.5f * USTrig::D2R;
	float hc = c * 0.5f * USTrig::D2R;
	float ca = USTrig::Cosine(ha), sa = USTrig::Sine(ha);
	float cb = USTrig::Cosine(hb), sb = USTrig::Sine(hb);
	float cc = USTrig::Cosine(hc), sc = USTrig::Sine(hc);
	mQ0 = ca * cb * cc - sa * sb * sc;
	mQ1 = sa * sb * cc + ca * cb * sc;
	mQ2 = sa * cb * cc + ca * sb * sc;
	mQ3 = ca * sb * cc - sa * cb * sc;
}

// atan2 with arguments that are nearly zero snapped to zero, so that rounding noise in a
// pure rotation does not turn into a spurious half turn.
static float SnappedAtan2(float y, float x) {
	if (y > -0.00001f && y < 0.00001f) y = 0.0f;
	if (x > -0.00001f && x < 0.00001f) x = 0.0f;
	return std::atan2(y, x);
}

void USQuaternion::ToEulerDegrees(float& a, float& b, float& c) const {
	float ra = SnappedAtan2(2.0f * (mQ0 * mQ2 - mQ3 * mQ1), 1.0f - 2.0f * (mQ3 * mQ3 + mQ2 * mQ2));
	float sinB = 2.0f * (mQ0 * mQ3 + mQ1 * mQ2);
	// Rounding can push the sine slightly past 1, where asin would return NaN.
	if (sinB > 1.0f) sinB = 1.0f;
	if (sinB < -1.0f) sinB = -1.0f;
	float rb = std::asin(sinB);
	float rc = SnappedAtan2(2.0f * (mQ0 * mQ1 - mQ3 * mQ2), 1.0f - 2.0f * (mQ3 * mQ3 + mQ1 * mQ1));
	a = (float)(ra * USTrig::R2D);
	b = (float)(rb * USTrig::R2D);
	c = (float)(rc * USTrig::R2D);
}

USQuaternion USQuaternion::Slerp(const USQuaternion& from, const USQuaternion& to, float t) {
	float dot = from.Dot(to);
	// The same guard for acos.
	if (dot > 1.0f) dot = 1.0f;
	float angle = std::acos(dot);
	// Returning here avoids dividing by a sine close to zero.
	if (angle > -0.001f && angle < 0.001f) return from;
	float s = std::sin(angle);
	// At t = 0 the weights are 1 and 0; halfway through a 90-degree angle both are about 0.707.
	float wf = std::sin((1.0f - t) * angle) / s;
	float wt = std::sin(t * angle) / s;
	USQuaternion r;
	r.SetComponents(from.mQ0 * wf + to.mQ0 * wt, from.mQ1 * wf + to.mQ1 * wt,
	                from.mQ2 * wf + to.mQ2 * wt, from.mQ3 * wf + to.mQ3 * wt);
	return r;
}
