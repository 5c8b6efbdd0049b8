// KOVACpBody.cpp: making bodies and their shapes, the checked setters (the library aborts
// the process on NaN, infinite or negative values), sleeping, the transform rebuilt from
// the simulation, the removal a body asks for, and the body's Lua methods.
#include <particles-physics/chipmunk/KOVACpBody.h>
#include <particles-physics/chipmunk/KOVACpShape.h>
#include <particles-physics/chipmunk/KOVACpSpace.h>
#include <core/lua/KOVABinding.h>
#include <core/lua/KOVALuaRuntime.h>
#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_structs.h>
#include <algorithm>
#include <cmath>

namespace {

bool Finite(float a) { return std::isfinite(a); }
bool Finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

/// Mass and moment a new body accepts: above 0 (infinity allowed), not NaN.
bool UsableMassProperty(float value) { return value > 0.0f; }

// The library clears a body's force and torque once it has integrated them; here a force
// stays until "resetForces", so each velocity update puts them back. Written to the fields
// directly: the library's setters wake the body and restart its idle time, so a body under
// a steady force (resting on the ground, say) could never fall asleep.
void IntegrateKeepingForces(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt) {
	cpVect force = cpBodyGetForce(body);
	cpFloat torque = cpBodyGetTorque(body);
	cpBodyUpdateVelocity(body, gravity, damping, dt);
	body->f = force;
	body->t = torque;
}

} // namespace

KOVACpBody::KOVACpBody() {
	RTTI_BEGIN(KOVACpBody)
		RTTI_EXTEND(KOVATransformBase)
		RTTI_EXTEND(KOVACpPrim)
	RTTI_END
}

KOVACpBody::~KOVACpBody() {
	ClearShapes();
	if (mBody) {
		if (mOwnedBySpace) cpBodySetUserData(mBody, nullptr);
		else cpBodyFree(mBody);
		mBody = nullptr;
	}
}

bool KOVACpBody::Init(float mass, float moment) {
	if (!UsableMassProperty(mass) || !UsableMassProperty(moment)) {
		LogPrintf("KOVACpBody.new: mass %g and moment %g refused (each above 0, KOVACp.INFINITY allowed); no body made\n",
		          (double)mass, (double)moment);
		return false;
	}
	// The library has no dynamic body of infinite mass: such a body is kinematic, moved
	// only by its velocity and unmoved by forces, gravity and collisions.
	mBody = std::isinf(mass) ? cpBodyNewKinematic() : cpBodyNew(mass, moment);
	cpBodySetUserData(mBody, this);
	cpBodySetVelocityUpdateFunc(mBody, IntegrateKeepingForces);
	return true;
}

void KOVACpBody::InitStatic() {
	mBody = cpBodyNewStatic();
	cpBodySetUserData(mBody, this);
}

void KOVACpBody::WrapSpaceStaticBody(cpBody* body) {
	mBody = body;
	mOwnedBySpace = true;
	cpBodySetUserData(body, this);
}

void KOVACpBody::DetachSpaceStaticBody() {
	if (mBody && mOwnedBySpace) cpBodySetUserData(mBody, nullptr);
	mBody = nullptr;
}

bool KOVACpBody::IsDynamic() const {
	return mBody && cpBodyGetType(mBody) == CP_BODY_TYPE_DYNAMIC;
}

void KOVACpBody::OnGraphUpdate() {
	if (!mBody) return;
	cpVect p = cpBodyGetPosition(mBody);
	cpVect rot = cpBodyGetRotation(mBody);
	float* m = mLocalToWorld.m;
	m[0] = (float)rot.x;
	m[1] = (float)rot.y;
	m[2] = 0.0f;
	m[3] = (float)-rot.y;
	m[4] = (float)rot.x;
	m[5] = 0.0f;
	m[6] = 0.0f;
	m[7] = 0.0f;
	m[8] = 1.0f;
	m[9] = (float)p.x;
	m[10] = (float)p.y;
	m[11] = 0.0f;
	// The inverse of a rotation and a translation: the rotation transposed, then the
	// position carried back through it.
	float* w = WorldToLocalForWrite().m;
	w[0] = m[0];
	w[1] = m[3];
	w[2] = 0.0f;
	w[3] = m[1];
	w[4] = m[4];
	w[5] = 0.0f;
	w[6] = 0.0f;
	w[7] = 0.0f;
	w[8] = 1.0f;
	w[9] = -(w[0] * m[9] + w[3] * m[10]);
	w[10] = -(w[1] * m[9] + w[4] * m[10]);
	w[11] = 0.0f;
}

