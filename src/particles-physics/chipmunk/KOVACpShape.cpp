// KOVACpShape.cpp: polygon checks, the area and moment formulas scripts see, the shape's
// material and filter (layers and group become the library's shape filter), its life in a
// space, and its Lua methods and class functions.
#include <particles-physics/chipmunk/KOVACpShape.h>
#include <particles-physics/chipmunk/KOVACpBody.h>
#include <particles-physics/chipmunk/KOVACpSpace.h>
#include <core/lua/KOVABinding.h>
#include <core/log/KOVAMessageCatalog.h>
#include <chipmunk/chipmunk.h>
#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

bool Finite(float a) { return std::isfinite(a); }

} // namespace

KOVACpShape::KOVACpShape() {
	RTTI_BEGIN(KOVACpShape)
		RTTI_EXTEND(KOVACpPrim)
	RTTI_END
	mLinkInBody.mData = this;
}

KOVACpShape::~KOVACpShape() {
	// A space and the body each hold the shape, so it is in no space and no body's list.
	if (mShape) {
		cpShapeFree(mShape);
		mShape = nullptr;
	}
	if (mLinkInBody.mList) mLinkInBody.mList->Remove(mLinkInBody);
}

KOVACpBody* KOVACpShape::GetBodyBinding() const {
	cpBody* body = mShape ? cpShapeGetBody(mShape) : nullptr;
	return body ? static_cast<KOVACpBody*>(cpBodyGetUserData(body)) : nullptr;
}

void KOVACpShape::DetachFromBody() {
	if (mShape && cpShapeGetBody(mShape)) cpShapeSetBody(mShape, nullptr);
}

//----------------------------------------------------------------//
// Geometry

bool KOVACpShape::IsClockwiseConvex(const std::vector<float>& xy) {
	size_t count = xy.size() / 2;
	if (count == 0) return false;
	for (size_t i = 0; i < count; ++i) {
		size_t j = (i + 1) % count, k = (i + 2) % count;
		double e1x = (double)xy[2 * j] - xy[2 * i], e1y = (double)xy[2 * j + 1] - xy[2 * i + 1];
		double e2x = (double)xy[2 * k] - xy[2 * j], e2y = (double)xy[2 * k + 1] - xy[2 * j + 1];
		if (Cross(e1x, e1y, e2x, e2y) > 0.0) return false;
	}
	return true;
}

const char* KOVACpShape::CheckPolygon(const std::vector<float>& xy) {
	size_t count = xy.size() / 2;
	for (float v : xy) {
		if (!Finite(v)) return "a vertex is not a finite number";
	}
	if (count < 3) return "fewer than 3 vertices";
	for (size_t i = 0; i < count; ++i) {
		size_t j = (i + 1) % count;
		if (xy[2 * i] == xy[2 * j] && xy[2 * i + 1] == xy[2 * j + 1]) return "two neighbouring vertices are the same point";
	}
	if (!(PolygonArea(xy) > 0.0)) return "the outline has no area";
	return nullptr;
}

double KOVACpShape::PolygonArea(const std::vector<float>& xy) {
	size_t count = xy.size() / 2;
	double sum = 0.0;
	for (size_t i = 0; i < count; ++i) {
		size_t j = (i + 1) % count;
		sum += Cross(xy[2 * i], xy[2 * i + 1], xy[2 * j], xy[2 * j + 1]);
	}
	return std::fabs(sum) / 2.0;
}

double KOVACpShape::PolygonMoment(double mass, const std::vector<float>& xy) {
	size_t count = xy.size() / 2;
	double sum1 = 0.0, sum2 = 0.0;
	for (size_t i = 0; i < count; ++i) {
		size_t j = (i + 1) % count;
		double x1 = xy[2 * i], y1 = xy[2 * i + 1], x2 = xy[2 * j], y2 = xy[2 * j + 1];
		double a = Cross(x2, y2, x1, y1);
		double b = (x1 * x1 + y1 * y1) + (x1 * x2 + y1 * y2) + (x2 * x2 + y2 * y2);
		sum1 += a * b;
		sum2 += a;
	}
	return (mass * sum1) / (6.0 * sum2);
}

