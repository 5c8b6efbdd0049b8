// KOVABox2DFrictionJoint.cpp: the friction joint's limits in script units.
#include <particles-physics/box2d/KOVABox2DFrictionJoint.h>
#include <particles-physics/box2d/KOVABox2DJointAccessors.h>
#include <particles-physics/box2d/KOVABox2DBody.h>
#include <particles-physics/box2d/KOVABox2DWorld.h>
#include <core/lua/KOVABinding.h>
#include <core/log/KOVAMessageCatalog.h>

KOVABox2DFrictionJoint::KOVABox2DFrictionJoint() {
	RTTI_BEGIN(KOVABox2DFrictionJoint)
		RTTI_EXTEND(KOVABox2DJoint)
	RTTI_END
}

KOVABox2DFrictionJoint::~KOVABox2DFrictionJoint() {}

KOVABox2DFrictionJoint* KOVABox2DFrictionJoint::Make(KOVABox2DWorld& world, KOVABox2DBody* bodyA,
                                                     KOVABox2DBody* bodyB, b2Vec2 anchor, float maxForce,
                                                     float maxTorque, lua_State* L) {
	if (!world.CanJoin(bodyA, bodyB, L)) return nullptr;
	float u = world.GetUnitsToMeters();
	b2Vec2 p = u * anchor;
	float force = maxForce * u, torque = maxTorque * u * u;
	if (!KOVABox2DFiniteOrReport(L, {p.x, p.y}) || !KOVABox2DLimitOrReport(L, force) || !KOVABox2DLimitOrReport(L, torque)) return nullptr;

	b2FrictionJointDef def;
	def.Initialize(bodyA->GetBody(), bodyB->GetBody(), p);
	def.maxForce = force;
	def.maxTorque = torque;
	KOVABox2DFrictionJoint* joint = new KOVABox2DFrictionJoint();
	world.AttachJoint(joint, def);
	return joint;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVABox2DFrictionJoint : KOVABox2DJoint
/// Area: Physics (Box2D)
/// Resists the relative movement and rotation of two bodies, like friction seen from above. Its
/// accessors are published with a leading underscore, as scripts have always called them.
/// KOVABox2DFrictionJoint.new() makes only a blank joint on no bodies: its methods log the missing-instance message and return nothing.
/// Made by: world:addFrictionJoint(bodyA, bodyB, x, y), such as world:addFrictionJoint(world:addBody(KOVABox2DBody.STATIC, 0, 0), world:addBody(KOVABox2DBody.DYNAMIC, 1, 2), 0, 0)

/// Lua: joint:_getMaxForce() -> force: number?
/// The largest friction force the joint applies.
/// Return: force: the largest friction force, in mass × world units per second squared; nothing
///     once the joint or one of its bodies is destroyed and for a blank joint (its class's new())

/// Lua: joint:_getMaxTorque() -> torque: number?
/// The largest friction torque the joint applies.
/// Return: torque: the largest friction torque, in mass × square world units per second squared;
///     nothing once the joint or one of its bodies is destroyed and for a blank joint (its class's
///     new())

/// Lua: joint:_setMaxForce([force: number = 0]) -> nil
/// Sets the largest friction force; a negative value is refused with a log line.
/// Param: force: the largest friction force, in mass × world units per second squared, 0 or
///     more; absent means 0

/// Lua: joint:_setMaxTorque([torque: number = 0]) -> nil
/// Sets the largest friction torque; a negative value is refused with a log line.
/// Param: torque: the largest friction torque, in mass × square world units per second squared,
///     0 or more; absent means 0

void KOVABox2DFrictionJoint::FillMethodTable(KOVALuaState& state) {
	KOVABox2DJoint::FillMethodTable(state);
	using Self = KOVABox2DFrictionJoint;
	using B2 = b2FrictionJoint;
	using Unit = KOVABox2DUnit;
	using Check = KOVABox2DCheck;
	namespace A = KOVABox2DJointAccess;
	luaL_Reg regTable[] = {
		// joint:_getMaxForce() -> number
		{"_getMaxForce", A::_getFloat<Self, B2, &B2::GetMaxForce, Unit::PER_U>},
		// joint:_getMaxTorque() -> number
		{"_getMaxTorque", A::_getFloat<Self, B2, &B2::GetMaxTorque, Unit::PER_U2>},
		// joint:_setMaxForce([force = 0]) -> nil   (negative refused)
		{"_setMaxForce", A::_setFloat<Self, B2, &B2::SetMaxForce, Unit::PER_U, Check::LIMIT>},
		// joint:_setMaxTorque([torque = 0]) -> nil   (negative refused)
		{"_setMaxTorque", A::_setFloat<Self, B2, &B2::SetMaxTorque, Unit::PER_U2, Check::LIMIT>},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua class: KOVABox2DWorld

/// Lua: world:addFrictionJoint(bodyA: KOVABox2DBody, bodyB: KOVABox2DBody, x: number, y: number, [maxForce: number = 0, maxTorque: number = 0]) -> joint: KOVABox2DFrictionJoint?
/// Joins two bodies with friction at an anchor in world coordinates. Nothing while the world
/// steps (the locked-world message) or when a body is destroyed.
/// Param: bodyA: the first body to join, a body of this world
/// Param: bodyB: the second body to join, another body of this world
/// Param: x: the x of the anchor, in world units
/// Param: y: the y of the anchor, in world units
/// Param: maxForce: the largest friction force, in mass × world units per second squared, 0 or
///     more; absent means 0 (no friction force)
/// Param: maxTorque: the largest friction torque, in mass × square world units per second
///     squared, 0 or more; absent means 0 (no friction torque)
/// Return: joint: the new joint; nothing while the world is locked, when a body is destroyed or
///     blank or of another world, or when a number is refused
int KOVABox2DFrictionJoint::_addFrictionJoint(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "UUUNN")
	KOVABox2DBody* bodyA;
	KOVABox2DBody* bodyB;
	if (!ReadBodies(state, bodyA, bodyB)) return 0;
	return PushNew(state, Make(*self, bodyA, bodyB, ReadVec(state, 4),
	                           state.GetFloat(6, 0.0f), state.GetFloat(7, 0.0f), L));
}

