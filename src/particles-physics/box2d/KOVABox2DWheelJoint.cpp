// KOVABox2DWheelJoint.cpp: the wheel joint; its suspension spring is worked out before every
// step from the effective mass along the axis, as the joint solver measures it.
#include <particles-physics/box2d/KOVABox2DWheelJoint.h>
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

void KOVABox2DWheelJoint::FillMethodTable(KOVALuaState& state) {
	KOVABox2DJoint::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"getJointSpeed", _getJointSpeed},
		{"getJointTranslation", _getJointTranslation},
		{"getMaxMotorTorque", _getMaxMotorTorque},
		{"getMotorSpeed", _getMotorSpeed},
		{"getMotorTorque", _getMotorTorque},
		{"getSpringDampingRatio", _getSpringDampingRatio},
		{"getSpringFrequencyHz", _getSpringFrequencyHz},
		{"isMotorEnabled", _isMotorEnabled},
		{"setMaxMotorTorque", _setMaxMotorTorque},
		{"setMotor", _setMotor},
		{"setMotorEnabled", _setMotorEnabled},
		{"setMotorSpeed", _setMotorSpeed},
		{"setSpringDampingRatio", _setSpringDampingRatio},
		{"setSpringFrequencyHz", _setSpringFrequencyHz},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: world:addWheelJoint(bodyA, bodyB, x, y, axisX, axisY) -> joint
int KOVABox2DWheelJoint::_addWheelJoint(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "UUUNNNN")
	KOVABox2DBody* bodyA;
	KOVABox2DBody* bodyB;
	if (!ReadBodies(state, bodyA, bodyB)) return 0;
	return PushNew(state, Make(*self, bodyA, bodyB, ReadVec(state, 4), ReadVec(state, 6), L));
}

/// Lua: joint:getJointSpeed() -> number   (angular velocity of B - of A, radians per second ÷ u,
/// as scripts have always read it)
int KOVABox2DWheelJoint::_getJointSpeed(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DWheelJoint, b2WheelJoint)
	state.PushFloat(joint->GetJointAngularSpeed() / u);
	return 1;
}

/// Lua: joint:getJointTranslation() -> number   (along the axis)
int KOVABox2DWheelJoint::_getJointTranslation(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DWheelJoint, b2WheelJoint)
	state.PushFloat(joint->GetJointTranslation() / u);
	return 1;
}

/// Lua: joint:getMaxMotorTorque() -> number
int KOVABox2DWheelJoint::_getMaxMotorTorque(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DWheelJoint, b2WheelJoint)
	state.PushFloat(joint->GetMaxMotorTorque() / (u * u));
	return 1;
}

/// Lua: joint:getMotorSpeed() -> degrees per second
int KOVABox2DWheelJoint::_getMotorSpeed(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DWheelJoint, b2WheelJoint)
	state.PushFloat(joint->GetMotorSpeed() * RAD_TO_DEG);
	return 1;
}

/// Lua: joint:getMotorTorque() -> number   (at the simulation's inverse step, ÷ u²)
int KOVABox2DWheelJoint::_getMotorTorque(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DWheelJoint, b2WheelJoint)
	state.PushFloat(joint->GetMotorTorque(InverseTimeStep()) / (u * u));
	return 1;
}

/// Lua: joint:getSpringDampingRatio() -> number
int KOVABox2DWheelJoint::_getSpringDampingRatio(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DWheelJoint, b2WheelJoint)
	state.PushFloat(self->mDampingRatio);
	return 1;
}

/// Lua: joint:getSpringFrequencyHz() -> hertz
int KOVABox2DWheelJoint::_getSpringFrequencyHz(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DWheelJoint, b2WheelJoint)
	state.PushFloat(self->mFrequency);
	return 1;
}

/// Lua: joint:isMotorEnabled() -> boolean
int KOVABox2DWheelJoint::_isMotorEnabled(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DWheelJoint, b2WheelJoint)
	state.PushBool(joint->IsMotorEnabled());
	return 1;
}

/// Lua: joint:setMaxMotorTorque([torque = 0]) -> nil   (negative refused)
int KOVABox2DWheelJoint::_setMaxMotorTorque(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DWheelJoint, b2WheelJoint)
	float torque = state.GetFloat(2, 0.0f) * u * u;
	if (KOVABox2DLimitOrReport(L, torque)) joint->SetMaxMotorTorque(torque);
	return 0;
}

/// Lua: joint:setMotor([degreesPerSecond = 0, maxTorque = 0, forceOn = false]) -> nil
int KOVABox2DWheelJoint::_setMotor(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DWheelJoint, b2WheelJoint)
	float speed = state.GetFloat(2, 0.0f) * DEG_TO_RAD;
	float torque = state.GetFloat(3, 0.0f) * u * u;
	bool forceOn = state.GetBool(4, false);
	if (!KOVABox2DFiniteOrReport(L, {speed}) || !KOVABox2DLimitOrReport(L, torque)) return 0;
	joint->SetMotorSpeed(speed);
	joint->SetMaxMotorTorque(torque);
	joint->EnableMotor(forceOn || speed != 0.0f);
	return 0;
}

/// Lua: joint:setMotorEnabled([flag = true]) -> nil
int KOVABox2DWheelJoint::_setMotorEnabled(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DWheelJoint, b2WheelJoint)
	joint->EnableMotor(state.GetBool(2, true));
	return 0;
}

/// Lua: joint:setMotorSpeed([degreesPerSecond = 0]) -> nil
int KOVABox2DWheelJoint::_setMotorSpeed(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DWheelJoint, b2WheelJoint)
	float speed = state.GetFloat(2, 0.0f) * DEG_TO_RAD;
	if (KOVABox2DFiniteOrReport(L, {speed})) joint->SetMotorSpeed(speed);
	return 0;
}

/// Lua: joint:setSpringDampingRatio([ratio = 0]) -> nil
int KOVABox2DWheelJoint::_setSpringDampingRatio(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DWheelJoint, b2WheelJoint)
	float ratio = state.GetFloat(2, 0.0f);
	if (KOVABox2DFiniteOrReport(L, {ratio})) self->mDampingRatio = ratio;
	return 0;
}

/// Lua: joint:setSpringFrequencyHz([hertz = 0]) -> nil
int KOVABox2DWheelJoint::_setSpringFrequencyHz(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DWheelJoint, b2WheelJoint)
	float hertz = state.GetFloat(2, 0.0f);
	if (KOVABox2DFiniteOrReport(L, {hertz})) self->mFrequency = hertz;
	return 0;
}
