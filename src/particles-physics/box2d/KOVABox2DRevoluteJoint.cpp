// KOVABox2DRevoluteJoint.cpp: the revolute joint's limits and motor, angles in degrees.
#include <particles-physics/box2d/KOVABox2DRevoluteJoint.h>
#include <particles-physics/box2d/KOVABox2DJointAccessors.h>
#include <particles-physics/box2d/KOVABox2DBody.h>
#include <particles-physics/box2d/KOVABox2DWorld.h>
#include <core/lua/KOVABinding.h>
#include <core/log/KOVAMessageCatalog.h>

KOVABox2DRevoluteJoint::KOVABox2DRevoluteJoint() {
	RTTI_BEGIN(KOVABox2DRevoluteJoint)
		RTTI_EXTEND(KOVABox2DJoint)
	RTTI_END
}

KOVABox2DRevoluteJoint::~KOVABox2DRevoluteJoint() {}

KOVABox2DRevoluteJoint* KOVABox2DRevoluteJoint::Make(KOVABox2DWorld& world, KOVABox2DBody* bodyA,
                                                     KOVABox2DBody* bodyB, b2Vec2 anchor, lua_State* L) {
	if (!world.CanJoin(bodyA, bodyB, L)) return nullptr;
	b2Vec2 p = world.GetUnitsToMeters() * anchor;
	if (!KOVABox2DFiniteOrReport(L, {p.x, p.y})) return nullptr;
	b2RevoluteJointDef def;  // limit and motor off, their values 0
	def.Initialize(bodyA->GetBody(), bodyB->GetBody(), p);
	KOVABox2DRevoluteJoint* joint = new KOVABox2DRevoluteJoint();
	world.AttachJoint(joint, def);
	return joint;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVABox2DRevoluteJoint : KOVABox2DJoint
/// Area: Physics (Box2D)
/// Pins two bodies together at a point they turn about, with optional angle limits and a motor.
/// KOVABox2DRevoluteJoint.new() makes only a blank joint on no bodies: its methods log the missing-instance message and return nothing.
/// Made by: world:addRevoluteJoint(bodyA, bodyB, x, y), such as world:addRevoluteJoint(world:addBody(KOVABox2DBody.STATIC, 0, 0), world:addBody(KOVABox2DBody.DYNAMIC, 1, 2), 0, 0)

/// Lua: joint:getJointAngle() -> degrees: number?
/// Body B's angle less body A's, less the angle between them when joined.
/// Return: degrees: the relative angle, in degrees counter-clockwise (0 as joined); nothing once
///     the joint or one of its bodies is destroyed and for a blank joint (its class's new())

/// Lua: joint:getJointSpeed() -> degreesPerSecond: number?
/// The speed of the relative rotation.
/// Return: degreesPerSecond: the relative rotation speed, in degrees per second counter-clockwise;
///     nothing once the joint or one of its bodies is destroyed and for a blank joint (its class's
///     new())

/// Lua: joint:getLowerLimit() -> degrees: number?
/// The lower angle limit.
/// Return: degrees: the lower angle limit, in degrees; nothing once the joint or one of its bodies
///     is destroyed and for a blank joint (its class's new())

/// Lua: joint:getUpperLimit() -> degrees: number?
/// The upper angle limit.
/// Return: degrees: the upper angle limit, in degrees; nothing once the joint or one of its bodies
///     is destroyed and for a blank joint (its class's new())

/// Lua: joint:getMotorSpeed() -> degreesPerSecond: number?
/// The motor's target speed.
/// Return: degreesPerSecond: the motor's target speed, in degrees per second counter-clockwise;
///     nothing once the joint or one of its bodies is destroyed and for a blank joint (its class's
///     new())

/// Lua: joint:isLimitEnabled() -> enabled: boolean?
/// True when the angle limits apply.
/// Return: enabled: true when the angle limits apply; nothing once the joint or one of its bodies
///     is destroyed and for a blank joint (its class's new())

/// Lua: joint:isMotorEnabled() -> enabled: boolean?
/// True when the motor runs.
/// Return: enabled: true when the motor runs; nothing once the joint or one of its bodies is
///     destroyed and for a blank joint (its class's new())

/// Lua: joint:setLimit([lower: number = 0, upper: number = 0]) -> nil
/// Sets the angle limits in degrees and switches them on; lower above upper is refused with a
/// log line, limits unchanged, since Box2D asserts that the lower limit is not above the upper.
/// Param: lower: the lower angle limit, in degrees from the angle as joined; absent means 0
/// Param: upper: the upper angle limit, in degrees, not below lower; absent means 0

/// Lua: joint:setLimitEnabled([enabled: boolean = true]) -> nil
/// Switches the angle limits on or off.
/// Param: enabled: true or absent switches the limits on; false switches them off

/// Lua: joint:setMaxMotorTorque([torque: number = 0]) -> nil
/// Sets the largest torque the motor applies; a negative value is refused with a log line.
/// Param: torque: the motor's largest torque, in mass × square world units per second squared,
///     0 or more; absent means 0

/// Lua: joint:setMotor([degreesPerSecond: number = 0, maxTorque: number = 0, forceOn: boolean = false]) -> nil
/// Sets the motor's speed and largest torque; the motor runs when forceOn is true or the speed
/// is not 0.
/// Param: degreesPerSecond: the motor's target speed, in degrees per second counter-clockwise;
///     absent means 0
/// Param: maxTorque: the motor's largest torque, in mass × square world units per second
///     squared, 0 or more; absent means 0
/// Param: forceOn: true runs the motor also at speed 0 (holding the angle); absent means false

/// Lua: joint:setMotorSpeed([degreesPerSecond: number = 0]) -> nil
/// Sets the motor's target speed.
/// Param: degreesPerSecond: the motor's target speed, in degrees per second counter-clockwise;
///     absent means 0

/// Lua: joint:setMotorEnabled([enabled: boolean = true]) -> nil
/// Switches the motor on or off.
/// Param: enabled: true or absent switches the motor on; false switches it off

void KOVABox2DRevoluteJoint::FillMethodTable(KOVALuaState& state) {
	KOVABox2DJoint::FillMethodTable(state);
	using Self = KOVABox2DRevoluteJoint;
	using B2 = b2RevoluteJoint;
	using Unit = KOVABox2DUnit;
	using Check = KOVABox2DCheck;
	namespace A = KOVABox2DJointAccess;
	luaL_Reg regTable[] = {
		// joint:getJointAngle() -> degrees   (angle B - angle A - reference angle)
		{"getJointAngle", A::_getFloat<Self, B2, &B2::GetJointAngle, Unit::DEGREES>},
		// joint:getJointSpeed() -> degrees per second
		{"getJointSpeed", A::_getFloat<Self, B2, &B2::GetJointSpeed, Unit::DEGREES>},
		// joint:getLowerLimit() -> degrees
		{"getLowerLimit", A::_getFloat<Self, B2, &B2::GetLowerLimit, Unit::DEGREES>},
		// joint:getMotorSpeed() -> degrees per second
		{"getMotorSpeed", A::_getFloat<Self, B2, &B2::GetMotorSpeed, Unit::DEGREES>},
		{"getMotorTorque", _getMotorTorque},
		// joint:getUpperLimit() -> degrees
		{"getUpperLimit", A::_getFloat<Self, B2, &B2::GetUpperLimit, Unit::DEGREES>},
		// joint:isLimitEnabled() -> boolean
		{"isLimitEnabled", A::_getFlag<Self, B2, &B2::IsLimitEnabled>},
		// joint:isMotorEnabled() -> boolean
		{"isMotorEnabled", A::_getFlag<Self, B2, &B2::IsMotorEnabled>},
		// joint:setLimit([lower = 0, upper = 0]) -> nil   (degrees; switches the limit on; lower
		// above upper is refused)
		{"setLimit", A::_setLimit<Self, B2, Unit::DEGREES>},
		// joint:setLimitEnabled([flag = true]) -> nil
		{"setLimitEnabled", A::_setFlag<Self, B2, &B2::EnableLimit>},
		// joint:setMaxMotorTorque([torque = 0]) -> nil   (negative refused)
		{"setMaxMotorTorque", A::_setFloat<Self, B2, &B2::SetMaxMotorTorque, Unit::PER_U2, Check::LIMIT>},
		// joint:setMotor([degreesPerSecond = 0, maxTorque = 0, forceOn = false]) -> nil
		// (the motor runs when forceOn is true or the speed is not 0)
		{"setMotor", A::_setMotor<Self, B2, Unit::DEGREES, &B2::SetMaxMotorTorque, Unit::PER_U2>},
		// joint:setMotorSpeed([degreesPerSecond = 0]) -> nil
		{"setMotorSpeed", A::_setFloat<Self, B2, &B2::SetMotorSpeed, Unit::DEGREES, Check::FINITE>},
		// joint:setMotorEnabled([flag = true]) -> nil
		{"setMotorEnabled", A::_setFlag<Self, B2, &B2::EnableMotor>},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua class: KOVABox2DWorld

/// Lua: world:addRevoluteJoint(bodyA: KOVABox2DBody, bodyB: KOVABox2DBody, x: number, y: number) -> joint: KOVABox2DRevoluteJoint?
/// Pins two bodies together at a point in world coordinates. Nothing while the world steps or
/// when a body is destroyed.
/// Param: bodyA: the first body to pin, a body of this world
/// Param: bodyB: the second body to pin, another body of this world
/// Param: x: the x of the pin, in world units
/// Param: y: the y of the pin, in world units
/// Return: joint: the new joint; nothing while the world is locked, when a body is destroyed or
///     blank or of another world, or when a number is refused
int KOVABox2DRevoluteJoint::_addRevoluteJoint(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "UUUNN")
	KOVABox2DBody* bodyA;
	KOVABox2DBody* bodyB;
	if (!ReadBodies(state, bodyA, bodyB)) return 0;
	return PushNew(state, Make(*self, bodyA, bodyB, ReadVec(state, 4), L));
}

/// Lua class: KOVABox2DRevoluteJoint

/// Lua: joint:getMotorTorque() -> torque: number?
/// The torque the motor applied in the last step.
/// Return: torque: the motor's torque in the last step, in mass × square world units per second
///     squared; nothing once the joint or one of its bodies is destroyed and for a blank joint (its
///     class's new())
int KOVABox2DRevoluteJoint::_getMotorTorque(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DRevoluteJoint, b2RevoluteJoint)
	state.PushFloat(joint->GetMotorTorque(InverseTimeStep()) / (u * u));
	return 1;
}

