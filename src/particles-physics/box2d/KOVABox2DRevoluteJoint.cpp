// KOVABox2DRevoluteJoint.cpp: the revolute joint's limits and motor, angles in degrees.
#include <particles-physics/box2d/KOVABox2DRevoluteJoint.h>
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
	luaL_Reg regTable[] = {
		{"getJointAngle", _getJointAngle},
		{"getJointSpeed", _getJointSpeed},
		{"getLowerLimit", _getLowerLimit},
		{"getMotorSpeed", _getMotorSpeed},
		{"getMotorTorque", _getMotorTorque},
		{"getUpperLimit", _getUpperLimit},
		{"isLimitEnabled", _isLimitEnabled},
		{"isMotorEnabled", _isMotorEnabled},
		{"setLimit", _setLimit},
		{"setLimitEnabled", _setLimitEnabled},
		{"setMaxMotorTorque", _setMaxMotorTorque},
		{"setMotor", _setMotor},
		{"setMotorSpeed", _setMotorSpeed},
		{"setMotorEnabled", _setMotorEnabled},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: joint:getJointAngle() -> degrees   (angle B - angle A - reference angle)
int KOVABox2DRevoluteJoint::_getJointAngle(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DRevoluteJoint, b2RevoluteJoint)
	state.PushFloat(joint->GetJointAngle() * RAD_TO_DEG);
	return 1;
}

/// Lua: joint:getJointSpeed() -> degrees per second
int KOVABox2DRevoluteJoint::_getJointSpeed(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DRevoluteJoint, b2RevoluteJoint)
	state.PushFloat(joint->GetJointSpeed() * RAD_TO_DEG);
	return 1;
}

/// Lua: joint:getLowerLimit() -> degrees
int KOVABox2DRevoluteJoint::_getLowerLimit(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DRevoluteJoint, b2RevoluteJoint)
	state.PushFloat(joint->GetLowerLimit() * RAD_TO_DEG);
	return 1;
}

/// Lua: joint:getMotorSpeed() -> degrees per second
int KOVABox2DRevoluteJoint::_getMotorSpeed(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DRevoluteJoint, b2RevoluteJoint)
	state.PushFloat(joint->GetMotorSpeed() * RAD_TO_DEG);
	return 1;
}

/// Lua: joint:getMotorTorque() -> number   (at the simulation's inverse step, ÷ u²)
int KOVABox2DRevoluteJoint::_getMotorTorque(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DRevoluteJoint, b2RevoluteJoint)
	state.PushFloat(joint->GetMotorTorque(InverseTimeStep()) / (u * u));
	return 1;
}

/// Lua: joint:getUpperLimit() -> degrees
int KOVABox2DRevoluteJoint::_getUpperLimit(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DRevoluteJoint, b2RevoluteJoint)
	state.PushFloat(joint->GetUpperLimit() * RAD_TO_DEG);
	return 1;
}

/// Lua: joint:isLimitEnabled() -> boolean
int KOVABox2DRevoluteJoint::_isLimitEnabled(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DRevoluteJoint, b2RevoluteJoint)
	state.PushBool(joint->IsLimitEnabled());
	return 1;
}

/// Lua: joint:isMotorEnabled() -> boolean
int KOVABox2DRevoluteJoint::_isMotorEnabled(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DRevoluteJoint, b2RevoluteJoint)
	state.PushBool(joint->IsMotorEnabled());
	return 1;
}

/// Lua: joint:setLimit([lower = 0, upper = 0]) -> nil   (degrees; switches the limit on; lower
/// above upper is refused)
int KOVABox2DRevoluteJoint::_setLimit(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DRevoluteJoint, b2RevoluteJoint)
	float lower = state.GetFloat(2, 0.0f) * DEG_TO_RAD;
	float upper = state.GetFloat(3, 0.0f) * DEG_TO_RAD;
	if (!KOVABox2DFiniteOrReport(L, {lower, upper})) return 0;
	if (lower > upper) {
		KOVABox2DRefuse(L, "lower limit %g is above upper limit %g; limits unchanged", (double)state.GetFloat(2, 0.0f),
		                (double)state.GetFloat(3, 0.0f));
		return 0;
	}
	joint->SetLimits(lower, upper);
	joint->EnableLimit(true);
	return 0;
}

/// Lua: joint:setLimitEnabled([flag = true]) -> nil
int KOVABox2DRevoluteJoint::_setLimitEnabled(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DRevoluteJoint, b2RevoluteJoint)
	joint->EnableLimit(state.GetBool(2, true));
	return 0;
}

/// Lua: joint:setMaxMotorTorque([torque = 0]) -> nil   (negative refused)
int KOVABox2DRevoluteJoint::_setMaxMotorTorque(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DRevoluteJoint, b2RevoluteJoint)
	float torque = state.GetFloat(2, 0.0f) * u * u;
	if (KOVABox2DLimitOrReport(L, torque)) joint->SetMaxMotorTorque(torque);
	return 0;
}

/// Lua: joint:setMotor([degreesPerSecond = 0, maxTorque = 0, forceOn = false]) -> nil
/// (the motor runs when forceOn is true or the speed is not 0)
int KOVABox2DRevoluteJoint::_setMotor(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DRevoluteJoint, b2RevoluteJoint)
	float speed = state.GetFloat(2, 0.0f) * DEG_TO_RAD;
	float torque = state.GetFloat(3, 0.0f) * u * u;
	bool forceOn = state.GetBool(4, false);
	if (!KOVABox2DFiniteOrReport(L, {speed}) || !KOVABox2DLimitOrReport(L, torque)) return 0;
	joint->SetMotorSpeed(speed);
	joint->SetMaxMotorTorque(torque);
	joint->EnableMotor(forceOn || speed != 0.0f);
	return 0;
}

/// Lua: joint:setMotorSpeed([degreesPerSecond = 0]) -> nil
int KOVABox2DRevoluteJoint::_setMotorSpeed(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DRevoluteJoint, b2RevoluteJoint)
	float speed = state.GetFloat(2, 0.0f) * DEG_TO_RAD;
	if (KOVABox2DFiniteOrReport(L, {speed})) joint->SetMotorSpeed(speed);
	return 0;
}

/// Lua: joint:setMotorEnabled([flag = true]) -> nil
int KOVABox2DRevoluteJoint::_setMotorEnabled(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DRevoluteJoint, b2RevoluteJoint)
	joint->EnableMotor(state.GetBool(2, true));
	return 0;
}
