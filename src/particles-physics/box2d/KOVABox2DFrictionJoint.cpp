// KOVABox2DFrictionJoint.cpp: the friction joint's limits in script units.
#include <particles-physics/box2d/KOVABox2DFrictionJoint.h>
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

void KOVABox2DFrictionJoint::FillMethodTable(KOVALuaState& state) {
	KOVABox2DJoint::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"_getMaxForce", _getMaxForce},
		{"_getMaxTorque", _getMaxTorque},
		{"_setMaxForce", _setMaxForce},
		{"_setMaxTorque", _setMaxTorque},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: world:addFrictionJoint(bodyA, bodyB, x, y [, maxForce = 0, maxTorque = 0]) -> joint
int KOVABox2DFrictionJoint::_addFrictionJoint(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "UUUNN")
	KOVABox2DBody* bodyA;
	KOVABox2DBody* bodyB;
	if (!ReadBodies(state, bodyA, bodyB)) return 0;
	return PushNew(state, Make(*self, bodyA, bodyB, ReadVec(state, 4),
	                                                      state.GetFloat(6, 0.0f), state.GetFloat(7, 0.0f), L));
}

/// Lua: joint:_getMaxForce() -> number
int KOVABox2DFrictionJoint::_getMaxForce(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DFrictionJoint, b2FrictionJoint)
	state.PushFloat(joint->GetMaxForce() / u);
	return 1;
}

/// Lua: joint:_getMaxTorque() -> number
int KOVABox2DFrictionJoint::_getMaxTorque(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DFrictionJoint, b2FrictionJoint)
	state.PushFloat(joint->GetMaxTorque() / (u * u));
	return 1;
}

/// Lua: joint:_setMaxForce([force = 0]) -> nil   (negative refused)
int KOVABox2DFrictionJoint::_setMaxForce(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DFrictionJoint, b2FrictionJoint)
	float force = state.GetFloat(2, 0.0f) * u;
	if (KOVABox2DLimitOrReport(L, force)) joint->SetMaxForce(force);
	return 0;
}

/// Lua: joint:_setMaxTorque([torque = 0]) -> nil   (negative refused)
int KOVABox2DFrictionJoint::_setMaxTorque(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DFrictionJoint, b2FrictionJoint)
	float torque = state.GetFloat(2, 0.0f) * u * u;
	if (KOVABox2DLimitOrReport(L, torque)) joint->SetMaxTorque(torque);
	return 0;
}