double KOVACpShape::CircleArea(double r1, double r2) {
	// The formula scripts have always had: twice the area of the ring.
	return 2.0 * PI * std::fabs(r1 * r1 - r2 * r2);
}

double KOVACpShape::SegmentArea(double ax, double ay, double bx, double by, double radius) {
	return 2.0 * radius * (std::hypot(ax - bx, ay - by) + PI * radius);
}

double KOVACpShape::CircleMoment(double mass, double r1, double r2, double ox, double oy) {
	return mass * ((r1 * r1 + r2 * r2) / 2.0 + ox * ox + oy * oy);
}

double KOVACpShape::BoxMoment(double mass, double x1, double y1, double x2, double y2) {
	double w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
	return mass * (w * w + h * h) / 12.0;
}

double KOVACpShape::SegmentMoment(double mass, double ax, double ay, double bx, double by) {
	double dx = bx - ax, dy = by - ay;
	double cx = (ax + bx) / 2.0, cy = (ay + by) / 2.0;
	return mass * ((dx * dx + dy * dy) / 12.0 + cx * cx + cy * cy);
}

//----------------------------------------------------------------//
// Material and filtering

bool KOVACpShape::SetElasticity(float e) {
	if (!mShape) return false;
	if (!(e >= 0.0f) || !Finite(e)) {
		LogPrintf("KOVACpShape.setElasticity: %g refused (a finite number, 0 or more); elasticity unchanged\n", (double)e);
		return false;
	}
	cpShapeSetElasticity(mShape, e);
	return true;
}

bool KOVACpShape::SetFriction(float u) {
	if (!mShape) return false;
	if (!(u >= 0.0f) || !Finite(u)) {
		LogPrintf("KOVACpShape.setFriction: %g refused (a finite number, 0 or more); friction unchanged\n", (double)u);
		return false;
	}
	cpShapeSetFriction(mShape, u);
	return true;
}

bool KOVACpShape::SetSurfaceVel(float x, float y) {
	if (!mShape) return false;
	if (!Finite(x) || !Finite(y)) {
		LogPrintf("KOVACpShape.setSurfaceVel: (%g, %g) refused (finite numbers only); velocity unchanged\n", (double)x, (double)y);
		return false;
	}
	cpShapeSetSurfaceVelocity(mShape, cpv(x, y));
	return true;
}

uint32_t KOVACpShape::GetGroup() const {
	return mShape ? (uint32_t)cpShapeGetFilter(mShape).group : 0;
}

uint32_t KOVACpShape::GetLayers() const {
	return mShape ? (uint32_t)cpShapeGetFilter(mShape).categories : 0;
}

void KOVACpShape::SetGroup(uint32_t group) {
	if (!mShape) return;
	cpShapeFilter filter = cpShapeGetFilter(mShape);
	filter.group = group;
	cpShapeSetFilter(mShape, filter);
}

void KOVACpShape::SetLayers(uint32_t layers) {
	if (!mShape) return;
	// Two shapes collide when their layers share a bit: each is in and accepts its layers.
	cpShapeFilter filter = cpShapeGetFilter(mShape);
	filter.categories = layers;
	filter.mask = layers;
	cpShapeSetFilter(mShape, filter);
}

bool KOVACpShape::Inside(float x, float y) {
	if (!mShape) return false;
	cpSpace* space = cpShapeGetSpace(mShape);
	if (cpShapeGetBody(mShape) && !(space && cpSpaceIsLocked(space))) cpShapeCacheBB(mShape);
	cpPointQueryInfo info;
	return cpShapePointQuery(mShape, cpv(x, y), &info) < 0.0;
}

//----------------------------------------------------------------//
// KOVACpPrim

void KOVACpShape::AddToSpace(cpSpace* space) {
	// The library shape refers to its body for as long as it is in the space.
	KOVACpBody* body = GetBodyBinding();
	RetainHeldObject(body);
	mHeldBody = body;
	cpSpaceAddShape(space, mShape);
}

void KOVACpShape::RemoveFromSpace(cpSpace* space) {
	cpSpaceRemoveShape(space, mShape);
	KOVACpBody* body = mHeldBody;
	mHeldBody = nullptr;
	ReleaseHeldObject(body);
}

