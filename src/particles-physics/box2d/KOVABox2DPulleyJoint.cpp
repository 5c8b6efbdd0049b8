// KOVABox2DPulleyJoint.cpp: the pulley joint; its ratio must be above float epsilon.
#include <particles-physics/box2d/KOVABox2DPulleyJoint.h>
#include <particles-physics/box2d/KOVABox2DJointAccessors.h>
#include <particles-physics/box2d/KOVABox2DBody.h>
#include <particles-physics/box2d/KOVABox2DWorld.h>
#include <core/lua/KOVABinding.h>
#include <core/log/KOVAMessageCatalog.h>

KOVABox2DPulleyJoint::KOVABox2DPulleyJoint() {
	RTTI_BEGIN(KOVABox2DPulleyJoint)
		RTTI_EXTEND(KOVABox2DJoint)
	RTTI_END
}

KOVABox2DPulleyJoint::~KOVABox2DPulleyJoint() {}

KOVABox2DPulleyJoint* KOVABox2DPulleyJoint::Make(KOVABox2DWorld& world, KOVABox2DBody* bodyA, KOVABox2DBody* bodyB,
                                                 b2Vec2 groundA, b2Vec2 groundB, b2Vec2 anchorA, b2Vec2 anchorB,
                                                 float ratio, float lengthA, float lengthB, lua_State* L) {
	if (!world.CanJoin(bodyA, bodyB, L)) return nullptr;
	float u = world.GetUnitsToMeters();
	b2Vec2 gA = u * groundA, gB = u * groundB, a = u * anchorA, b = u * anchorB;
	if (!KOVABox2DFiniteOrReport(L, {gA.x, gA.y, gB.x, gB.y, a.x, a.y, b.x, b.y, ratio, lengthA * u, lengthB * u})) {
		return nullptr;
	}
	if (!(ratio > b2_epsilon)) {
		KOVABox2DRefuse(L, "ratio %g is not above 0; no joint made", (double)ratio);
		return nullptr;
	}
	b2PulleyJointDef def;
	def.Initialize(bodyA->GetBody(), bodyB->GetBody(), gA, gB, a, b, ratio);
	def.lengthA = lengthA * u;
	def.lengthB = lengthB * u;
	def.collideConnected = true;
	KOVABox2DPulleyJoint* joint = new KOVABox2DPulleyJoint();
	world.AttachJoint(joint, def);
	return joint;
}

