// KOVACpDebugDraw.cpp: the debug view's vertex tables, shape colours and the walk over a
// space's shapes, bounding boxes, constraints, bodies and contacts.
#include <particles-physics/chipmunk/KOVACpDebugDraw.h>
#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_structs.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;

// Both tables are unit sized and centred on the origin, so one copy serves shapes of any size; the
// matrix made in DrawShape supplies radius, rotation and place.
struct Tables {
	float mCircle[KOVACpDebugDraw::CIRCLE_VERTS * 3];
	float mPill[KOVACpDebugDraw::PILL_VERTS * 3];

	Tables() {
		// 25 points every 15 degrees clockwise from (0, 1) back to it, then the centre
		// (the radius line shows the rotation).
		for (int k = 0; k < 25; ++k) {
			double a = k * 15.0 * PI / 180.0;
			mCircle[3 * k] = (float)std::sin(a);
			mCircle[3 * k + 1] = (float)std::cos(a);
			mCircle[3 * k + 2] = 0.0f;
		}
		// The 26th vertex comes last for the outline: the line loop runs from (0, 1) to the centre
		// and back to the first vertex, which draws the radius line.
		mCircle[75] = mCircle[76] = mCircle[77] = 0.0f;
		// The right half from (0, 1) down to (0, -1) at z = 1 (moved to the far end), then
		// the left half back up at z = 0.
		for (int k = 0; k < 26; ++k) {
			// Step 12, the point (0, -1), is used twice: k = 12 puts it at z = 1 and k = 13 at z =
			// 0. The edge between these two becomes one straight side of the pill, and closing the
			// loop from k = 25 to k = 0 gives the other.
			int step = k < 13 ? k : k - 1;
			double a = step * 15.0 * PI / 180.0;
			mPill[3 * k] = (float)std::sin(a);
			mPill[3 * k + 1] = (float)std::cos(a);
			mPill[3 * k + 2] = k < 13 ? 1.0f : 0.0f;
		}
	}
};

const Tables& GetTables() {
	// Built on the first call and kept until the program ends, so the pointers handed out by
	// UnitCircle and UnitPill stay valid.
	static const Tables tables;
	return tables;
}

// x runs from 0 to 1 along the spring, while y is a sideways offset that DrawConstraint leaves
// unscaled.
const float kSpring[KOVACpDebugDraw::SPRING_VERTS * 3] = {
	0.00f, 0.0f, 0.0f,  0.20f, 0.0f, 0.0f,  0.25f, 3.0f, 0.0f,  0.30f, -6.0f, 0.0f,  0.35f, 6.0f, 0.0f,
	0.40f, -6.0f, 0.0f, 0.45f, 6.0f, 0.0f,  0.50f, -6.0f, 0.0f, 0.55f, 6.0f, 0.0f,   0.60f, -6.0f, 0.0f,
	0.65f, 6.0f, 0.0f,  0.70f, -3.0f, 0.0f, 0.75f, 6.0f, 0.0f,  0.80f, 0.0f, 0.0f,   1.00f, 0.0f, 0.0f,
};

/// The matrix with the given axes and translation (z axis (0, 0, 1) unless given).
USMetaAffine3D<float> Axes(double xx, double xy, double yx, double yy, double tx, double ty, double zx = 0.0, double zy = 0.0,
                           double zz = 1.0) {
	USMetaAffine3D<float> m;
	m.m[0] = (float)xx; m.m[1] = (float)xy; m.m[2] = 0.0f;
	m.m[3] = (float)yx; m.m[4] = (float)yy; m.m[5] = 0.0f;
	m.m[6] = (float)zx; m.m[7] = (float)zy; m.m[8] = (float)zz;
	m.m[9] = (float)tx; m.m[10] = (float)ty; m.m[11] = 0.0f;
	return m;
}

// Carries what the callbacks need through the library's single data pointer. It lives on Draw's
// stack, so a callback must not keep the pointer.
struct Walk {
	cpSpace* mSpace;
	KOVACpDebugCanvas* mCanvas;
};

// Fills first so that the black outline stays visible on top. Sensors get the outline alone, which
// tells them apart from solid shapes.
void DrawPolygon(KOVACpDebugCanvas& canvas, const float* xyz, uint32_t count, uint32_t color, bool sensor) {
	if (!sensor) canvas.DrawVertices(xyz, count, color, KOVACpDebugCanvas::TRIANGLE_FAN);
	canvas.DrawVertices(xyz, count, KOVACpDebugDraw::BLACK, KOVACpDebugCanvas::LINE_LOOP);
}