//----------------------------------------------------------------//
// Shapes

KOVACpShape* KOVACpBody::AdoptShape(cpShape* libShape) {
	KOVACpShape* shape = new KOVACpShape();
	shape->mShape = libShape;
	cpShapeSetUserData(libShape, shape);
	cpShapeCacheBB(libShape);  // point tests work before the shape is in a space
	RetainHeldObject(shape);
	mShapes.PushBack(shape->mLinkInBody);
	return shape;
}

KOVACpShape* KOVACpBody::AddCircle(float radius, float x, float y) {
	if (!mBody) return nullptr;
	if (!(radius >= 0.0f) || !Finite(radius) || !Finite(x, y)) {
		LogPrintf("KOVACpBody.addCircle: radius %g at (%g, %g) refused (finite numbers, radius 0 or more); no shape made\n",
		          (double)radius, (double)x, (double)y);
		return nullptr;
	}
	return AdoptShape(cpCircleShapeNew(mBody, radius, cpv(x, y)));
}

KOVACpShape* KOVACpBody::AddPolygon(const std::vector<float>& xy) {
	if (!mBody || !KOVACpShape::IsClockwiseConvex(xy)) return nullptr;
	if (const char* why = KOVACpShape::CheckPolygon(xy)) {
		LogPrintf("KOVACpBody.addPolygon: polygon refused: %s; no shape made\n", why);
		return nullptr;
	}
	// Scripts give clockwise outlines; the library keeps them counter-clockwise.
	size_t count = xy.size() / 2;
	std::vector<cpVect> verts(count);
	for (size_t i = 0; i < count; ++i) verts[count - 1 - i] = cpv(xy[2 * i], xy[2 * i + 1]);
	return AdoptShape(cpPolyShapeNewRaw(mBody, (int)count, verts.data(), 0.0));
}

KOVACpShape* KOVACpBody::AddRect(float x1, float y1, float x2, float y2) {
	std::vector<float> xy;
	RectVertices(x1, y1, x2, y2, xy);
	return AddPolygon(xy);
}

KOVACpShape* KOVACpBody::AddSegment(float ax, float ay, float bx, float by, float radius) {
	if (!mBody) return nullptr;
	if (!Finite(ax, ay) || !Finite(bx, by) || !(radius >= 0.0f) || !Finite(radius)) {
		LogPrintf("KOVACpBody.addSegment: (%g, %g)-(%g, %g) radius %g refused (finite numbers, radius 0 or more); no shape made\n",
		          (double)ax, (double)ay, (double)bx, (double)by, (double)radius);
		return nullptr;
	}
	return AdoptShape(cpSegmentShapeNew(mBody, cpv(ax, ay), cpv(bx, by), radius));
}

void KOVACpBody::ClearShapes() {
	while (USLeanLink<KOVACpShape*>* link = mShapes.Head()) {
		KOVACpShape* shape = link->mData;
		mShapes.Remove(*link);
		// An inserted shape holds its body, so while it is in a space this never runs for
		// it; the static body of a space that goes away is the one caller with shapes in.
		if (KOVACpSpace* space = shape->GetSpace()) space->RemovePrim(shape);
		shape->DetachFromBody();
		ReleaseHeldObject(shape);
	}
}

void KOVACpBody::ReadVertices(KOVALuaState& state, int idx, std::vector<float>& xy) {
	xy.clear();
	if (!lua_istable(state, idx)) return;
	int top = lua_gettop(state);
	int iterator = state.BeginTableIteration(idx);
	while (state.NextTableEntry(iterator)) {
		xy.push_back(state.GetFloat(-1, 0.0f));
		if (xy.size() >= 2 * (size_t)MAX_VERTICES) break;
	}
	lua_settop(state, top);
	if (xy.size() % 2) xy.pop_back();
}

void KOVACpBody::RectVertices(float x1, float y1, float x2, float y2, std::vector<float>& xy) {
	float xMin = std::min(x1, x2), xMax = std::max(x1, x2);
	float yMin = std::min(y1, y2), yMax = std::max(y1, y2);
	xy = {xMin, yMax, xMax, yMax, xMax, yMin, xMin, yMin};
}

//----------------------------------------------------------------//
// State

