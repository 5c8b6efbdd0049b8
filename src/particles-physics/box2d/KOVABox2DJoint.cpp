// KOVABox2DJoint.cpp: what every joint binding shares: destruction, the common getters, the
// spring conversion of the soft joints and the default debug lines.
#include <particles-physics/box2d/KOVABox2DJoint.h>
#include <particles-physics/box2d/KOVABox2DBody.h>
#include <particles-physics/box2d/KOVABox2DWorld.h>
#include <sim/loop/KOVASim.h>
#include <core/lua/KOVABinding.h>
#include <core/log/KOVAMessageCatalog.h>
#include <cmath>

KOVABox2DJoint::KOVABox2DJoint() {
	RTTI_BEGIN(KOVABox2DJoint)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVABox2DJoint::~KOVABox2DJoint() {
	// The world holds every joint it has, so the physics joint is normally gone by now.
	if (!mJoint) return;
	if (mWorld && !mWorld->GetB2World()->IsLocked()) {
		ReleaseLibraryObject();
	} else {
		mJoint->GetUserData().pointer = 0;
		mJoint = nullptr;
	}
}

KOVABox2DJoint* KOVABox2DJoint::FromJoint(const b2Joint* joint) {
	return joint ? reinterpret_cast<KOVABox2DJoint*>(const_cast<b2Joint*>(joint)->GetUserData().pointer) : nullptr;
}

void KOVABox2DJoint::ReleaseLibraryObject() {
	if (!mJoint || !mWorld) return;
	b2Joint* joint = mJoint;
	mWorld->DestroyGearsCoupling(nullptr, joint);
	mJoint = nullptr;
	joint->GetUserData().pointer = 0;
	mWorld->GetB2World()->DestroyJoint(joint);
}

void KOVABox2DJoint::LogMissing(lua_State* L) {
	LogByMessageID(L, KOVABox2DJoint_MissingInstance);
}

float KOVABox2DJoint::InverseTimeStep() {
	KOVASim* sim = KOVASim::GetPtr();
	double step = sim ? sim->GetStep() : 0.0;
	return step > 0.0 ? (float)(1.0 / step) : 0.0f;
}

float KOVABox2DJoint::InverseMass(const b2Body* body) {
	if (body->GetType() != b2_dynamicBody) return 0.0f;
	float mass = body->GetMass();
	return mass > 0.0f ? 1.0f / mass : 0.0f;
}

float KOVABox2DJoint::InverseInertia(const b2Body* body) {
	if (body->GetType() != b2_dynamicBody || body->IsFixedRotation()) return 0.0f;
	const b2Vec2& c = body->GetLocalCenter();
	float inertia = body->GetInertia() - body->GetMass() * b2Dot(c, c);
	return inertia > 0.0f ? 1.0f / inertia : 0.0f;
}

void KOVABox2DJoint::SpringFor(float mass, float frequency, float dampingRatio, float& stiffness, float& damping) {
	float omega = 2.0f * b2_pi * frequency;
	stiffness = mass * omega * omega;
	damping = 2.0f * mass * dampingRatio * omega;
}

void KOVABox2DJoint::DrawDebug(b2Draw& draw) const {
	if (!mJoint) return;
	const b2Color color(0.5f, 0.8f, 0.8f);
	b2Joint* joint = mJoint;
	b2Vec2 x1 = joint->GetBodyA()->GetPosition();
	b2Vec2 x2 = joint->GetBodyB()->GetPosition();
	b2Vec2 p1 = joint->GetAnchorA();
	b2Vec2 p2 = joint->GetAnchorB();
	draw.DrawSegment(x1, p1, color);
	draw.DrawSegment(p1, p2, color);
	draw.DrawSegment(x2, p2, color);
}

void KOVABox2DPushVec(KOVALuaState& state, const b2Vec2& v, float unitsToMeters) {
	state.PushFloat(v.x / unitsToMeters);
	state.PushFloat(v.y / unitsToMeters);
}

bool KOVABox2DJoint::ReadBodies(KOVALuaState& state, KOVABox2DBody*& bodyA, KOVABox2DBody*& bodyB) {
	bodyA = state.GetLuaObject<KOVABox2DBody>(2, true);
	bodyB = state.GetLuaObject<KOVABox2DBody>(3, true);
	return bodyA && bodyB;
}

b2Vec2 KOVABox2DJoint::ReadVec(KOVALuaState& state, int idx) {
	return b2Vec2(state.GetFloat(idx, 0.0f), state.GetFloat(idx + 1, 0.0f));
}

int KOVABox2DJoint::PushNew(KOVALuaState& state, KOVABox2DJoint* joint) {
	if (!joint) return 0;
	KOVALuaObject::PushNewObject(state, joint);  // the world holds it
	return 1;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua type: KOVABox2DJoint
/// Area: Physics (Box2D)
/// What every Box2D joint has: its two bodies, anchors, reaction and destroy. Once a joint is
/// destroyed (or its body is), its methods log the missing-instance message and return nothing.
/// The new() of each joint class makes a blank joint on no bodies, whose methods do the same;
/// only the world's add...Joint functions make a joint that works.
/// Values are in world units, angles in degrees; forces are divided by the meter factor u,
/// torques by u². Numbers that are not finite are refused with a log line.

void KOVABox2DJoint::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"destroy", _destroy},
		{"getAnchorA", _getAnchorA},
		{"getAnchorB", _getAnchorB},
		{"getBodyA", _getBodyA},
		{"getBodyB", _getBodyB},
		{"getReactionForce", _getReactionForce},
		{"getReactionTorque", _getReactionTorque},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: joint:destroy() -> nil
/// Removes the joint from the world (gear joints using it first); while the world steps, after the step.
int KOVABox2DJoint::_destroy(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DJoint, "U")
	self->Destroy();
	return 0;
}

