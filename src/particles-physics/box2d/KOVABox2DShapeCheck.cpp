// KOVABox2DShapeCheck.cpp: the polygon hull and mass tests. The polygon test repeats the
// library's own welding and hull steps in the same float arithmetic, then asks for a margin
// above the library's limits so that rounding can never put the two on different sides.
#include <particles-physics/box2d/KOVABox2DShapeCheck.h>
#include <cfloat>
#include <cmath>

namespace {

// Centroidal inertia must exceed this many float epsilons of the inertia about the body
// origin: the library's recomputation loses a few epsilons of the latter.
constexpr double INERTIA_MARGIN = 64.0 * FLT_EPSILON;

} // namespace

bool KOVABox2DShapeCheck::Finite(std::initializer_list<float> values) {
	for (float v : values) {
		if (!std::isfinite(v)) return false;
	}
	return true;
}

bool KOVABox2DShapeCheck::IsValidPolygon(const b2Vec2* points, int count, int& hullCount) {
	hullCount = 0;
	if (count < 3 || count > b2_maxPolygonVertices) {
		hullCount = count;
		return false;
	}
	for (int i = 0; i < count; ++i) {
		if (!Finite(points[i])) return false;
	}

	// Weld points closer than half the linear slop.
	b2Vec2 ps[b2_maxPolygonVertices];
	int n = 0;
	const float weld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
	for (int i = 0; i < count; ++i) {
		bool unique = true;
		for (int j = 0; j < n; ++j) {
			if (b2DistanceSquared(points[i], ps[j]) < weld) {
				unique = false;
				break;
			}
		}
		if (unique) ps[n++] = points[i];
	}
	hullCount = n;
	if (n < 3) return false;

	// Gift wrapping from the right-most (then lowest) point.
	int i0 = 0;
	float x0 = ps[0].x;
	for (int i = 1; i < n; ++i) {
		float x = ps[i].x;
		if (x > x0 || (x == x0 && ps[i].y < ps[i0].y)) {
			i0 = i;
			x0 = x;
		}
	}
	int hull[b2_maxPolygonVertices];
	int m = 0;
	int ih = i0;
	for (;;) {
		// The library asserts here; a wrap that does not close within the point count
		// cannot be a hull of these points.
		if (m >= n || m >= b2_maxPolygonVertices) {
			hullCount = m;
			return false;
		}
		hull[m] = ih;
		int ie = 0;
		for (int j = 1; j < n; ++j) {
			if (ie == ih) {
				ie = j;
				continue;
			}
			b2Vec2 r = ps[ie] - ps[hull[m]];
			b2Vec2 v = ps[j] - ps[hull[m]];
			float c = b2Cross(r, v);
			if (c < 0.0f) ie = j;
			if (c == 0.0f && v.LengthSquared() > r.LengthSquared()) ie = j;
		}
		++m;
		ih = ie;
		if (ie == i0) break;
	}
	hullCount = m;
	if (m < 3) return false;

	b2Vec2 hv[b2_maxPolygonVertices];
	for (int i = 0; i < m; ++i) hv[i] = ps[hull[i]];

	// Edges of non-zero length.
	for (int i = 0; i < m; ++i) {
		b2Vec2 edge = hv[i + 1 < m ? i + 1 : 0] - hv[i];
		if (!(edge.LengthSquared() > 4.0f * b2_epsilon * b2_epsilon)) return false;
	}

	// Area from the first vertex as the library measures it (centroid and mass alike),
	// with a margin, and once more in double precision.
	float area = 0.0f;
	double areaD = 0.0;
	for (int i = 1; i + 1 < m; ++i) {
		b2Vec2 e1 = hv[i] - hv[0];
		b2Vec2 e2 = hv[i + 1] - hv[0];
		area += 0.5f * b2Cross(e1, e2);
		double ex1 = (double)hv[i].x - hv[0].x, ey1 = (double)hv[i].y - hv[0].y;
		double ex2 = (double)hv[i + 1].x - hv[0].x, ey2 = (double)hv[i + 1].y - hv[0].y;
		areaD += 0.5 * (ex1 * ey2 - ey1 * ex2);
	}
	return area > 4.0f * b2_epsilon && areaD > 4.0 * b2_epsilon;
}

bool KOVABox2DShapeCheck::IsValidChain(const b2Vec2* points, int count, bool loop) {
	if (count < (loop ? 3 : 2)) return false;
	for (int i = 0; i < count; ++i) {
		if (!Finite(points[i])) return false;
	}
	const float slop = 1.01f * b2_linearSlop * b2_linearSlop;
	for (int i = 1; i < count; ++i) {
		if (!(b2DistanceSquared(points[i - 1], points[i]) > slop)) return false;
	}
	return !loop || b2DistanceSquared(points[count - 1], points[0]) > slop;
}

bool KOVABox2DShapeCheck::IsValidEdge(const b2Vec2& a, const b2Vec2& b) {
	return Finite(a) && Finite(b) && b2DistanceSquared(a, b) > 1.01f * b2_linearSlop * b2_linearSlop;
}

bool KOVABox2DShapeCheck::IsMassSafe(const b2Shape& shape) {
	double inertia = 0.0;  // per unit mass, about the shape's centroid
	double cx = 0.0, cy = 0.0;
	switch (shape.GetType()) {
		case b2Shape::e_circle: {
			const b2CircleShape& circle = static_cast<const b2CircleShape&>(shape);
			inertia = 0.5 * (double)circle.m_radius * circle.m_radius;
			cx = circle.m_p.x;
			cy = circle.m_p.y;
			break;
		}
		case b2Shape::e_polygon: {
			// Triangles from the first vertex: area, centroid and second moments.
			const b2PolygonShape& poly = static_cast<const b2PolygonShape&>(shape);
			const b2Vec2& s = poly.m_vertices[0];
			double area = 0.0, sx = 0.0, sy = 0.0, second = 0.0;
			for (int i = 1; i + 1 < poly.m_count; ++i) {
				double x1 = (double)poly.m_vertices[i].x - s.x, y1 = (double)poly.m_vertices[i].y - s.y;
				double x2 = (double)poly.m_vertices[i + 1].x - s.x, y2 = (double)poly.m_vertices[i + 1].y - s.y;
				double d = x1 * y2 - y1 * x2;
				area += 0.5 * d;
				sx += d * (x1 + x2) / 6.0;
				sy += d * (y1 + y2) / 6.0;
				second += d * (x1 * x1 + x1 * x2 + x2 * x2 + y1 * y1 + y1 * y2 + y2 * y2) / 12.0;
			}
			if (!(area > 0.0)) return false;
			double lx = sx / area, ly = sy / area;  // centroid relative to s
			inertia = second / area - (lx * lx + ly * ly);
			cx = s.x + lx;
			cy = s.y + ly;
			break;
		}
		default:
			return true;  // edges and chains have no mass
	}
	double offset = cx * cx + cy * cy;
	return inertia > INERTIA_MARGIN * (inertia + offset);
}

bool KOVABox2DShapeCheck::IsValidMassData(const b2MassData& data, bool fixedRotation) {
	if (!Finite({data.mass, data.I, data.center.x, data.center.y})) return false;
	if (!(data.I > 0.0f) || fixedRotation) return true;  // the library keeps no inertia then
	float mass = data.mass > 0.0f ? data.mass : 1.0f;
	float centred = data.I - mass * b2Dot(data.center, data.center);
	return centred > 4.0f * FLT_EPSILON * data.I;
}