bool KOVACpBody::SetMass(float mass) {
	if (!mBody) return false;
	const char* why = nullptr;
	if (!IsDynamic()) why = "only a dynamic body's mass can change";
	else if (!(mass > 0.0f) || !Finite(mass)) why = "a finite mass above 0 (make an infinite-mass body with KOVACpBody.new)";
	if (why) {
		LogPrintf("KOVACpBody.setMass: %g refused: %s; mass unchanged\n", (double)mass, why);
		return false;
	}
	cpBodySetMass(mBody, mass);
	return true;
}

bool KOVACpBody::SetMoment(float moment) {
	if (!mBody) return false;
	const char* why = nullptr;
	if (!IsDynamic()) why = "only a dynamic body's moment can change";
	else if (!(moment > 0.0f)) why = "a moment above 0 (KOVACp.INFINITY allowed)";
	if (why) {
		LogPrintf("KOVACpBody.setMoment: %g refused: %s; moment unchanged\n", (double)moment, why);
		return false;
	}
	cpBodySetMoment(mBody, moment);
	return true;
}

bool KOVACpBody::SetPos(float x, float y) {
	if (!mBody) return false;
	if (!Finite(x, y)) {
		LogPrintf("KOVACpBody.setPos: (%g, %g) refused (finite numbers only); position unchanged\n", (double)x, (double)y);
		return false;
	}
	cpBodySetPosition(mBody, cpv(x, y));
	RequestUpdate();  // nodes attached to the body follow without waiting for a step
	return true;
}

bool KOVACpBody::SetVel(float x, float y) {
	if (!mBody) return false;
	if (!Finite(x, y)) {
		LogPrintf("KOVACpBody.setVel: (%g, %g) refused (finite numbers only); velocity unchanged\n", (double)x, (double)y);
		return false;
	}
	cpBodySetVelocity(mBody, cpv(x, y));
	return true;
}

bool KOVACpBody::SetForce(float x, float y) {
	if (!mBody) return false;
	if (!Finite(x, y)) {
		LogPrintf("KOVACpBody.setForce: (%g, %g) refused (finite numbers only); force unchanged\n", (double)x, (double)y);
		return false;
	}
	cpBodySetForce(mBody, cpv(x, y));
	return true;
}

bool KOVACpBody::SetAngle(float radians) {
	if (!mBody) return false;
	if (!Finite(radians)) {
		LogPrintf("KOVACpBody.setAngle: %g refused (a finite number); angle unchanged\n", (double)radians);
		return false;
	}
	cpBodySetAngle(mBody, radians);
	RequestUpdate();
	return true;
}

bool KOVACpBody::SetAngVel(float w) {
	if (!mBody) return false;
	if (!Finite(w)) {
		LogPrintf("KOVACpBody.setAngVel: %g refused (a finite number); angular velocity unchanged\n", (double)w);
		return false;
	}
	cpBodySetAngularVelocity(mBody, w);
	return true;
}

bool KOVACpBody::SetTorque(float t) {
	if (!mBody) return false;
	if (!Finite(t)) {
		LogPrintf("KOVACpBody.setTorque: %g refused (a finite number); torque unchanged\n", (double)t);
		return false;
	}
	cpBodySetTorque(mBody, t);
	return true;
}

bool KOVACpBody::ApplyForce(float fx, float fy, float rx, float ry) {
	if (!mBody) return false;
	cpVect f = cpvadd(cpBodyGetForce(mBody), cpv(fx, fy));
	cpFloat t = cpBodyGetTorque(mBody) + ((cpFloat)rx * fy - (cpFloat)ry * fx);
	if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(t)) {
		LogPrintf("KOVACpBody.applyForce: (%g, %g) at (%g, %g) refused (the force would not be finite); force unchanged\n",
		          (double)fx, (double)fy, (double)rx, (double)ry);
		return false;
	}
	// Written to the fields: the library's setters would wake a sleeping body.
	mBody->f = f;
	mBody->t = t;
	return true;
}

bool KOVACpBody::ApplyImpulse(float jx, float jy, float rx, float ry) {
	if (!mBody) return false;
	// 1 / infinity is 0: a body of infinite mass or moment takes no impulse that way.
	cpVect v = cpvadd(cpBodyGetVelocity(mBody), cpvmult(cpv(jx, jy), 1.0 / cpBodyGetMass(mBody)));
	cpFloat w = cpBodyGetAngularVelocity(mBody) + ((cpFloat)rx * jy - (cpFloat)ry * jx) / cpBodyGetMoment(mBody);
	if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(w)) {
		LogPrintf("KOVACpBody.applyImpulse: (%g, %g) at (%g, %g) refused (the velocity would not be finite); velocity unchanged\n",
		          (double)jx, (double)jy, (double)rx, (double)ry);
		return false;
	}
	mBody->v = v;  // the fields, as above: an impulse does not wake the body
	mBody->w = w;
	return true;
}

