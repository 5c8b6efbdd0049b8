// KOVABox2DWeldJoint.cpp: the weld joint, rigid.
#include <particles-physics/box2d/KOVABox2DWeldJoint.h>
#include <particles-physics/box2d/KOVABox2DBody.h>
#include <particles-physics/box2d/KOVABox2DWorld.h>
#include <core/lua/KOVABinding.h>

KOVABox2DWeldJoint::KOVABox2DWeldJoint() {
	RTTI_BEGIN(KOVABox2DWeldJoint)
		RTTI_EXTEND(KOVABox2DJoint)
	RTTI_END
}

KOVABox2DWeldJoint::~KOVABox2DWeldJoint() {}

KOVABox2DWeldJoint* KOVABox2DWeldJoint::Make(KOVABox2DWorld& world, KOVABox2DBody* bodyA, KOVABox2DBody* bodyB,
                                             b2Vec2 anchor, lua_State* L) {
	if (!world.CanJoin(bodyA, bodyB, L)) return nullptr;
	b2Vec2 p = world.GetUnitsToMeters() * anchor;
	if (!KOVABox2DFiniteOrReport(L, {p.x, p.y})) return nullptr;
	b2WeldJointDef def;  // stiffness and damping 0: rigid
	def.Initialize(bodyA->GetBody(), bodyB->GetBody(), p);
	KOVABox2DWeldJoint* joint = new KOVABox2DWeldJoint();
	world.AttachJoint(joint, def);
	return joint;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua: world:addWeldJoint(bodyA, bodyB, x, y) -> joint
int KOVABox2DWeldJoint::_addWeldJoint(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "UUUNN")
	KOVABox2DBody* bodyA;
	KOVABox2DBody* bodyB;
	if (!ReadBodies(state, bodyA, bodyB)) return 0;
	return PushNew(state, Make(*self, bodyA, bodyB, ReadVec(state, 4), L));
}
