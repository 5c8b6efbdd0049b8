// KOVABox2DWeldJoint.cpp: the weld joint, rigid.
#include <particles-physics/box2d/KOVABox2DWeldJoint.h>
#include <particles-physics/box2d/KOVABox2DBody.h>
#include <particles-physics/box2d/KOVABox2DWorld.h>
#include <core/lua/KOVABinding.h>

/// Lua class: KOVABox2DWeldJoint : KOVABox2DJoint
/// Area: Physics (Box2D)
/// Holds two bodies together at a point so that they move and turn as one.
/// KOVABox2DWeldJoint.new() makes only a blank joint on no bodies: its methods log the missing-instance message and return nothing.
/// Made by: world:addWeldJoint(bodyA, bodyB, x, y), such as world:addWeldJoint(world:addBody(KOVABox2DBody.STATIC, 0, 0), world:addBody(KOVABox2DBody.DYNAMIC, 1, 2), 0, 0)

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

/// Lua class: KOVABox2DWorld

/// Lua: world:addWeldJoint(bodyA: KOVABox2DBody, bodyB: KOVABox2DBody, x: number, y: number) -> joint: KOVABox2DWeldJoint?
/// Welds two bodies together at a point in world coordinates. Nothing while the world steps or
/// when a body is destroyed.
/// Param: bodyA: the first body to weld, a body of this world
/// Param: bodyB: the second body to weld, another body of this world
/// Param: x: the x of the weld point, in world units
/// Param: y: the y of the weld point, in world units
/// Return: joint: the new, rigid joint; nothing while the world is locked, when a body is destroyed
///     or blank or of another world, or when a number is refused
int KOVABox2DWeldJoint::_addWeldJoint(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "UUUNN")
	KOVABox2DBody* bodyA;
	KOVABox2DBody* bodyB;
	if (!ReadBodies(state, bodyA, bodyB)) return 0;
	return PushNew(state, Make(*self, bodyA, bodyB, ReadVec(state, 4), L));
}