bool KOVACpBody::Sleep(KOVACpBody* group) {
	if (!mBody) return false;
	cpSpace* space = cpBodyGetSpace(mBody);
	const char* why = nullptr;
	if (!IsDynamic()) why = "only a dynamic body sleeps";
	else if (!space) why = "the body is in no space";
	else if (cpSpaceIsLocked(space)) why = "its space is stepping or answering a query (put it to sleep after the step)";
	else if (!(cpSpaceGetSleepTimeThreshold(space) < INFINITY)) why = "sleeping is off in its space (set a sleep time threshold first)";
	else if (group && (!group->mBody || !cpBodyIsSleeping(group->mBody))) why = "the group body is not asleep";
	else if (group && cpBodyGetSpace(group->mBody) != space) why = "the group body is in another space";
	if (why) {
		LogPrintf("KOVACpBody.%s: refused: %s\n", group ? "sleepWithGroup" : "sleep", why);
		return false;
	}
	// A body already asleep stays in the group it sleeps with.
	if (cpBodyIsSleeping(mBody)) return true;
	cpBodySleepWithGroup(mBody, group ? group->mBody : nullptr);
	return true;
}

//----------------------------------------------------------------//
// KOVACpPrim

void KOVACpBody::AddToSpace(cpSpace* space) {
	mRemoveFlag = NONE;
	cpSpaceAddBody(space, mBody);
}

void KOVACpBody::RemoveFromSpace(cpSpace* space) {
	cpSpaceRemoveBody(space, mBody);
}

void KOVACpBody::ProcessRemoval() {
	uint32_t flag = mRemoveFlag;
	mRemoveFlag = NONE;
	if (flag != REMOVE_BODY && flag != REMOVE_BODY_AND_SHAPES) return;
	if (flag == REMOVE_BODY_AND_SHAPES) {
		for (USLeanLink<KOVACpShape*>* link = mShapes.Head(); link; link = link->Next()) {
			if (KOVACpSpace* space = link->mData->GetSpace()) space->RemovePrim(link->mData);
		}
	}
	if (KOVACpSpace* space = GetSpace()) space->RemovePrim(this);
}