// Draws one shape in world space. Cases that set a transform put the identity back before leaving,
// because the zero-radius line here and the later passes in Draw pass world coordinates without
// setting one.
void DrawShape(cpShape* shape, void* data) {
	Walk& walk = *static_cast<Walk*>(data);
	KOVACpDebugCanvas& canvas = *walk.mCanvas;
	cpBody* body = cpShapeGetBody(shape);
	if (!body) return;
	uint32_t color = KOVACpDebugDraw::ShapeColor(shape, walk.mSpace);
	bool sensor = cpShapeGetSensor(shape) != 0;

	switch (shape->klass->type) {
		case CP_POLY_SHAPE: {
			int count = cpPolyShapeGetCount(shape);
			std::vector<float> xyz((size_t)count * 3);
			for (int i = 0; i < count; ++i) {
				// The vertices are turned into world coordinates here, which is why the identity
				// transform is set below.
				cpVect v = cpBodyLocalToWorld(body, cpPolyShapeGetVert(shape, i));
				xyz[3 * i] = (float)v.x;
				xyz[3 * i + 1] = (float)v.y;
				xyz[3 * i + 2] = 0.0f;
			}
			canvas.SetWorldTransform(nullptr);
			DrawPolygon(canvas, xyz.data(), (uint32_t)count, color, sensor);
			break;
		}
		case CP_SEGMENT_SHAPE: {
			cpVect a = cpBodyLocalToWorld(body, cpSegmentShapeGetA(shape));
			cpVect b = cpBodyLocalToWorld(body, cpSegmentShapeGetB(shape));
			double r = cpSegmentShapeGetRadius(shape);
			// Without a radius the pill would collapse to no width, so a plain line stands in.
			// This leaves the pen black; Draw sets its colour again before the constraints.
			if (r <= 0.0) {
				canvas.SetPenColor(KOVACpDebugDraw::BLACK);
				canvas.DrawLine((float)a.x, (float)a.y, (float)b.x, (float)b.y);
				break;
			}
			cpVect d = cpvsub(b, a);
			double length = cpvlength(d);
			// A segment of no length is a circle of its radius; the pill would be NaNs.
			USMetaAffine3D<float> m = length > 0.0
				? Axes(d.x * r / length, d.y * r / length, -d.y * r / length, d.x * r / length, a.x, a.y, d.x, d.y, 0.0)
				: Axes(r, 0.0, 0.0, r, a.x, a.y);
			canvas.SetWorldTransform(&m);
			DrawPolygon(canvas, KOVACpDebugDraw::UnitPill(), KOVACpDebugDraw::PILL_VERTS, color, sensor);
			canvas.SetWorldTransform(nullptr);
			break;
		}
		case CP_CIRCLE_SHAPE: {
			cpVect c = cpBodyLocalToWorld(body, cpCircleShapeGetOffset(shape));
			double r = cpCircleShapeGetRadius(shape);
			double angle = cpBodyGetAngle(body);
			double cs = std::cos(angle), sn = std::sin(angle);
			// The x and y axes are the body's rotated axes scaled by the radius, so the table's
			// radius line points along the body's own y axis.
			USMetaAffine3D<float> m = Axes(r * cs, r * sn, -r * sn, r * cs, c.x, c.y);
			canvas.SetWorldTransform(&m);
			DrawPolygon(canvas, KOVACpDebugDraw::UnitCircle(), KOVACpDebugDraw::CIRCLE_VERTS, color, sensor);
			canvas.SetWorldTransform(nullptr);
			break;
		}
		default:
			break;
	}
}

void DrawBB(cpShape* shape, void* data) {
	KOVACpDebugCanvas& canvas = *static_cast<Walk*>(data)->mCanvas;
	cpBB bb = cpShapeGetBB(shape);
	const float xyz[] = {
		(float)bb.l, (float)bb.b, 0.0f, (float)bb.l, (float)bb.t, 0.0f,
		(float)bb.r, (float)bb.t, 0.0f, (float)bb.r, (float)bb.b, 0.0f,
	};
	canvas.DrawVertices(xyz, 4, KOVACpDebugDraw::PackColor(0.3f, 0.5f, 0.3f, 1.0f), KOVACpDebugCanvas::LINE_LOOP);
}