const char* KOVACpShape::CheckAddTo(KOVACpSpace& space) {
	cpBody* body = cpShapeGetBody(mShape);
	KOVACpBody* binding = GetBodyBinding();
	if (!body || !binding) return "the shape has no body (its body is gone)";
	bool bodyHere = cpBodyGetSpace(body) == space.GetSpace();
	if (cpBodyGetType(body) == CP_BODY_TYPE_DYNAMIC && !bodyHere) return "its dynamic body is not in this space (insert the body first)";
	if (binding->IsOwnedBySpace() && !bodyHere) return "its body is another space's static body";
	return nullptr;
}

bool KOVACpShape::IsAttachedTo(const cpBody* body) const {
	return mShape && cpShapeGetBody(mShape) == body;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVACpShape
/// Area: Physics (Chipmunk)
/// A collision shape on a KOVACpBody (circle, segment, box or polygon), with surface
/// properties, a collision type for handlers, and layers and a group that filter contacts.
/// Insert it into the body's space to use it. KOVACpShape.new() only logs the "no new" message.
/// Made by: body:addCircle(...), body:addSegment(...), body:addRect(...), body:addPolygon(...) (new() only logs the no-new message)

void KOVACpShape::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "new", &KOVAMessageCatalog::RejectNew);
	luaL_Reg regTable[] = {
		{"areaForCircle", _areaForCircle},
		{"areaForPolygon", _areaForPolygon},
		{"areaForRect", _areaForRect},
		{"areaForSegment", _areaForSegment},
		{"momentForCircle", _momentForCircle},
		{"momentForPolygon", _momentForPolygon},
		{"momentForRect", _momentForRect},
		{"momentForSegment", _momentForSegment},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

void KOVACpShape::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"getBody", _getBody},
		{"getElasticity", _getElasticity},
		{"getFriction", _getFriction},
		{"getGroup", _getGroup},
		{"getLayers", _getLayers},
		{"getSurfaceVel", _getSurfaceVel},
		{"getType", _getType},
		{"inside", _inside},
		{"isSensor", _isSensor},
		{"setElasticity", _setElasticity},
		{"setFriction", _setFriction},
		{"setGroup", _setGroup},
		{"setIsSensor", _setIsSensor},
		{"setLayers", _setLayers},
		{"setSurfaceVel", _setSurfaceVel},
		{"setType", _setType},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// The prologue of a shape method: returns nothing without a library shape.
#define KOVA_CP_SHAPE_SETUP(TYPES)      \
	KOVA_LUA_SETUP(KOVACpShape, TYPES)   \
	cpShape* shape = self->GetShape();   \
	if (!shape) return 0;

namespace {

int PushNumber(KOVALuaState& state, double value) {
	state.PushFloat((float)value);
	return 1;
}

} // namespace

/// Lua: KOVACpShape.areaForCircle(radius: number) -> area: number
/// Lua: KOVACpShape.areaForCircle(r1: number, r2: number) -> area: number
/// 2π·|r1² − r2²| (r1 = 0 with one argument): twice the area of the circle or ring, the formula
/// scripts have always had.
/// Param: radius: the circle's radius, in world units
/// Param: r1: the ring's inner radius, in world units
/// Param: r2: the ring's outer radius, in world units (the two radii may come in either order)
/// Return: area: the value 2π·|r1² − r2²| in square world units, twice the true area
int KOVACpShape::_areaForCircle(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("N")
	bool ring = lua_type(L, 2) == LUA_TNUMBER;
	double r1 = ring ? state.GetFloat(1, 0.0f) : 0.0;
	double r2 = ring ? state.GetFloat(2, 0.0f) : state.GetFloat(1, 0.0f);
	return PushNumber(state, CircleArea(r1, r2));
}