const char* KOVACpBody::CheckAddTo(KOVACpSpace& space) {
	if (mOwnedBySpace) return "a space's own static body always stays in that space";
	return nullptr;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVACpBody : KOVATransformBase
/// Area: Physics (Chipmunk)
/// A rigid body of a KOVACpSpace with a mass and a moment of inertia; its shapes give it a
/// form. As a transform it carries the body's position and angle, so props can follow it.
/// Angles are in radians. Values that are not finite are refused with a log line, and so is a
/// mass or moment of 0 or less (KOVACp.INFINITY is taken where a function says so): Chipmunk
/// ends the game on the ones it asserts against, and a body of mass 0 would move by infinite
/// velocities.
/// Made by: KOVACpBody.new(mass, moment), KOVACpBody.newStatic(), space:getStaticBody()
/// Constants: NONE, REMOVE_BODY, REMOVE_BODY_AND_SHAPES: flags of setRemoveFlag: keep the body; take it out of its space after the step; take it and its shapes out

void KOVACpBody::FillClassTable(KOVALuaState& state) {
	KOVATransformBase::FillClassTable(state);
	state.SetField(-1, "NONE", (uint32_t)NONE);
	state.SetField(-1, "REMOVE_BODY", (uint32_t)REMOVE_BODY);
	state.SetField(-1, "REMOVE_BODY_AND_SHAPES", (uint32_t)REMOVE_BODY_AND_SHAPES);
	luaL_Reg regTable[] = {
		{"new", _new},
		{"newStatic", _newStatic},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

void KOVACpBody::FillMethodTable(KOVALuaState& state) {
	KOVATransformBase::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"activate", _activate},
		{"addCircle", _addCircle},
		{"addPolygon", _addPolygon},
		{"addRect", _addRect},
		{"addSegment", _addSegment},
		{"applyForce", _applyForce},
		{"applyImpulse", _applyImpulse},
		{"getAngle", _getAngle},
		{"getAngVel", _getAngVel},
		{"getForce", _getForce},
		{"getMass", _getMass},
		{"getMoment", _getMoment},
		{"getPos", _getPos},
		{"getRot", _getRot},
		{"getTorque", _getTorque},
		{"getVel", _getVel},
		{"isRogue", _isRogue},
		{"isSleeping", _isSleeping},
		{"isStatic", _isStatic},
		{"localToWorld", _localToWorld},
		{"resetForces", _resetForces},
		{"setAngle", _setAngle},
		{"setAngVel", _setAngVel},
		{"setForce", _setForce},
		{"setMass", _setMass},
		{"setMoment", _setMoment},
		{"setPos", _setPos},
		{"setRemoveFlag", _setRemoveFlag},
		{"setTorque", _setTorque},
		{"setVel", _setVel},
		{"sleep", _sleep},
		{"sleepWithGroup", _sleepWithGroup},
		{"worldToLocal", _worldToLocal},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

namespace {

/// The prologue of a body method that needs the library body.
#define KOVA_CP_BODY_SETUP(TYPES)                     \
	KOVA_LUA_SETUP(KOVACpBody, TYPES)                  \
	cpBody* body = self->GetBody();                    \
	if (!body) return 0;

int PushNewBody(KOVALuaState& state, KOVACpBody* body) {
	KOVALuaObject::PushNewObject(state, body);
	return 1;
}

int PushShape(KOVALuaState& state, KOVACpShape* shape) {
	if (!shape) return 0;
	KOVALuaObject::PushNewObject(state, shape);  // the body holds it
	return 1;
}

int PushVect(KOVALuaState& state, cpVect v) {
	state.PushFloat((float)v.x);
	state.PushFloat((float)v.y);
	return 2;
}

} // namespace

/// Lua: KOVACpBody.new([mass: number = 1, moment: number = 1]) -> body: KOVACpBody?
/// A new body; KOVACp.INFINITY for the mass makes a kinematic body, which only the velocities a script sets move (gravity, forces, impulses and collisions leave it be; its moment is then infinite whatever is passed).
/// A mass or moment that is not above 0 is refused with a log line and gives nothing.
/// Param: mass: the body's mass, above 0; KOVACp.INFINITY makes a kinematic body, moved only by
///     the velocities a script sets; absent means 1
/// Param: moment: the moment of inertia, above 0; KOVACp.INFINITY keeps the body from turning;
///     absent means 1
/// Return: body: the new body, in no space yet; nothing when the mass or moment is refused
int KOVACpBody::_new(lua_State* L) {
	KOVALuaState state(L);
	float mass = state.GetFloat(1, 1.0f);
	float moment = state.GetFloat(2, 1.0f);
	KOVACpBody* body = new KOVACpBody();
	if (!body->Init(mass, moment)) {
		delete body;
		return 0;
	}
	return PushNewBody(state, body);
}

/// Lua: KOVACpBody.newStatic() -> body: KOVACpBody
/// A new static body, which never moves.
/// Return: body: the new static body, in no space yet
int KOVACpBody::_newStatic(lua_State* L) {
	KOVALuaState state(L);
	KOVACpBody* body = new KOVACpBody();
	body->InitStatic();
	return PushNewBody(state, body);
}

/// Lua: body:activate() -> nil
/// Wakes the body.
int KOVACpBody::_activate(lua_State* L) {
	KOVA_CP_BODY_SETUP("U")
	cpBodyActivate(body);
	return 0;
}

/// Lua: body:addCircle(radius: number, [x: number = 0, y: number = 0]) -> shape: KOVACpShape?
/// Makes a circle shape on the body, its centre in body coordinates; insert it into the space
/// to use it.
/// Param: radius: the circle's radius in world units, 0 or more
/// Param: x: the x of the centre, in world units in body coordinates; absent means 0
/// Param: y: the y of the centre, in world units in body coordinates; absent means 0
/// Return: shape: the new shape, not yet in a space; nothing when a number is refused
int KOVACpBody::_addCircle(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpBody, "UN")
	return PushShape(state, self->AddCircle(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f)));
}

/// Lua: body:addPolygon(vertices: number[]) -> shape: KOVACpShape?
/// Makes a convex polygon shape from {x1, y1, x2, y2, ...} in body coordinates, wound
/// clockwise. An outline that is not clockwise and convex gives nothing, without a log line;
/// one with fewer than 3 vertices, repeated neighbours or no area is refused with a log line.
/// Param: vertices: the flat list {x1, y1, x2, y2, ...} of 3 or more vertices, in world units
///     in body coordinates, clockwise; only the first 1,024 vertices are read, an entry that is
///     not a number counts as 0
/// Return: shape: the new shape, not yet in a space; nothing when the polygon is not clockwise
///     and convex or is refused
int KOVACpBody::_addPolygon(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpBody, "UT")
	std::vector<float> xy;
	ReadVertices(state, 2, xy);
	return PushShape(state, self->AddPolygon(xy));
}

