// KOVABox2DWheelJoint.cpp: the wheel joint; its suspension spring is worked out before every
// step from the effective mass along the axis, as the joint solver measures it.
#include <particles-physics/box2d/KOVABox2DWheelJoint.h>
#include <particles-physics/box2d/KOVABox2DJointAccessors.h>
#include <particles-physics/box2d/KOVABox2DBody.h>
#include <particles-physics/box2d/KOVABox2DWorld.h>
#include <core/lua/KOVABinding.h>
#include <core/log/KOVAMessageCatalog.h>

KOVABox2DWheelJoint::KOVABox2DWheelJoint() {
	RTTI_BEGIN(KOVABox2DWheelJoint)
		RTTI_EXTEND(KOVABox2DJoint)
	RTTI_END
}

KOVABox2DWheelJoint::~KOVABox2DWheelJoint() {}

KOVABox2DWheelJoint* KOVABox2DWheelJoint::Make(KOVABox2DWorld& world, KOVABox2DBody* bodyA, KOVABox2DBody* bodyB,
                                               b2Vec2 anchor, b2Vec2 axis, lua_State* L) {
	if (!world.CanJoin(bodyA, bodyB, L)) return nullptr;
	b2Vec2 p = world.GetUnitsToMeters() * anchor;
	if (!KOVABox2DFiniteOrReport(L, {p.x, p.y, axis.x, axis.y})) return nullptr;
	b2WheelJointDef def;  // motor off, speed and torque 0
	def.Initialize(bodyA->GetBody(), bodyB->GetBody(), p, axis);
	KOVABox2DWheelJoint* joint = new KOVABox2DWheelJoint();
	world.AttachJoint(joint, def);
	joint->BeforeStep(0.0f);
	return joint;
}