// Relies on Draw for the pen colour and an identity transform. Anchors are stored in body
// coordinates, so each must be converted with the body it belongs to.
void DrawConstraint(cpConstraint* constraint, void* data) {
	KOVACpDebugCanvas& canvas = *static_cast<Walk*>(data)->mCanvas;
	cpBody* a = cpConstraintGetBodyA(constraint);
	cpBody* b = cpConstraintGetBodyB(constraint);
	auto points = [&](float size, cpVect pa, cpVect pb) {
		canvas.SetPointSize(size);
		canvas.DrawPoint((float)pa.x, (float)pa.y);
		canvas.DrawPoint((float)pb.x, (float)pb.y);
	};

	if (cpConstraintIsPinJoint(constraint)) {
		cpVect pa = cpBodyLocalToWorld(a, cpPinJointGetAnchorA(constraint));
		cpVect pb = cpBodyLocalToWorld(b, cpPinJointGetAnchorB(constraint));
		points(5.0f, pa, pb);
		canvas.DrawLine((float)pa.x, (float)pa.y, (float)pb.x, (float)pb.y);
	} else if (cpConstraintIsSlideJoint(constraint)) {
		points(5.0f, cpBodyLocalToWorld(a, cpSlideJointGetAnchorA(constraint)), cpBodyLocalToWorld(b, cpSlideJointGetAnchorB(constraint)));
	} else if (cpConstraintIsPivotJoint(constraint)) {
		points(10.0f, cpBodyLocalToWorld(a, cpPivotJointGetAnchorA(constraint)), cpBodyLocalToWorld(b, cpPivotJointGetAnchorB(constraint)));
	} else if (cpConstraintIsGrooveJoint(constraint)) {
		// Both groove ends belong to body A; only the sliding anchor belongs to body B.
		cpVect ga = cpBodyLocalToWorld(a, cpGrooveJointGetGrooveA(constraint));
		cpVect gb = cpBodyLocalToWorld(a, cpGrooveJointGetGrooveB(constraint));
		cpVect pb = cpBodyLocalToWorld(b, cpGrooveJointGetAnchorB(constraint));
		canvas.SetPointSize(5.0f);
		canvas.DrawPoint((float)pb.x, (float)pb.y);
		canvas.DrawLine((float)ga.x, (float)ga.y, (float)gb.x, (float)gb.y);
	} else if (cpConstraintIsDampedSpring(constraint)) {
		cpVect pa = cpBodyLocalToWorld(a, cpDampedSpringGetAnchorA(constraint));
		cpVect pb = cpBodyLocalToWorld(b, cpDampedSpringGetAnchorB(constraint));
		points(5.0f, pa, pb);
		cpVect d = cpvsub(pb, pa);
		double length = cpvlength(d);
		// With both anchors in one place there is no direction to divide out, so only the points
		// are drawn.
		if (length > 0.0) {
			// The x axis has the spring's full length but the y axis has length 1, so stretching
			// spreads the coils without changing their width. At length 50 the vertex (0.25, 3)
			// lies 12.5 along the spring and still 3 to the side.
			USMetaAffine3D<float> m = Axes(d.x, d.y, -d.y / length, d.x / length, pa.x, pa.y);
			canvas.SetWorldTransform(&m);
			canvas.DrawVertices(KOVACpDebugDraw::SpringZigzag(), KOVACpDebugDraw::SPRING_VERTS, KOVACpDebugDraw::BLACK,
			                    KOVACpDebugCanvas::LINE_STRIP);
			canvas.SetWorldTransform(nullptr);
		}
	}
	// Motors, gears, ratchets, rotary limits and rotary springs have nothing to show.
}

void DrawBodyPoint(cpBody* body, void* data) {
	cpVect p = cpBodyGetPosition(body);
	static_cast<Walk*>(data)->mCanvas->DrawPoint((float)p.x, (float)p.y);
}

} // namespace

const float* KOVACpDebugDraw::UnitCircle() { return GetTables().mCircle; }
const float* KOVACpDebugDraw::UnitPill() { return GetTables().mPill; }
const float* KOVACpDebugDraw::SpringZigzag() { return kSpring; }

uint32_t KOVACpDebugDraw::PackColor(float r, float g, float b, float a) {
	// Clamping keeps a channel from spilling into its neighbour's byte. Fractions are cut off, not
	// rounded: 0.5 gives 127.
	auto byte = [](float c) -> uint32_t { return c <= 0.0f ? 0u : c >= 1.0f ? 255u : (uint32_t)(c * 255.0f); };
	return byte(r) | (byte(g) << 8) | (byte(b) << 16) | (byte(a) << 24);
}

// Scatters nearby addresses so that shapes allocated side by side get unlike colours. Each line
// uses the previous result on both sides, so the order matters, and unsigned overflow simply
// wraps.
uint32_t KOVACpDebugDraw::HashAddress(uint32_t a) {
	a = (a + 0x7ed55d16u) + (a << 12);
	a = (a ^ 0xc761c23cu) ^ (a >> 19);
	a = (a + 0x165667b1u) + (a << 5);
	a = (a + 0xd3a2646cu) ^ (a << 9);
	a = (a + 0xfd7046c5u) + (a << 3);
	a = (a ^ 0xb55a4f09u) ^ (a >> 16);
	return a;
}