/// Lua: body:addRect(x1: number, y1: number, x2: number, y2: number) -> shape: KOVACpShape?
/// Makes a box shape between two corners in body coordinates, in any corner order.
/// Param: x1: the x of one corner, in world units in body coordinates
/// Param: y1: the y of one corner, in world units in body coordinates
/// Param: x2: the x of the opposite corner, in world units in body coordinates
/// Param: y2: the y of the opposite corner, in world units in body coordinates
/// Return: shape: the new shape, not yet in a space; nothing when the box has no area
int KOVACpBody::_addRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpBody, "UNNNN")
	return PushShape(state, self->AddRect(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f),
	                                      state.GetFloat(5, 0.0f)));
}

/// Lua: body:addSegment(ax: number, ay: number, bx: number, by: number, [radius: number = 0]) -> shape: KOVACpShape?
/// Makes a segment shape between two points in body coordinates, thickened by a radius.
/// Param: ax: the x of the segment's first end, in world units in body coordinates
/// Param: ay: the y of the segment's first end, in world units in body coordinates
/// Param: bx: the x of the segment's second end, in world units in body coordinates
/// Param: by: the y of the segment's second end, in world units in body coordinates
/// Param: radius: the segment's thickness on each side, in world units, 0 or more; absent means 0
/// Return: shape: the new shape, not yet in a space; nothing when a number is refused
int KOVACpBody::_addSegment(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpBody, "UNNNN")
	return PushShape(state, self->AddSegment(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f),
	                                         state.GetFloat(5, 0.0f), state.GetFloat(6, 0.0f)));
}

/// Lua: body:applyForce(fx: number, fy: number, [rx: number = 0, ry: number = 0]) -> nil
/// Adds a force at an offset from the body's centre (in world orientation); it lasts until
/// resetForces and does not wake the body.
/// Param: fx: the force's x component, in mass × world units per second squared
/// Param: fy: the force's y component, in mass × world units per second squared
/// Param: rx: the x of the offset from the body's centre, in world units in world orientation;
///     absent means 0
/// Param: ry: the y of the offset from the body's centre, in world units in world orientation;
///     absent means 0
int KOVACpBody::_applyForce(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpBody, "UNN")
	self->ApplyForce(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f), state.GetFloat(5, 0.0f));
	return 0;
}

/// Lua: body:applyImpulse(jx: number, jy: number, [rx: number = 0, ry: number = 0]) -> nil
/// Applies an impulse at an offset from the body's centre, changing its velocity at once
/// (without waking a sleeping body).
/// Param: jx: the impulse's x component, in mass × world units per second
/// Param: jy: the impulse's y component, in mass × world units per second
/// Param: rx: the x of the offset from the body's centre, in world units in world orientation;
///     absent means 0
/// Param: ry: the y of the offset from the body's centre, in world units in world orientation;
///     absent means 0
int KOVACpBody::_applyImpulse(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpBody, "UNN")
	self->ApplyImpulse(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f), state.GetFloat(5, 0.0f));
	return 0;
}

/// Lua: body:getAngle() -> radians: number
/// The body's angle.
/// Return: radians: the body's angle, in radians counter-clockwise
int KOVACpBody::_getAngle(lua_State* L) {
	KOVA_CP_BODY_SETUP("U")
	state.PushFloat((float)cpBodyGetAngle(body));
	return 1;
}

/// Lua: body:getAngVel() -> radiansPerSecond: number
/// The body's angular velocity.
/// Return: radiansPerSecond: the rotation speed, in radians per second counter-clockwise
int KOVACpBody::_getAngVel(lua_State* L) {
	KOVA_CP_BODY_SETUP("U")
	state.PushFloat((float)cpBodyGetAngularVelocity(body));
	return 1;
}

/// Lua: body:getForce() -> x: number, y: number
/// The force on the body.
/// Return: x: the x of the force on the body, in mass × world units per second squared
/// Return: y: the y of the force on the body, in mass × world units per second squared
int KOVACpBody::_getForce(lua_State* L) {
	KOVA_CP_BODY_SETUP("U")
	return PushVect(state, cpBodyGetForce(body));
}