/// Lua: KOVACpShape.areaForPolygon(vertices: number[]) -> area: number?
/// The area of a convex, clockwise polygon {x1, y1, x2, y2, ...}; nothing for another polygon.
/// Param: vertices: the flat list {x1, y1, x2, y2, ...} in world units, clockwise; an entry that
///     is not a number counts as 0
/// Return: area: the polygon's area in square world units; nothing when it is not clockwise and
///     convex
int KOVACpShape::_areaForPolygon(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("T")
	std::vector<float> xy;
	KOVACpBody::ReadVertices(state, 1, xy);
	if (!IsClockwiseConvex(xy)) return 0;
	return PushNumber(state, PolygonArea(xy));
}

/// Lua: KOVACpShape.areaForRect(x1: number, y1: number, x2: number, y2: number) -> area: number
/// The area of the box between two corners.
/// Param: x1: the x of one corner, in world units
/// Param: y1: the y of one corner, in world units
/// Param: x2: the x of the opposite corner, in world units
/// Param: y2: the y of the opposite corner, in world units
/// Return: area: the box's area in square world units
int KOVACpShape::_areaForRect(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("NNNN")
	double w = std::fabs((double)state.GetFloat(3, 0.0f) - state.GetFloat(1, 0.0f));
	double h = std::fabs((double)state.GetFloat(4, 0.0f) - state.GetFloat(2, 0.0f));
	return PushNumber(state, w * h);
}

/// Lua: KOVACpShape.areaForSegment(ax: number, ay: number, bx: number, by: number, radius: number) -> area: number
/// 2·radius·(length + π·radius) for a segment thickened by a radius (its circular ends counted
/// twice, as the formula has always had it).
/// Param: ax: the x of the segment's first end, in world units
/// Param: ay: the y of the segment's first end, in world units
/// Param: bx: the x of the segment's second end, in world units
/// Param: by: the y of the segment's second end, in world units
/// Param: radius: the segment's thickness on each side, in world units
/// Return: area: the value 2·radius·(length + π·radius) in square world units (the round
///     ends counted twice)
int KOVACpShape::_areaForSegment(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("NNNNN")
	return PushNumber(state, SegmentArea(state.GetFloat(1, 0.0f), state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f),
	                                     state.GetFloat(4, 0.0f), state.GetFloat(5, 0.0f)));
}

/// Lua: KOVACpShape.momentForCircle(mass: number, r2: number, [ox: number, oy: number]) -> moment: number
/// Lua: KOVACpShape.momentForCircle(mass: number, r1: number, r2: number, ox: number, oy: number) -> moment: number
/// The moment of inertia of a circle (or a ring from r1 to r2) of that mass, centred at an
/// offset from the body's centre.
/// Param: mass: the circle's mass
/// Param: r2: the circle's radius (or the ring's outer radius), in world units
/// Param: ox: the x of the centre's offset from the body's centre, in world units; absent
///     means 0
/// Param: oy: the y of the centre's offset from the body's centre, in world units; absent
///     means 0
/// Param: r1: the ring's inner radius, in world units (0 for a full circle)
/// Return: moment: the moment of inertia about the body's centre, in mass × square world units
int KOVACpShape::_momentForCircle(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("NN")
	double mass = state.GetFloat(1, 0.0f);
	if (lua_gettop(L) >= 5) {
		return PushNumber(state, CircleMoment(mass, state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f),
		                                      state.GetFloat(5, 0.0f)));
	}
	return PushNumber(state, CircleMoment(mass, 0.0, state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f)));
}

/// Lua: KOVACpShape.momentForPolygon(mass: number, vertices: number[]) -> moment: number?
/// The moment of inertia of a convex, clockwise polygon of that mass; nothing for another polygon.
/// Param: mass: the polygon's mass
/// Param: vertices: the flat list {x1, y1, x2, y2, ...} in world units in body coordinates,
///     clockwise; an entry that is not a number counts as 0
/// Return: moment: the moment of inertia about the body's centre, in mass × square world
///     units; nothing when the polygon is not clockwise and convex
int KOVACpShape::_momentForPolygon(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("NT")
	std::vector<float> xy;
	KOVACpBody::ReadVertices(state, 2, xy);
	if (!IsClockwiseConvex(xy)) return 0;
	return PushNumber(state, PolygonMoment(state.GetFloat(1, 0.0f), xy));
}