void KOVABox2DWheelJoint::BeforeStep(float dt) {
	b2WheelJoint* joint = static_cast<b2WheelJoint*>(mJoint);
	if (!joint) return;
	b2Body* bodyA = joint->GetBodyA();
	b2Body* bodyB = joint->GetBodyB();
	b2Vec2 pA = bodyA->GetWorldPoint(joint->GetLocalAnchorA());
	b2Vec2 pB = bodyB->GetWorldPoint(joint->GetLocalAnchorB());
	b2Vec2 axis = bodyA->GetWorldVector(joint->GetLocalAxisA());
	b2Vec2 rA = pA - bodyA->GetWorldCenter();
	b2Vec2 rB = pB - bodyB->GetWorldCenter();
	float sAx = b2Cross(pB - pA + rA, axis);
	float sBx = b2Cross(rB, axis);
	float invMass = InverseMass(bodyA) + InverseMass(bodyB) + InverseInertia(bodyA) * sAx * sAx +
	                InverseInertia(bodyB) * sBx * sBx;
	float mass = invMass > 0.0f ? 1.0f / invMass : 0.0f;
	float stiffness, damping;
	SpringFor(mass, mFrequency, mDampingRatio, stiffness, damping);
	joint->SetStiffness(stiffness);
	joint->SetDamping(damping);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVABox2DWheelJoint : KOVABox2DJoint
/// Area: Physics (Box2D)
/// A wheel: body B turns freely (or by a motor) and is held to an axis of body A by a spring,
/// like a car's suspension.
/// KOVABox2DWheelJoint.new() makes only a blank joint on no bodies: its methods log the missing-instance message and return nothing.
/// Made by: world:addWheelJoint(bodyA, bodyB, x, y, axisX, axisY), such as world:addWheelJoint(world:addBody(KOVABox2DBody.STATIC, 0, 0), world:addBody(KOVABox2DBody.DYNAMIC, 1, 2), 0, 0, 0, 1)

/// Lua: joint:getJointSpeed() -> speed: number?
/// The relative angular speed of the bodies in radians per second divided by the meter factor,
/// as scripts have always read it.
/// Return: speed: the relative angular speed in radians per second divided by the units-to-meters
///     factor (not degrees, unlike the motor speed); nothing once the joint or one of its bodies is
///     destroyed and for a blank joint (its class's new())

/// Lua: joint:getJointTranslation() -> translation: number?
/// How far body B has moved along the axis, in world units.
/// Return: translation: how far body B has moved along the axis from the anchor, in world units;
///     nothing once the joint or one of its bodies is destroyed and for a blank joint (its class's
///     new())

/// Lua: joint:getMaxMotorTorque() -> torque: number?
/// The largest torque the motor applies.
/// Return: torque: the motor's largest torque, in mass × square world units per second squared;
///     nothing once the joint or one of its bodies is destroyed and for a blank joint (its class's
///     new())

/// Lua: joint:getMotorSpeed() -> degreesPerSecond: number?
/// The motor's target speed.
/// Return: degreesPerSecond: the motor's target speed, in degrees per second counter-clockwise;
///     nothing once the joint or one of its bodies is destroyed and for a blank joint (its class's
///     new())

/// Lua: joint:isMotorEnabled() -> enabled: boolean?
/// True when the motor runs.
/// Return: enabled: true when the motor runs; nothing once the joint or one of its bodies is
///     destroyed and for a blank joint (its class's new())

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
/// Param: forceOn: true runs the motor also at speed 0 (braking the wheel); absent means false

/// Lua: joint:setMotorEnabled([enabled: boolean = true]) -> nil
/// Switches the motor on or off.
/// Param: enabled: true or absent switches the motor on; false switches it off

/// Lua: joint:setMotorSpeed([degreesPerSecond: number = 0]) -> nil
/// Sets the motor's target speed.
/// Param: degreesPerSecond: the motor's target speed, in degrees per second counter-clockwise;
///     absent means 0

void KOVABox2DWheelJoint::FillMethodTable(KOVALuaState& state) {
	KOVABox2DJoint::FillMethodTable(state);
	using Self = KOVABox2DWheelJoint;
	using B2 = b2WheelJoint;
	using Unit = KOVABox2DUnit;
	using Check = KOVABox2DCheck;
	namespace A = KOVABox2DJointAccess;
	luaL_Reg regTable[] = {
		// joint:getJointSpeed() -> number   (angular velocity of B - of A, radians per second ÷ u,
		// as scripts have always read it)
		{"getJointSpeed", A::_getFloat<Self, B2, &B2::GetJointAngularSpeed, Unit::PER_U>},
		// joint:getJointTranslation() -> number   (along the axis)
		{"getJointTranslation", A::_getFloat<Self, B2, &B2::GetJointTranslation, Unit::PER_U>},
		// joint:getMaxMotorTorque() -> number
		{"getMaxMotorTorque", A::_getFloat<Self, B2, &B2::GetMaxMotorTorque, Unit::PER_U2>},
		// joint:getMotorSpeed() -> degrees per second
		{"getMotorSpeed", A::_getFloat<Self, B2, &B2::GetMotorSpeed, Unit::DEGREES>},
		{"getMotorTorque", _getMotorTorque},
		{"getSpringDampingRatio", _getSpringDampingRatio},
		{"getSpringFrequencyHz", _getSpringFrequencyHz},
		// joint:isMotorEnabled() -> boolean
		{"isMotorEnabled", A::_getFlag<Self, B2, &B2::IsMotorEnabled>},
		// joint:setMaxMotorTorque([torque = 0]) -> nil   (negative refused)
		{"setMaxMotorTorque", A::_setFloat<Self, B2, &B2::SetMaxMotorTorque, Unit::PER_U2, Check::LIMIT>},
		// joint:setMotor([degreesPerSecond = 0, maxTorque = 0, forceOn = false]) -> nil
		{"setMotor", A::_setMotor<Self, B2, Unit::DEGREES, &B2::SetMaxMotorTorque, Unit::PER_U2>},
		// joint:setMotorEnabled([flag = true]) -> nil
		{"setMotorEnabled", A::_setFlag<Self, B2, &B2::EnableMotor>},
		// joint:setMotorSpeed([degreesPerSecond = 0]) -> nil
		{"setMotorSpeed", A::_setFloat<Self, B2, &B2::SetMotorSpeed, Unit::DEGREES, Check::FINITE>},
		{"setSpringDampingRatio", _setSpringDampingRatio},
		{"setSpringFrequencyHz", _setSpringFrequencyHz},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua class: KOVABox2DWorld

/// Lua: world:addWheelJoint(bodyA: KOVABox2DBody, bodyB: KOVABox2DBody, x: number, y: number, axisX: number, axisY: number) -> joint: KOVABox2DWheelJoint?
/// Joins a wheel (body B) at a point in world coordinates, its suspension along the axis.
/// Nothing while the world steps or when a body is destroyed.
/// Param: bodyA: the body that carries the axis (the chassis), a body of this world
/// Param: bodyB: the wheel, another body of this world
/// Param: x: the x of the wheel's anchor, in world units
/// Param: y: the y of the wheel's anchor, in world units
/// Param: axisX: the x of the suspension's direction in world coordinates (any length; the
///     physics library makes it a unit vector)
/// Param: axisY: the y of the suspension's direction in world coordinates (any length; the
///     physics library makes it a unit vector)
/// Return: joint: the new joint, its spring at 2 hertz and damping ratio 0.7; nothing while the
///     world is locked, when a body is destroyed or blank or of another world, or when a number is
///     refused
int KOVABox2DWheelJoint::_addWheelJoint(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "UUUNNNN")
	KOVABox2DBody* bodyA;
	KOVABox2DBody* bodyB;
	if (!ReadBodies(state, bodyA, bodyB)) return 0;
	return PushNew(state, Make(*self, bodyA, bodyB, ReadVec(state, 4), ReadVec(state, 6), L));
}

/// Lua class: KOVABox2DWheelJoint

/// Lua: joint:getMotorTorque() -> torque: number?
/// The torque the motor applied in the last step.
/// Return: torque: the motor's torque in the last step, in mass × square world units per second
///     squared; nothing once the joint or one of its bodies is destroyed and for a blank joint (its
///     class's new())
int KOVABox2DWheelJoint::_getMotorTorque(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DWheelJoint, b2WheelJoint)
	state.PushFloat(joint->GetMotorTorque(InverseTimeStep()) / (u * u));
	return 1;
}

/// Lua: joint:getSpringDampingRatio() -> ratio: number?
/// The suspension spring's damping ratio.
/// Return: ratio: the suspension spring's damping ratio (0: none, 1: critical; 0.7 at first);
///     nothing once the joint or one of its bodies is destroyed and for a blank joint (its class's
///     new())
int KOVABox2DWheelJoint::_getSpringDampingRatio(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DWheelJoint, b2WheelJoint)
	state.PushFloat(self->mDampingRatio);
	return 1;
}

