// KOVABox2DPrismaticJoint.cpp: the prismatic joint's limits and motor in script units.
#include <particles-physics/box2d/KOVABox2DPrismaticJoint.h>
#include <particles-physics/box2d/KOVABox2DJointAccessors.h>
#include <particles-physics/box2d/KOVABox2DBody.h>
#include <particles-physics/box2d/KOVABox2DWorld.h>
#include <core/lua/KOVABinding.h>
#include <core/log/KOVAMessageCatalog.h>

KOVABox2DPrismaticJoint::KOVABox2DPrismaticJoint() {
	RTTI_BEGIN(KOVABox2DPrismaticJoint)
		RTTI_EXTEND(KOVABox2DJoint)
	RTTI_END
}

KOVABox2DPrismaticJoint::~KOVABox2DPrismaticJoint() {}

KOVABox2DPrismaticJoint* KOVABox2DPrismaticJoint::Make(KOVABox2DWorld& world, KOVABox2DBody* bodyA,
                                                       KOVABox2DBody* bodyB, b2Vec2 anchor, b2Vec2 axis,
                                                       lua_State* L) {
	if (!world.CanJoin(bodyA, bodyB, L)) return nullptr;
	b2Vec2 p = world.GetUnitsToMeters() * anchor;
	if (!KOVABox2DFiniteOrReport(L, {p.x, p.y, axis.x, axis.y})) return nullptr;
	b2PrismaticJointDef def;  // limit and motor off, their values 0
	def.Initialize(bodyA->GetBody(), bodyB->GetBody(), p, axis);
	KOVABox2DPrismaticJoint* joint = new KOVABox2DPrismaticJoint();
	world.AttachJoint(joint, def);
	return joint;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVABox2DPrismaticJoint : KOVABox2DJoint
/// Area: Physics (Box2D)
/// Lets body B slide along an axis fixed in body A, without rotating, with optional limits
/// and a motor.
/// KOVABox2DPrismaticJoint.new() makes only a blank joint on no bodies: its methods log the missing-instance message and return nothing.
/// Made by: world:addPrismaticJoint(bodyA, bodyB, x, y, axisX, axisY), such as world:addPrismaticJoint(world:addBody(KOVABox2DBody.STATIC, 0, 0), world:addBody(KOVABox2DBody.DYNAMIC, 1, 2), 0, 0, 1, 0)

/// Lua: joint:getJointSpeed() -> speed: number?
/// The sliding speed in world units per second.
/// Return: speed: the sliding speed along the axis, in world units per second; nothing once the
///     joint or one of its bodies is destroyed and for a blank joint (its class's new())

/// Lua: joint:getJointTranslation() -> translation: number?
/// How far body B has slid along the axis, in world units.
/// Return: translation: how far body B has slid along the axis from the anchor, in world units;
///     nothing once the joint or one of its bodies is destroyed and for a blank joint (its class's
///     new())

/// Lua: joint:getLowerLimit() -> lower: number?
/// The lower translation limit, in world units.
/// Return: lower: the lower translation limit, in world units along the axis; nothing once the
///     joint or one of its bodies is destroyed and for a blank joint (its class's new())

/// Lua: joint:getUpperLimit() -> upper: number?
/// The upper translation limit, in world units.
/// Return: upper: the upper translation limit, in world units along the axis; nothing once the
///     joint or one of its bodies is destroyed and for a blank joint (its class's new())

/// Lua: joint:getMotorSpeed() -> speed: number?
/// The motor's target speed in world units per second.
/// Return: speed: the motor's target speed, in world units per second along the axis; nothing once
///     the joint or one of its bodies is destroyed and for a blank joint (its class's new())

/// Lua: joint:isLimitEnabled() -> enabled: boolean?
/// True when the translation limits apply.
/// Return: enabled: true when the translation limits apply; nothing once the joint or one of its
///     bodies is destroyed and for a blank joint (its class's new())

/// Lua: joint:isMotorEnabled() -> enabled: boolean?
/// True when the motor runs.
/// Return: enabled: true when the motor runs; nothing once the joint or one of its bodies is
///     destroyed and for a blank joint (its class's new())

/// Lua: joint:setLimit([lower: number = 0, upper: number = 0]) -> nil
/// Sets the translation limits in world units and switches them on; lower above upper is
/// refused with a log line, limits unchanged, since Box2D asserts that the lower limit is not
/// above the upper.
/// Param: lower: the lower translation limit, in world units along the axis; absent means 0
/// Param: upper: the upper translation limit, in world units along the axis, not below lower;
///     absent means 0

/// Lua: joint:setLimitEnabled([enabled: boolean = true]) -> nil
/// Switches the translation limits on or off.
/// Param: enabled: true or absent switches the limits on; false switches them off

/// Lua: joint:setMaxMotorForce([force: number = 0]) -> nil
/// Sets the largest force the motor applies; a negative value is refused with a log line.
/// Param: force: the motor's largest force, in mass × world units per second squared, 0 or
///     more; absent means 0

/// Lua: joint:setMotor([speed: number = 0, maxForce: number = 0, forceOn: boolean = false]) -> nil
/// Sets the motor's speed (world units per second) and largest force; the motor runs when
/// forceOn is true or the speed is not 0.
/// Param: speed: the motor's target speed, in world units per second along the axis; absent
///     means 0
/// Param: maxForce: the motor's largest force, in mass × world units per second squared, 0 or
///     more; absent means 0
/// Param: forceOn: true runs the motor also at speed 0 (holding body B); absent means false

/// Lua: joint:setMotorSpeed([speed: number = 0]) -> nil
/// Sets the motor's target speed in world units per second.
/// Param: speed: the motor's target speed, in world units per second along the axis; absent
///     means 0

/// Lua: joint:setMotorEnabled([enabled: boolean = true]) -> nil
/// Switches the motor on or off.
/// Param: enabled: true or absent switches the motor on; false switches it off

void KOVABox2DPrismaticJoint::FillMethodTable(KOVALuaState& state) {
	KOVABox2DJoint::FillMethodTable(state);
	using Self = KOVABox2DPrismaticJoint;
	using B2 = b2PrismaticJoint;
	using Unit = KOVABox2DUnit;
	using Check = KOVABox2DCheck;
	namespace A = KOVABox2DJointAccess;
	luaL_Reg regTable[] = {
		// joint:getJointSpeed() -> units per second
		{"getJointSpeed", A::_getFloat<Self, B2, &B2::GetJointSpeed, Unit::PER_U>},
		// joint:getJointTranslation() -> number
		{"getJointTranslation", A::_getFloat<Self, B2, &B2::GetJointTranslation, Unit::PER_U>},
		// joint:getLowerLimit() -> number
		{"getLowerLimit", A::_getFloat<Self, B2, &B2::GetLowerLimit, Unit::PER_U>},
		{"getMotorForce", _getMotorForce},
		// joint:getMotorSpeed() -> units per second
		{"getMotorSpeed", A::_getFloat<Self, B2, &B2::GetMotorSpeed, Unit::PER_U>},
		// joint:getUpperLimit() -> number
		{"getUpperLimit", A::_getFloat<Self, B2, &B2::GetUpperLimit, Unit::PER_U>},
		// joint:isLimitEnabled() -> boolean
		{"isLimitEnabled", A::_getFlag<Self, B2, &B2::IsLimitEnabled>},
		// joint:isMotorEnabled() -> boolean
		{"isMotorEnabled", A::_getFlag<Self, B2, &B2::IsMotorEnabled>},
		// joint:setLimit([lower = 0, upper = 0]) -> nil   (and switches the limit on; lower above
		// upper is refused)
		{"setLimit", A::_setLimit<Self, B2, Unit::PER_U>},
		// joint:setLimitEnabled([flag = true]) -> nil
		{"setLimitEnabled", A::_setFlag<Self, B2, &B2::EnableLimit>},
		// joint:setMaxMotorForce([force = 0]) -> nil   (negative refused)
		{"setMaxMotorForce", A::_setFloat<Self, B2, &B2::SetMaxMotorForce, Unit::PER_U, Check::LIMIT>},
		// joint:setMotor([speed = 0, maxForce = 0, forceOn = false]) -> nil
		// (the motor runs when forceOn is true or the speed is not 0)
		{"setMotor", A::_setMotor<Self, B2, Unit::PER_U, &B2::SetMaxMotorForce, Unit::PER_U>},
		// joint:setMotorSpeed([speed = 0]) -> nil
		{"setMotorSpeed", A::_setFloat<Self, B2, &B2::SetMotorSpeed, Unit::PER_U, Check::FINITE>},
		// joint:setMotorEnabled([flag = true]) -> nil
		{"setMotorEnabled", A::_setFlag<Self, B2, &B2::EnableMotor>},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua class: KOVABox2DWorld

/// Lua: world:addPrismaticJoint(bodyA: KOVABox2DBody, bodyB: KOVABox2DBody, x: number, y: number, axisX: number, axisY: number) -> joint: KOVABox2DPrismaticJoint?
/// Joins two bodies at an anchor in world coordinates, body B sliding along the axis. Nothing
/// while the world steps or when a body is destroyed.
/// Param: bodyA: the body that carries the axis, a body of this world
/// Param: bodyB: the body that slides, another body of this world
/// Param: x: the x of the anchor, in world units
/// Param: y: the y of the anchor, in world units
/// Param: axisX: the x of the sliding direction in world coordinates (any length; the physics
///     library makes it a unit vector)
/// Param: axisY: the y of the sliding direction in world coordinates (any length; the physics
///     library makes it a unit vector)
/// Return: joint: the new joint; nothing while the world is locked, when a body is destroyed or
///     blank or of another world, or when a number is refused
int KOVABox2DPrismaticJoint::_addPrismaticJoint(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "UUUNNNN")
	KOVABox2DBody* bodyA;
	KOVABox2DBody* bodyB;
	if (!ReadBodies(state, bodyA, bodyB)) return 0;
	return PushNew(state, Make(*self, bodyA, bodyB, ReadVec(state, 4), ReadVec(state, 6), L));
}

/// Lua class: KOVABox2DPrismaticJoint

/// Lua: joint:getMotorForce() -> force: number?
/// The force the motor applied in the last step.
/// Return: force: the motor's force in the last step, in mass × world units per second squared;
///     nothing once the joint or one of its bodies is destroyed and for a blank joint (its class's
///     new())
int KOVABox2DPrismaticJoint::_getMotorForce(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DPrismaticJoint, b2PrismaticJoint)
	state.PushFloat(joint->GetMotorForce(InverseTimeStep()) / u);
	return 1;
}