/// Lua: KOVACpShape.momentForRect(mass: number, x1: number, y1: number, x2: number, y2: number) -> moment: number
/// The moment of inertia of a box between two corners, about the box's own centre (where the
/// box sits on the body is not counted).
/// Param: mass: the box's mass
/// Param: x1: the x of one corner, in world units
/// Param: y1: the y of one corner, in world units
/// Param: x2: the x of the opposite corner, in world units
/// Param: y2: the y of the opposite corner, in world units
/// Return: moment: the moment of inertia about the box's own centre, in mass × square world
///     units
int KOVACpShape::_momentForRect(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("NNNNN")
	return PushNumber(state, BoxMoment(state.GetFloat(1, 0.0f), state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f),
	                                   state.GetFloat(4, 0.0f), state.GetFloat(5, 0.0f)));
}

/// Lua: KOVACpShape.momentForSegment(mass: number, ax: number, ay: number, bx: number, by: number) -> moment: number
/// The moment of inertia of a thin segment of that mass.
/// Param: mass: the segment's mass
/// Param: ax: the x of the segment's first end, in world units in body coordinates
/// Param: ay: the y of the segment's first end, in world units in body coordinates
/// Param: bx: the x of the segment's second end, in world units in body coordinates
/// Param: by: the y of the segment's second end, in world units in body coordinates
/// Return: moment: the moment of inertia about the body's centre, in mass × square world units
int KOVACpShape::_momentForSegment(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("NNNNN")
	return PushNumber(state, SegmentMoment(state.GetFloat(1, 0.0f), state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f),
	                                       state.GetFloat(4, 0.0f), state.GetFloat(5, 0.0f)));
}

/// Lua: shape:getBody() -> body: KOVACpBody?
/// The body the shape is on.
/// Return: body: the body the shape is on; nothing once it has none
int KOVACpShape::_getBody(lua_State* L) {
	KOVA_CP_SHAPE_SETUP("U")
	KOVACpBody* body = self->GetBodyBinding();
	if (!body) return 0;
	state.PushObject(body);
	return 1;
}

/// Lua: shape:getElasticity() -> elasticity: number
/// The bounciness (0: none, 1: fully elastic).
/// Return: elasticity: the bounciness, 0 (none) to 1 (fully elastic) and above
int KOVACpShape::_getElasticity(lua_State* L) {
	KOVA_CP_SHAPE_SETUP("U")
	return PushNumber(state, cpShapeGetElasticity(shape));
}

/// Lua: shape:getFriction() -> friction: number
/// The friction coefficient.
/// Return: friction: the friction coefficient, 0 or more
int KOVACpShape::_getFriction(lua_State* L) {
	KOVA_CP_SHAPE_SETUP("U")
	return PushNumber(state, cpShapeGetFriction(shape));
}

/// Lua: shape:getGroup() -> group: integer
/// The shape's group (0: none).
/// Return: group: the shape's group number (0: none)
int KOVACpShape::_getGroup(lua_State* L) {
	KOVA_CP_SHAPE_SETUP("U")
	state.PushUInt(self->GetGroup());
	return 1;
}

/// Lua: shape:getLayers() -> layers: integer
/// The layer bits the shape is on; shapes collide only when they share a layer.
/// Return: layers: the layer bits the shape is on (all 32 at first)
int KOVACpShape::_getLayers(lua_State* L) {
	KOVA_CP_SHAPE_SETUP("U")
	state.PushUInt(self->GetLayers());
	return 1;
}

/// Lua: shape:getSurfaceVel() -> x: number, y: number
/// The surface velocity (for conveyor belts).
/// Return: x: the surface velocity's x, in world units per second
/// Return: y: the surface velocity's y, in world units per second
int KOVACpShape::_getSurfaceVel(lua_State* L) {
	KOVA_CP_SHAPE_SETUP("U")
	cpVect v = cpShapeGetSurfaceVelocity(shape);
	state.PushFloat((float)v.x);
	state.PushFloat((float)v.y);
	return 2;
}

