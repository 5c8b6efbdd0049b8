// KOVABox2DPrismaticJoint.cpp: the prismatic joint's limits and motor in script units.
#include <particles-physics/box2d/KOVABox2DPrismaticJoint.h>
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

void KOVABox2DPrismaticJoint::FillMethodTable(KOVALuaState& state) {
	KOVABox2DJoint::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"getJointSpeed", _getJointSpeed},
		{"getJointTranslation", _getJointTranslation},
		{"getLowerLimit", _getLowerLimit},
		{"getMotorForce", _getMotorForce},
		{"getMotorSpeed", _getMotorSpeed},
		{"getUpperLimit", _getUpperLimit},
		{"isLimitEnabled", _isLimitEnabled},
		{"isMotorEnabled", _isMotorEnabled},
		{"setLimit", _setLimit},
		{"setLimitEnabled", _setLimitEnabled},
		{"setMaxMotorForce", _setMaxMotorForce},
		{"setMotor", _setMotor},
		{"setMotorSpeed", _setMotorSpeed},
		{"setMotorEnabled", _setMotorEnabled},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: joint:getJointSpeed() -> units per second
int KOVABox2DPrismaticJoint::_getJointSpeed(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DPrismaticJoint, b2PrismaticJoint)
	state.PushFloat(joint->GetJointSpeed() / u);
	return 1;
}

/// Lua: joint:getJointTranslation() -> number
int KOVABox2DPrismaticJoint::_getJointTranslation(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DPrismaticJoint, b2PrismaticJoint)
	state.PushFloat(joint->GetJointTranslation() / u);
	return 1;
}

/// Lua: joint:getLowerLimit() -> number
int KOVABox2DPrismaticJoint::_getLowerLimit(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DPrismaticJoint, b2PrismaticJoint)
	state.PushFloat(joint->GetLowerLimit() / u);
	return 1;
}

/// Lua: joint:getMotorForce() -> number   (at the simulation's inverse step)
int KOVABox2DPrismaticJoint::_getMotorForce(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DPrismaticJoint, b2PrismaticJoint)
	state.PushFloat(joint->GetMotorForce(InverseTimeStep()) / u);
	return 1;
}

/// Lua: joint:getMotorSpeed() -> units per second
int KOVABox2DPrismaticJoint::_getMotorSpeed(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DPrismaticJoint, b2PrismaticJoint)
	state.PushFloat(joint->GetMotorSpeed() / u);
	return 1;
}

/// Lua: joint:getUpperLimit() -> number
int KOVABox2DPrismaticJoint::_getUpperLimit(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DPrismaticJoint, b2PrismaticJoint)
	state.PushFloat(joint->GetUpperLimit() / u);
	return 1;
}

/// Lua: joint:isLimitEnabled() -> boolean
int KOVABox2DPrismaticJoint::_isLimitEnabled(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DPrismaticJoint, b2PrismaticJoint)
	state.PushBool(joint->IsLimitEnabled());
	return 1;
}

/// Lua: joint:isMotorEnabled() -> boolean
int KOVABox2DPrismaticJoint::_isMotorEnabled(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DPrismaticJoint, b2PrismaticJoint)
	state.PushBool(joint->IsMotorEnabled());
	return 1;
}

/// Lua: joint:setLimit([lower = 0, upper = 0]) -> nil   (and switches the limit on; lower above
/// upper is refused)
int KOVABox2DPrismaticJoint::_setLimit(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DPrismaticJoint, b2PrismaticJoint)
	float lower = state.GetFloat(2, 0.0f) * u;
	float upper = state.GetFloat(3, 0.0f) * u;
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
int KOVABox2DPrismaticJoint::_setLimitEnabled(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DPrismaticJoint, b2PrismaticJoint)
	joint->EnableLimit(state.GetBool(2, true));
	return 0;
}

/// Lua: joint:setMaxMotorForce([force = 0]) -> nil   (negative refused)
int KOVABox2DPrismaticJoint::_setMaxMotorForce(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DPrismaticJoint, b2PrismaticJoint)
	float force = state.GetFloat(2, 0.0f) * u;
	if (KOVABox2DLimitOrReport(L, force)) joint->SetMaxMotorForce(force);
	return 0;
}

/// Lua: joint:setMotor([speed = 0, maxForce = 0, forceOn = false]) -> nil
/// (the motor runs when forceOn is true or the speed is not 0)
int KOVABox2DPrismaticJoint::_setMotor(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DPrismaticJoint, b2PrismaticJoint)
	float speed = state.GetFloat(2, 0.0f) * u;
	float force = state.GetFloat(3, 0.0f) * u;
	bool forceOn = state.GetBool(4, false);
	if (!KOVABox2DFiniteOrReport(L, {speed}) || !KOVABox2DLimitOrReport(L, force)) return 0;
	joint->SetMotorSpeed(speed);
	joint->SetMaxMotorForce(force);
	joint->EnableMotor(forceOn || speed != 0.0f);
	return 0;
}

/// Lua: joint:setMotorSpeed([speed = 0]) -> nil
int KOVABox2DPrismaticJoint::_setMotorSpeed(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DPrismaticJoint, b2PrismaticJoint)
	float speed = state.GetFloat(2, 0.0f) * u;
	if (KOVABox2DFiniteOrReport(L, {speed})) joint->SetMotorSpeed(speed);
	return 0;
}

/// Lua: joint:setMotorEnabled([flag = true]) -> nil
int KOVABox2DPrismaticJoint::_setMotorEnabled(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DPrismaticJoint, b2PrismaticJoint)
	joint->EnableMotor(state.GetBool(2, true));
	return 0;
}