/// Lua: joint:getAnchorA() -> x: number?, y: number?
/// The joint's anchor on body A, in world coordinates.
/// Return: x: the x of the anchor on body A, in world units; nothing once the joint or one of its
///     bodies is destroyed and for a blank joint (its class's new())
/// Return: y: the y of the anchor on body A, in world units; nothing once the joint or one of its
///     bodies is destroyed and for a blank joint (its class's new())
int KOVABox2DJoint::_getAnchorA(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DJoint, "U")
	b2Joint* joint = self->Require<b2Joint>(L);
	if (!joint) return 0;
	KOVABox2DPushVec(state, joint->GetAnchorA(), self->WorldUnitScale());
	return 2;
}

/// Lua: joint:getAnchorB() -> x: number?, y: number?
/// The joint's anchor on body B, in world coordinates.
/// Return: x: the x of the anchor on body B, in world units; nothing once the joint or one of its
///     bodies is destroyed and for a blank joint (its class's new())
/// Return: y: the y of the anchor on body B, in world units; nothing once the joint or one of its
///     bodies is destroyed and for a blank joint (its class's new())
int KOVABox2DJoint::_getAnchorB(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DJoint, "U")
	b2Joint* joint = self->Require<b2Joint>(L);
	if (!joint) return 0;
	KOVABox2DPushVec(state, joint->GetAnchorB(), self->WorldUnitScale());
	return 2;
}

/// Lua: joint:getBodyA() -> body: KOVABox2DBody?
/// The first body the joint holds.
/// Return: body: the first body the joint holds; nothing once the joint or one of its bodies is
///     destroyed and for a blank joint (its class's new())
int KOVABox2DJoint::_getBodyA(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DJoint, "U")
	b2Joint* joint = self->Require<b2Joint>(L);
	if (!joint) return 0;
	state.PushObject(KOVABox2DBody::FromBody(joint->GetBodyA()));
	return 1;
}

/// Lua: joint:getBodyB() -> body: KOVABox2DBody?
/// The second body the joint holds.
/// Return: body: the second body the joint holds; nothing once the joint or one of its bodies is
///     destroyed and for a blank joint (its class's new())
int KOVABox2DJoint::_getBodyB(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DJoint, "U")
	b2Joint* joint = self->Require<b2Joint>(L);
	if (!joint) return 0;
	state.PushObject(KOVABox2DBody::FromBody(joint->GetBodyB()));
	return 1;
}

/// Lua: joint:getReactionForce() -> x: number?, y: number?
/// The force the joint applied to body B in the last step.
/// Return: x: the force's x component, in mass × world units per second squared, worked out with
///     the simulation's step; nothing once the joint or one of its bodies is destroyed and for a
///     blank joint (its class's new())
/// Return: y: the force's y component, in mass × world units per second squared, worked out with
///     the simulation's step; nothing once the joint or one of its bodies is destroyed and for a
///     blank joint (its class's new())
int KOVABox2DJoint::_getReactionForce(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DJoint, "U")
	b2Joint* joint = self->Require<b2Joint>(L);
	if (!joint) return 0;
	KOVABox2DPushVec(state, joint->GetReactionForce(InverseTimeStep()), self->WorldUnitScale());
	return 2;
}

/// Lua: joint:getReactionTorque() -> torque: number?
/// The torque the joint applied to body B in the last step.
/// Return: torque: the torque, in mass × square world units per second squared, worked out with the
///     simulation's step; nothing once the joint or one of its bodies is destroyed and for a blank
///     joint (its class's new())
int KOVABox2DJoint::_getReactionTorque(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DJoint, "U")
	b2Joint* joint = self->Require<b2Joint>(L);
	if (!joint) return 0;
	float u = self->WorldUnitScale();
	state.PushFloat(joint->GetReactionTorque(InverseTimeStep()) / (u * u));
	return 1;
}

namespace {

// The first number argument of the running Lua call that breaks the rule, or 0. The checks
// below see converted values; this finds the argument the script wrote.
int FindArgument(lua_State* L, bool (*breaks)(double)) {
	if (!L) return 0;
	for (int i = 2, top = lua_gettop(L); i <= top; ++i) {
		if (lua_type(L, i) == LUA_TNUMBER && breaks(lua_tonumber(L, i))) return i;
	}
	return 0;
}

} // namespace

bool KOVABox2DFiniteOrReport(lua_State* L, std::initializer_list<float> values) {
	for (float v : values) {
		if (std::isfinite(v)) continue;
		if (int arg = FindArgument(L, [](double n) { return !std::isfinite(n); })) {
			KOVABox2DRefuse(L, "argument %d is %g (numbers must be finite); nothing changed", arg, lua_tonumber(L, arg));
		} else {
			KOVABox2DRefuse(L, "a value made from the arguments is %g (too large in meters); nothing changed", (double)v);
		}
		return false;
	}
	return true;
}

bool KOVABox2DLimitOrReport(lua_State* L, float value) {
	if (std::isfinite(value) && value >= 0.0f) return true;
	int arg = FindArgument(L, [](double n) { return !(std::isfinite(n) && n >= 0.0); });
	KOVABox2DRefuse(L, "maximum force or torque %g (argument %d) is not a finite number of 0 or more; nothing changed",
	                arg ? lua_tonumber(L, arg) : (double)value, arg);
	return false;
}