/// Lua: joint:getSpringFrequencyHz() -> hertz: number?
/// The suspension spring's frequency.
/// Return: hertz: the suspension spring's frequency in hertz (2 at first; 0: no spring); nothing
///     once the joint or one of its bodies is destroyed and for a blank joint (its class's new())
int KOVABox2DWheelJoint::_getSpringFrequencyHz(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DWheelJoint, b2WheelJoint)
	state.PushFloat(self->mFrequency);
	return 1;
}

/// Lua: joint:setSpringDampingRatio([ratio: number = 0]) -> nil
/// Sets the suspension spring's damping ratio.
/// Param: ratio: the suspension spring's damping ratio (0: none, 1: critical), used from the
///     next step; absent means 0
int KOVABox2DWheelJoint::_setSpringDampingRatio(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DWheelJoint, b2WheelJoint)
	float ratio = state.GetFloat(2, 0.0f);
	if (KOVABox2DFiniteOrReport(L, {ratio})) self->mDampingRatio = ratio;
	return 0;
}

/// Lua: joint:setSpringFrequencyHz([hertz: number = 0]) -> nil
/// Sets the suspension spring's frequency.
/// Param: hertz: the suspension spring's frequency in hertz, used from the next step; 0 or
///     absent means no spring
int KOVABox2DWheelJoint::_setSpringFrequencyHz(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DWheelJoint, b2WheelJoint)
	float hertz = state.GetFloat(2, 0.0f);
	if (KOVABox2DFiniteOrReport(L, {hertz})) self->mFrequency = hertz;
	return 0;
}