/// Lua: body:getMass() -> mass: number
/// The body's mass.
/// Return: mass: the body's mass (infinity for a static or infinite-mass body)
int KOVACpBody::_getMass(lua_State* L) {
	KOVA_CP_BODY_SETUP("U")
	state.PushFloat((float)cpBodyGetMass(body));
	return 1;
}

/// Lua: body:getMoment() -> moment: number
/// The body's moment of inertia.
/// Return: moment: the moment of inertia, in mass × square world units (infinity when the body
///     cannot turn)
int KOVACpBody::_getMoment(lua_State* L) {
	KOVA_CP_BODY_SETUP("U")
	state.PushFloat((float)cpBodyGetMoment(body));
	return 1;
}

/// Lua: body:getPos() -> x: number, y: number
/// The body's position in world coordinates.
/// Return: x: the x of the body's position, in world units
/// Return: y: the y of the body's position, in world units
int KOVACpBody::_getPos(lua_State* L) {
	KOVA_CP_BODY_SETUP("U")
	return PushVect(state, cpBodyGetPosition(body));
}

/// Lua: body:getRot() -> x: number, y: number
/// The body's rotation as a unit vector: the cosine and sine of its angle.
/// Return: x: the cosine of the body's angle
/// Return: y: the sine of the body's angle
int KOVACpBody::_getRot(lua_State* L) {
	KOVA_CP_BODY_SETUP("U")
	return PushVect(state, cpBodyGetRotation(body));
}

/// Lua: body:getTorque() -> torque: number
/// The torque on the body.
/// Return: torque: the torque on the body, in mass × square world units per second squared
int KOVACpBody::_getTorque(lua_State* L) {
	KOVA_CP_BODY_SETUP("U")
	state.PushFloat((float)cpBodyGetTorque(body));
	return 1;
}

/// Lua: body:getVel() -> x: number, y: number
/// The body's velocity in world units per second.
/// Return: x: the velocity's x component, in world units per second
/// Return: y: the velocity's y component, in world units per second
int KOVACpBody::_getVel(lua_State* L) {
	KOVA_CP_BODY_SETUP("U")
	return PushVect(state, cpBodyGetVelocity(body));
}

/// Lua: body:isRogue() -> rogue: boolean
/// True when the body is in no space.
/// Return: rogue: true when the body is in no space
int KOVACpBody::_isRogue(lua_State* L) {
	KOVA_CP_BODY_SETUP("U")
	state.PushBool(cpBodyGetSpace(body) == nullptr);
	return 1;
}

/// Lua: body:isSleeping() -> sleeping: boolean
/// True while the body sleeps.
/// Return: sleeping: true while the body sleeps
int KOVACpBody::_isSleeping(lua_State* L) {
	KOVA_CP_BODY_SETUP("U")
	state.PushBool(cpBodyIsSleeping(body) != 0);
	return 1;
}

/// Lua: body:isStatic() -> static: boolean
/// True for a static body.
/// Return: static: true for a static body, false for a dynamic or infinite-mass one
int KOVACpBody::_isStatic(lua_State* L) {
	KOVA_CP_BODY_SETUP("U")
	state.PushBool(cpBodyGetType(body) == CP_BODY_TYPE_STATIC);
	return 1;
}

/// Lua: body:localToWorld(x: number, y: number) -> x: number, y: number
/// A point in body coordinates, in world coordinates.
/// Param: x: the x of the point, in world units in body coordinates
/// Param: y: the y of the point, in world units in body coordinates
/// Return: x: the x of the point, in world coordinates
/// Return: y: the y of the point, in world coordinates
int KOVACpBody::_localToWorld(lua_State* L) {
	KOVA_CP_BODY_SETUP("UNN")
	return PushVect(state, cpBodyLocalToWorld(body, cpv(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f))));
}

/// Lua: body:resetForces() -> nil
/// Sets the force and torque on the body to 0.
int KOVACpBody::_resetForces(lua_State* L) {
	KOVA_CP_BODY_SETUP("U")
	body->f = cpvzero;  // as cpBodySetForce would, without waking the body
	body->t = 0.0;
	return 0;
}

/// Lua: body:setAngle(radians: number) -> nil
/// Turns the body to an angle.
/// Param: radians: the body's new angle, in radians counter-clockwise
int KOVACpBody::_setAngle(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpBody, "UN")
	self->SetAngle(state.GetFloat(2, 0.0f));
	return 0;
}