uint32_t KOVACpDebugDraw::ShapeColor(cpShape* shape, cpSpace* space) {
	cpBody* body = cpShapeGetBody(shape);
	if (body && cpBodyIsSleeping(body)) return PackColor(0.25f, 0.25f, 0.25f, 1.0f);
	// Idle for long enough but not yet asleep. With an infinite threshold, the library's default,
	// this cannot be true.
	if (body && body->sleeping.idleTime > cpSpaceGetSleepTimeThreshold(space)) return PackColor(0.9f, 0.9f, 0.9f, 1.0f);

	// The address keeps a shape's colour steady from frame to frame while it exists, though it may
	// differ between runs.
	uint32_t hash = HashAddress((uint32_t)(uintptr_t)shape);
	uint32_t r = hash & 0xff, g = (hash >> 8) & 0xff, b = (hash >> 16) & 0xff;
	uint32_t m = std::max(r, std::max(g, b));
	// Avoids dividing by zero below, and gives the same 63 that a zero channel gets there.
	if (m == 0) return 63u | (63u << 8) | (63u << 16) | 0xff000000u;
	// Scales the strongest channel to 190 and a zero one to 63, so colours are neither too dark
	// nor too bright. For example, 200, 100, 0 becomes 190, 126, 63.
	r = r * 127 / m + 63;
	g = g * 127 / m + 63;
	b = b * 127 / m + 63;
	return r | (g << 8) | (b << 16) | 0xff000000u;
}

// Draws in layers, later ones over earlier: shapes, boxes, constraints, body points, contacts. Pen
// state carries over between passes, so each sets what it depends on. Constraints have no switch;
// a point size of 0 turns off its pass.
void KOVACpDebugDraw::Draw(cpSpace* space, const Options& options, KOVACpDebugCanvas& canvas) {
	Walk walk{space, &canvas};
	canvas.BeginVectorDrawing();
	canvas.SetWorldTransform(nullptr);
	canvas.SetPenWidth(options.mLineThickness);

	if (options.mDrawShapes) {
		// The cast hides the callback's signature from the compiler, so DrawShape and DrawBB must
		// keep taking the shape pointer and then the data pointer.
		cpSpatialIndexEach(space->dynamicShapes, (cpSpatialIndexIteratorFunc)DrawShape, &walk);
		// Chipmunk moves the shapes of sleeping bodies into this index, so they are drawn here
		// along with the static ones.
		cpSpatialIndexEach(space->staticShapes, (cpSpatialIndexIteratorFunc)DrawShape, &walk);
	}

	canvas.SetPenWidth(1.0f);
	if (options.mDrawBoundingBoxes) {
		cpSpatialIndexEach(space->dynamicShapes, (cpSpatialIndexIteratorFunc)DrawBB, &walk);
		cpSpatialIndexEach(space->staticShapes, (cpSpatialIndexIteratorFunc)DrawBB, &walk);
	}

	canvas.SetPenColor(PackColor(0.5f, 1.0f, 0.5f, 1.0f));
	cpArray* constraints = space->constraints;
	for (int i = 0; i < constraints->num; ++i) DrawConstraint((cpConstraint*)constraints->arr[i], &walk);

	if (options.mBodyPointSize != 0.0f) {
		canvas.SetPointSize(options.mBodyPointSize);
		canvas.SetPenColor(BLACK);
		cpSpaceEachBody(space, DrawBodyPoint, &walk);
	}

	if (options.mCollisionPointSize != 0.0f) {
		canvas.SetPointSize(options.mCollisionPointSize);
		canvas.SetPenColor(PackColor(1.0f, 0.0f, 0.0f, 1.0f));
		cpArray* arbiters = space->arbiters;
		for (int i = 0; i < arbiters->num; ++i) {
			cpArbiter* arbiter = (cpArbiter*)arbiters->arr[i];
			for (int c = 0, count = cpArbiterGetCount(arbiter); c < count; ++c) {
				// The two points lie on the surfaces of the two shapes, so their midpoint marks
				// the contact once, in the middle of any overlap.
				cpVect a = cpArbiterGetPointA(arbiter, c);
				cpVect b = cpArbiterGetPointB(arbiter, c);
				canvas.DrawPoint((float)((a.x + b.x) * 0.5), (float)((a.y + b.y) * 0.5));
			}
		}
	}
}
