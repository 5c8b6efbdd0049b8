// USMetaRect.h: an axis-aligned rectangle stored x-min, x-max, y-min, y-max (Lua reads and
// pushes the same four numbers as x-min, y-min, x-max, y-max; only the storage differs).
#pragma once
#include <core/math/USMetaVec2D.h>

template <typename TYPE>
class USMetaRect {
public:
	TYPE mXMin;
	TYPE mXMax;
	TYPE mYMin;
	TYPE mYMax;

	USMetaRect() = default;  // leaves the coordinates unset

	/// Arguments in the reading order (x-min, y-min, x-max, y-max); stored in field order.
	void Init(TYPE xMin, TYPE yMin, TYPE xMax, TYPE yMax) {
		mXMin = xMin; mXMax = xMax; mYMin = yMin; mYMax = yMax;
	}
	/// A rectangle of no extent at the point.
	void Init(const USMetaVec2D<TYPE>& p) {
		mXMin = mXMax = p.mX;
		mYMin = mYMax = p.mY;
	}

	/// Absolute width and height: reversed rectangles measure the same.
	TYPE Width() const { return mXMax >= mXMin ? mXMax - mXMin : mXMin - mXMax; }
	TYPE Height() const { return mYMax >= mYMin ? mYMax - mYMin : mYMin - mYMax; }

	/// Becomes the union with other.
	void Grow(const USMetaRect& other) {
		if (other.mXMin < mXMin) mXMin = other.mXMin;
		if (other.mXMax > mXMax) mXMax = other.mXMax;
		if (other.mYMin < mYMin) mYMin = other.mYMin;
		if (other.mYMax > mYMax) mYMax = other.mYMax;
	}

	/// Extends to hold the point.
	void Grow(const USMetaVec2D<TYPE>& p) {
		if (p.mX < mXMin) mXMin = p.mX;
		else if (p.mX > mXMax) mXMax = p.mX;
		if (p.mY < mYMin) mYMin = p.mY;
		else if (p.mY > mYMax) mYMax = p.mY;
	}

	/// This is the clip: clamps each of other's coordinates into this rectangle's range.
	void Clip(USMetaRect& other) const {
		other.mXMin = ClampTo(other.mXMin, mXMin, mXMax);
		other.mXMax = ClampTo(other.mXMax, mXMin, mXMax);
		other.mYMin = ClampTo(other.mYMin, mYMin, mYMax);
		other.mYMax = ClampTo(other.mYMax, mYMin, mYMax);
	}

	/// This is the bounds: moves other inside them axis by axis without changing its size;
	/// an axis on which other is at least as large is centred on the bounds instead.
	void Constrain(USMetaRect& other) const {
		ConstrainAxis(mXMin, mXMax, other.mXMin, other.mXMax);
		ConstrainAxis(mYMin, mYMax, other.mYMin, other.mYMax);
	}

	/// As Constrain, but a rectangle larger than the bounds shrinks to fit them, keeping
	/// its aspect; zero-width or zero-height bounds make other all zeros.
	void ConstrainWithAspect(USMetaRect& other) const {
		TYPE boundsW = Width();
		TYPE boundsH = Height();
		if (boundsW == 0 || boundsH == 0) {
			other.Init(0, 0, 0, 0);
			return;
		}
		TYPE otherW = other.Width();
		TYPE otherH = other.Height();
		if (boundsW >= otherW && boundsH >= otherH) {
			Constrain(other);
			return;
		}
		TYPE aspect = otherH == 0 ? 0 : otherW / otherH;
		if (aspect >= boundsW / boundsH) {
			// aspect > 0 here, and boundsW / aspect <= boundsH, so the result fits.
			TYPE h = boundsW / aspect;
			TYPE cy = (other.mYMin + other.mYMax) / 2;
			other.mXMin = mXMin;
			other.mXMax = mXMax;
			other.mYMin = cy - h / 2;
			other.mYMax = other.mYMin + h;
			ConstrainAxis(mYMin, mYMax, other.mYMin, other.mYMax);
		} else {
			TYPE w = boundsH * aspect;
			TYPE cx = (other.mXMin + other.mXMax) / 2;
			other.mYMin = mYMin;
			other.mYMax = mYMax;
			other.mXMin = cx - w / 2;
			other.mXMax = other.mXMin + w;
			ConstrainAxis(mXMin, mXMax, other.mXMin, other.mXMax);
		}
	}