/// Lua: body:setAngVel(radiansPerSecond: number) -> nil
/// Sets the angular velocity and wakes the body.
/// Param: radiansPerSecond: the rotation speed, in radians per second counter-clockwise
int KOVACpBody::_setAngVel(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpBody, "UN")
	self->SetAngVel(state.GetFloat(2, 0.0f));
	return 0;
}

/// Lua: body:setForce(x: number, y: number) -> nil
/// Sets the force on the body and wakes it.
/// Param: x: the x of the force, in mass × world units per second squared
/// Param: y: the y of the force, in mass × world units per second squared
int KOVACpBody::_setForce(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpBody, "UNN")
	self->SetForce(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f));
	return 0;
}

/// Lua: body:setMass(mass: number) -> nil
/// Sets a dynamic body's mass (finite and above 0; another value is refused with a log line).
/// Param: mass: the new mass, finite and above 0
int KOVACpBody::_setMass(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpBody, "UN")
	self->SetMass(state.GetFloat(2, 0.0f));
	return 0;
}

/// Lua: body:setMoment(moment: number) -> nil
/// Sets a dynamic body's moment of inertia (above 0; KOVACp.INFINITY stops it turning).
/// Param: moment: the new moment of inertia, in mass × square world units, above 0
int KOVACpBody::_setMoment(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpBody, "UN")
	self->SetMoment(state.GetFloat(2, 0.0f));
	return 0;
}

/// Lua: body:setPos(x: number, y: number) -> nil
/// Moves the body to a position in world coordinates and wakes it.
/// Param: x: the x of the new position, in world units
/// Param: y: the y of the new position, in world units
int KOVACpBody::_setPos(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpBody, "UNN")
	self->SetPos(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f));
	return 0;
}

/// Lua: body:setRemoveFlag(flag: integer) -> nil
/// NONE, REMOVE_BODY or REMOVE_BODY_AND_SHAPES: what the space takes out after its next step.
/// A dynamic body leaves with its shapes and constraints under either flag (a log line counts
/// them), as with removePrim: Chipmunk cannot keep them without their body, its sleeping pass
/// would hang or abort. For a kinematic body REMOVE_BODY leaves its shapes in the space.
/// Param: flag: what to take out after the next step: NONE, REMOVE_BODY or
///     REMOVE_BODY_AND_SHAPES
int KOVACpBody::_setRemoveFlag(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpBody, "UN")
	self->SetRemoveFlag(state.GetUInt(2, NONE));
	return 0;
}

/// Lua: body:setTorque(torque: number) -> nil
/// Sets the torque on the body and wakes it.
/// Param: torque: the torque, in mass × square world units per second squared
int KOVACpBody::_setTorque(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpBody, "UN")
	self->SetTorque(state.GetFloat(2, 0.0f));
	return 0;
}

/// Lua: body:setVel(x: number, y: number) -> nil
/// Sets the velocity in world units per second and wakes the body.
/// Param: x: the velocity's x component, in world units per second
/// Param: y: the velocity's y component, in world units per second
int KOVACpBody::_setVel(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpBody, "UNN")
	self->SetVel(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f));
	return 0;
}

/// Lua: body:sleep() -> nil
/// Puts a dynamic body in a space whose sleeping is on to sleep; otherwise refused with a log line.
int KOVACpBody::_sleep(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpBody, "U")
	self->Sleep(nullptr);
	return 0;
}

/// Lua: body:sleepWithGroup(group: KOVACpBody) -> nil
/// Puts the body to sleep together with a sleeping body's group, so they wake together.
/// Param: group: a sleeping body of the same space whose group this body joins
int KOVACpBody::_sleepWithGroup(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpBody, "UU")
	KOVACpBody* group = state.GetLuaObject<KOVACpBody>(2, false);
	if (!group || !group->GetBody()) return 0;
	self->Sleep(group);
	return 0;
}

/// Lua: body:worldToLocal(x: number, y: number) -> x: number, y: number
/// A point in world coordinates, in body coordinates.
/// Param: x: the x of the point, in world units in world coordinates
/// Param: y: the y of the point, in world units in world coordinates
/// Return: x: the x of the point, in body coordinates
/// Return: y: the y of the point, in body coordinates
int KOVACpBody::_worldToLocal(lua_State* L) {
	KOVA_CP_BODY_SETUP("UNN")
	return PushVect(state, cpBodyWorldToLocal(body, cpv(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f))));
}
