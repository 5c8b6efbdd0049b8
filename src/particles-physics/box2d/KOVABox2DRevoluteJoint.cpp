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

/// Lua: world:addRevoluteJoint(bodyA, bodyB, x, y) -> joint
int KOVABox2DRevoluteJoint::_addRevoluteJoint(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "UUUNN")
	KOVABox2DBody* bodyA;
	KOVABox2DBody* bodyB;
	if (!ReadBodies(state, bodyA, bodyB)) return 0;
	return PushNew(state, Make(*self, bodyA, bodyB, ReadVec(state, 4), L));
}

/// Lua: joint:getMotorTorque() -> number   (at the simulation's inverse step, ÷ u²)
int KOVABox2DRevoluteJoint::_getMotorTorque(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DRevoluteJoint, b2RevoluteJoint)
	state.PushFloat(joint->GetMotorTorque(InverseTimeStep()) / (u * u));
	return 1;
}