void KOVABox2DPulleyJoint::DrawDebug(b2Draw& draw) const {
	if (!mJoint) return;
	const b2PulleyJoint* pulley = static_cast<const b2PulleyJoint*>(mJoint);
	const b2Color color(0.5f, 0.8f, 0.8f);
	b2Vec2 s1 = pulley->GetGroundAnchorA();
	b2Vec2 s2 = pulley->GetGroundAnchorB();
	draw.DrawSegment(s1, pulley->GetAnchorA(), color);
	draw.DrawSegment(s2, pulley->GetAnchorB(), color);
	draw.DrawSegment(s1, s2, color);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVABox2DPulleyJoint : KOVABox2DJoint
/// Area: Physics (Box2D)
/// Hangs two bodies from two fixed ground points by one rope: as one side gets longer the
/// other gets shorter, by a ratio.
/// KOVABox2DPulleyJoint.new() makes only a blank joint on no bodies: its methods log the missing-instance message and return nothing.
/// Made by: world:addPulleyJoint(bodyA, bodyB, groundAX, groundAY, groundBX, groundBY, ax, ay, bx, by, ratio), such as world:addPulleyJoint(world:addBody(KOVABox2DBody.DYNAMIC, 1, 2), world:addBody(KOVABox2DBody.DYNAMIC, 3, 2), 1, 5, 3, 5, 1, 2, 3, 2, 1)

/// Lua: joint:getLength1() -> length: number?
/// The rope's length from ground anchor A to body A's anchor now, in world units.
/// Return: length: the rope's present length on side A, in world units; nothing once the joint or
///     one of its bodies is destroyed and for a blank joint (its class's new())

/// Lua: joint:getLength2() -> length: number?
/// The rope's length from ground anchor B to body B's anchor now, in world units.
/// Return: length: the rope's present length on side B, in world units; nothing once the joint or
///     one of its bodies is destroyed and for a blank joint (its class's new())

/// Lua: joint:getRatio() -> ratio: number?
/// The pulley ratio.
/// Return: ratio: the pulley ratio, above 0 (side A's length change per unit of side B's); nothing
///     once the joint or one of its bodies is destroyed and for a blank joint (its class's new())

void KOVABox2DPulleyJoint::FillMethodTable(KOVALuaState& state) {
	KOVABox2DJoint::FillMethodTable(state);
	using Self = KOVABox2DPulleyJoint;
	using B2 = b2PulleyJoint;
	using Unit = KOVABox2DUnit;
	namespace A = KOVABox2DJointAccess;
	luaL_Reg regTable[] = {
		{"getGroundAnchorA", _getGroundAnchorA},
		{"getGroundAnchorB", _getGroundAnchorB},
		// joint:getLength1() -> number   (ground anchor A to body A's anchor, as it is now)
		{"getLength1", A::_getFloat<Self, B2, &B2::GetCurrentLengthA, Unit::PER_U>},
		// joint:getLength2() -> number
		{"getLength2", A::_getFloat<Self, B2, &B2::GetCurrentLengthB, Unit::PER_U>},
		// joint:getRatio() -> number
		{"getRatio", A::_getFloat<Self, B2, &B2::GetRatio, Unit::PLAIN>},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua class: KOVABox2DWorld

/// Lua: world:addPulleyJoint(bodyA: KOVABox2DBody, bodyB: KOVABox2DBody, groundAX: number, groundAY: number, groundBX: number, groundBY: number, ax: number, ay: number, bx: number, by: number, ratio: number, [lengthA: number = 0, lengthB: number = 0]) -> joint: KOVABox2DPulleyJoint?
/// Hangs the bodies' anchors from the two ground points (all in world coordinates) with a
/// ratio; the rope lengths left out are 0. Nothing while the world steps or when a body is destroyed.
/// Param: bodyA: the body hanging on side A, a body of this world
/// Param: bodyB: the body hanging on side B, another body of this world
/// Param: groundAX: the x of ground point A, in world units
/// Param: groundAY: the y of ground point A, in world units
/// Param: groundBX: the x of ground point B, in world units
/// Param: groundBY: the y of ground point B, in world units
/// Param: ax: the x of the anchor on body A, in world units
/// Param: ay: the y of the anchor on body A, in world units
/// Param: bx: the x of the anchor on body B, in world units
/// Param: by: the y of the anchor on body B, in world units
/// Param: ratio: the pulley ratio, above 0 (a ratio of 0 or less is refused)
/// Param: lengthA: the rope's length on side A, in world units; absent means 0, not the present
///     distance, so the rope pulls body A up to ground point A
/// Param: lengthB: the rope's length on side B, in world units; absent means 0, not the present
///     distance
/// Return: joint: the new joint (the two bodies collide with each other); nothing while the world
///     is locked, when a body is destroyed or blank or of another world, or when a number is
///     refused
int KOVABox2DPulleyJoint::_addPulleyJoint(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "UUUNNNNNNNNN")
	KOVABox2DBody* bodyA;
	KOVABox2DBody* bodyB;
	if (!ReadBodies(state, bodyA, bodyB)) return 0;
	return PushNew(state, Make(*self, bodyA, bodyB, ReadVec(state, 4), ReadVec(state, 6),
	                           ReadVec(state, 8), ReadVec(state, 10), state.GetFloat(12, 0.0f),
	                           state.GetFloat(13, 0.0f), state.GetFloat(14, 0.0f), L));
}

/// Lua class: KOVABox2DPulleyJoint

/// Lua: joint:getGroundAnchorA() -> x: number?, y: number?
/// Ground anchor A in world coordinates.
/// Return: x: the x of ground point A, in world units; nothing once the joint or one of its bodies
///     is destroyed and for a blank joint (its class's new())
/// Return: y: the y of ground point A, in world units; nothing once the joint or one of its bodies
///     is destroyed and for a blank joint (its class's new())
int KOVABox2DPulleyJoint::_getGroundAnchorA(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DPulleyJoint, b2PulleyJoint)
	KOVABox2DPushVec(state, joint->GetGroundAnchorA(), u);
	return 2;
}

/// Lua: joint:getGroundAnchorB() -> x: number?, y: number?
/// Ground anchor B in world coordinates.
/// Return: x: the x of ground point B, in world units; nothing once the joint or one of its bodies
///     is destroyed and for a blank joint (its class's new())
/// Return: y: the y of ground point B, in world units; nothing once the joint or one of its bodies
///     is destroyed and for a blank joint (its class's new())
int KOVABox2DPulleyJoint::_getGroundAnchorB(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DPulleyJoint, b2PulleyJoint)
	KOVABox2DPushVec(state, joint->GetGroundAnchorB(), u);
	return 2;
}