/// Lua: shape:getType() -> type: integer
/// The collision type, which selects the space's collision handlers.
/// Return: type: the collision type number (0 at first)
int KOVACpShape::_getType(lua_State* L) {
	KOVA_CP_SHAPE_SETUP("U")
	state.PushUInt((uint32_t)cpShapeGetCollisionType(shape));
	return 1;
}

/// Lua: shape:inside(x: number, y: number) -> inside: boolean
/// True when the point, in world coordinates, is inside the shape.
/// Param: x: the x of the point, in world units
/// Param: y: the y of the point, in world units
/// Return: inside: true when the point is inside the shape, false on its edge or outside
int KOVACpShape::_inside(lua_State* L) {
	KOVA_CP_SHAPE_SETUP("UNN")
	state.PushBool(self->Inside(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f)));
	return 1;
}

/// Lua: shape:isSensor() -> sensor: boolean
/// True when the shape reports contacts without colliding.
/// Return: sensor: true when the shape is a sensor
int KOVACpShape::_isSensor(lua_State* L) {
	KOVA_CP_SHAPE_SETUP("U")
	state.PushBool(cpShapeGetSensor(shape) != 0);
	return 1;
}

/// Lua: shape:setElasticity(elasticity: number) -> nil
/// Sets the bounciness; a value that is not a finite number of 0 or more is refused with a log
/// line.
/// Param: elasticity: the bounciness, 0 (none) to 1 (fully elastic), 0 or more
int KOVACpShape::_setElasticity(lua_State* L) {
	KOVA_CP_SHAPE_SETUP("UN")
	self->SetElasticity(state.GetFloat(2, (float)cpShapeGetElasticity(shape)));
	return 0;
}

/// Lua: shape:setFriction(friction: number) -> nil
/// Sets the friction coefficient; a value that is not a finite number of 0 or more is refused
/// with a log line.
/// Param: friction: the friction coefficient, 0 or more
int KOVACpShape::_setFriction(lua_State* L) {
	KOVA_CP_SHAPE_SETUP("UN")
	self->SetFriction(state.GetFloat(2, (float)cpShapeGetFriction(shape)));
	return 0;
}

/// Lua: shape:setGroup(group: integer) -> nil
/// Sets the group; shapes of one group other than 0 never collide.
/// Param: group: the group number; 0 puts the shape in no group
int KOVACpShape::_setGroup(lua_State* L) {
	KOVA_CP_SHAPE_SETUP("UN")
	self->SetGroup(state.GetUInt(2, self->GetGroup()));
	return 0;
}

/// Lua: shape:setIsSensor(sensor: boolean) -> nil
/// Makes the shape a sensor, which calls handlers but does not collide.
/// Param: sensor: true makes the shape a sensor; false lets it collide
int KOVACpShape::_setIsSensor(lua_State* L) {
	KOVA_CP_SHAPE_SETUP("UB")
	cpShapeSetSensor(shape, state.GetBool(2, false) ? cpTrue : cpFalse);
	return 0;
}

/// Lua: shape:setLayers(layers: integer) -> nil
/// Sets the layer bits; shapes collide only when they share a layer.
/// Param: layers: the layer bits the shape is on and collides with
int KOVACpShape::_setLayers(lua_State* L) {
	KOVA_CP_SHAPE_SETUP("UN")
	self->SetLayers(state.GetUInt(2, self->GetLayers()));
	return 0;
}

/// Lua: shape:setSurfaceVel(x: number, y: number) -> nil
/// Sets the surface velocity; values that are not finite are refused with a log line.
/// Param: x: the surface velocity's x, in world units per second
/// Param: y: the surface velocity's y, in world units per second
int KOVACpShape::_setSurfaceVel(lua_State* L) {
	KOVA_CP_SHAPE_SETUP("UNN")
	self->SetSurfaceVel(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f));
	return 0;
}

/// Lua: shape:setType(type: integer) -> nil
/// Sets the collision type, which selects the space's collision handlers.
/// Param: type: the collision type number, matched by space:setCollisionHandler
int KOVACpShape::_setType(lua_State* L) {
	KOVA_CP_SHAPE_SETUP("UN")
	cpShapeSetCollisionType(shape, state.GetUInt(2, (uint32_t)cpShapeGetCollisionType(shape)));
	return 0;
}