	/// Replaces other by the smallest rectangle of other's aspect that covers this one,
	/// centred on this one's centre.
	void FitOutside(USMetaRect& other) const {
		TYPE otherH = other.Height();
		TYPE aspect = otherH == 0 ? 0 : other.Width() / otherH;
		TYPE w = Width();
		TYPE h = Height();
		TYPE fitW = 0;
		TYPE fitH = 0;
		if (w != 0 && h != 0) {
			if (aspect >= w / h) {
				fitW = aspect * h;
				fitH = h;
			} else {
				fitW = w;
				fitH = w / aspect;
			}
		} else if (w != 0) {
			fitW = w;
			fitH = w / aspect;
		} else if (h != 0) {
			fitW = aspect * h;
			fitH = h;
		} else {
			other.Init(0, 0, 0, 0);
			return;
		}
		TYPE cx = (mXMin + mXMax) / 2;
		TYPE cy = (mYMin + mYMax) / 2;
		other.mXMin = cx - fitW / 2;
		other.mXMax = cx + fitW / 2;
		other.mYMin = cy - fitH / 2;
		other.mYMax = cy + fitH / 2;
	}

	/// The two points where the infinite line through p along dir crosses the border.
	/// False for a zero direction or a line that misses.
	bool GetIntersection(const USMetaVec2D<TYPE>& p, const USMetaVec2D<TYPE>& dir,
	                     USMetaVec2D<TYPE>& first, USMetaVec2D<TYPE>& second) const {
		if (dir.mX == 0 && dir.mY == 0) return false;
		if (dir.mY == 0) {
			if (p.mY < mYMin || p.mY > mYMax) return false;
			first.Init(mXMin, p.mY);
			second.Init(mXMax, p.mY);
			return true;
		}
		if (dir.mX == 0) {
			if (p.mX < mXMin || p.mX > mXMax) return false;
			first.Init(p.mX, mYMin);
			second.Init(p.mX, mYMax);
			return true;
		}
		USMetaVec2D<TYPE> hits[2];
		int found = 0;
		auto tryX = [&](TYPE x) {
			if (found == 2) return;
			TYPE y = p.mY + (x - p.mX) * dir.mY / dir.mX;
			if (y >= mYMin && y <= mYMax) hits[found++].Init(x, y);
		};
		auto tryY = [&](TYPE y) {
			if (found == 2) return;
			TYPE x = p.mX + (y - p.mY) * dir.mX / dir.mY;
			if (x >= mXMin && x <= mXMax) hits[found++].Init(x, y);
		};
		tryX(mXMin);
		tryX(mXMax);
		tryY(mYMin);
		tryY(mYMax);
		if (found < 2) return false;
		first = hits[0];
		second = hits[1];
		return true;
	}

private:
	static TYPE ClampTo(TYPE v, TYPE lo, TYPE hi) {
		if (v < lo) v = lo;
		if (v > hi) v = hi;
		return v;
	}

	static void ConstrainAxis(TYPE lo, TYPE hi, TYPE& min, TYPE& max) {
		TYPE size = max >= min ? max - min : min - max;
		TYPE boundsSize = hi >= lo ? hi - lo : lo - hi;
		if (size >= boundsSize) {
			min = (lo + hi) / 2 - size / 2;
			max = min + size;
		} else if (min < lo) {
			max += lo - min;
			min = lo;
		} else if (max > hi) {
			min -= max - hi;
			max = hi;
		}
	}
};
