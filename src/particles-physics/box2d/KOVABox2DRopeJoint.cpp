// KOVABox2DRopeJoint.cpp: the rope as a distance joint with only its upper limit in play.
#include <particles-physics/box2d/KOVABox2DRopeJoint.h>
#include <particles-physics/box2d/KOVABox2DJointAccessors.h>
#include <particles-physics/box2d/KOVABox2DBody.h>
#include <particles-physics/box2d/KOVABox2DWorld.h>
#include <core/lua/KOVABinding.h>
#include <core/log/KOVAMessageCatalog.h>

KOVABox2DRopeJoint::KOVABox2DRopeJoint() {
	RTTI_BEGIN(KOVABox2DRopeJoint)
		RTTI_EXTEND(KOVABox2DJoint)
	RTTI_END
}

KOVABox2DRopeJoint::~KOVABox2DRopeJoint() {}

KOVABox2DRopeJoint* KOVABox2DRopeJoint::Make(KOVABox2DWorld& world, KOVABox2DBody* bodyA, KOVABox2DBody* bodyB,
                                             float maxLength, b2Vec2 localAnchorA, b2Vec2 localAnchorB,
                                             bool collideConnected, lua_State* L) {
	if (!world.CanJoin(bodyA, bodyB, L)) return nullptr;
	float u = world.GetUnitsToMeters();
	b2Vec2 a = u * localAnchorA, b = u * localAnchorB;
	float length = maxLength * u;
	if (!KOVABox2DFiniteOrReport(L, {a.x, a.y, b.x, b.y, length})) return nullptr;

	b2DistanceJointDef def;
	def.bodyA = bodyA->GetBody();
	def.bodyB = bodyB->GetBody();
	def.localAnchorA = a;
	def.localAnchorB = b;
	def.length = length;
	def.minLength = 0.0f;   // the library keeps at least its linear slop
	def.maxLength = length;
	def.stiffness = 0.0f;
	def.damping = 0.0f;
	def.collideConnected = collideConnected;
	KOVABox2DRopeJoint* joint = new KOVABox2DRopeJoint();
	world.AttachJoint(joint, def);
	return joint;
}

void KOVABox2DRopeJoint::BeforeStep(float dt) {
	b2DistanceJoint* joint = static_cast<b2DistanceJoint*>(mJoint);
	if (!joint) return;
	// A taut rope ends each step at its length give or take rounding: within the linear
	// slop it counts as at its limit, so the state does not flicker from step to step.
	mLimitState = joint->GetCurrentLength() > joint->GetMaxLength() - b2_linearSlop ? AT_UPPER : INACTIVE;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVABox2DRopeJoint : KOVABox2DJoint
/// Area: Physics (Box2D)
/// Keeps two anchor points no further apart than a maximum length, like a rope; closer is free.
/// KOVABox2DRopeJoint.new() makes only a blank joint on no bodies: its methods log the missing-instance message and return nothing.
/// Made by: world:addRopeJoint(bodyA, bodyB, maxLength), such as world:addRopeJoint(world:addBody(KOVABox2DBody.STATIC, 0, 0), world:addBody(KOVABox2DBody.DYNAMIC, 1, 2), 3)

/// Lua: joint:getMaxLength() -> length: number?
/// The rope's length in world units.
/// Return: length: the rope's length, in world units; nothing once the joint or one of its bodies
///     is destroyed and for a blank joint (its class's new())

void KOVABox2DRopeJoint::FillMethodTable(KOVALuaState& state) {
	KOVABox2DJoint::FillMethodTable(state);
	using Self = KOVABox2DRopeJoint;
	using B2 = b2DistanceJoint;  // a rope is a distance joint with its maximum length
	using Unit = KOVABox2DUnit;
	namespace A = KOVABox2DJointAccess;
	luaL_Reg regTable[] = {
		{"getLimitState", _getLimitState},
		// joint:getMaxLength() -> number
		{"getMaxLength", A::_getFloat<Self, B2, &B2::GetMaxLength, Unit::PER_U>},
		{"setMaxLength", _setMaxLength},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua class: KOVABox2DWorld

/// Lua: world:addRopeJoint(bodyA: KOVABox2DBody, bodyB: KOVABox2DBody, [maxLength: number = 1, localAX: number = 0, localAY: number = 0, localBX: number = 0, localBY: number = 0, collideConnected: boolean = false]) -> joint: KOVABox2DRopeJoint?
/// Ties anchors given in each body's own coordinates with a rope of maxLength world units.
/// Nothing while the world steps or when a body is destroyed.
/// Param: bodyA: the first body to tie, a body of this world
/// Param: bodyB: the second body to tie, another body of this world
/// Param: maxLength: the rope's length, in world units; absent means 1
/// Param: localAX: the x of the anchor on body A, in world units in body A's coordinates;
///     absent means 0
/// Param: localAY: the y of the anchor on body A, in world units in body A's coordinates;
///     absent means 0
/// Param: localBX: the x of the anchor on body B, in world units in body B's coordinates;
///     absent means 0
/// Param: localBY: the y of the anchor on body B, in world units in body B's coordinates;
///     absent means 0
/// Param: collideConnected: true lets the two bodies collide with each other; absent means false
/// Return: joint: the new joint; nothing while the world is locked, when a body is destroyed or
///     blank or of another world, or when a number is refused
int KOVABox2DRopeJoint::_addRopeJoint(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "UUU")
	KOVABox2DBody* bodyA;
	KOVABox2DBody* bodyB;
	if (!ReadBodies(state, bodyA, bodyB)) return 0;
	return PushNew(state, Make(*self, bodyA, bodyB, state.GetFloat(4, 1.0f), ReadVec(state, 5),
	                           ReadVec(state, 7), state.GetBool(9, false), L));
}

/// Lua class: KOVABox2DRopeJoint

/// Lua: joint:getLimitState() -> state: integer?
/// 2 when the rope was taut in the last step, else 0.
/// Return: state: the limit state, 2 when the rope was taut as the last step began, else 0; nothing
///     once the joint or one of its bodies is destroyed and for a blank joint (its class's new())
int KOVABox2DRopeJoint::_getLimitState(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DRopeJoint, b2DistanceJoint)
	state.PushUInt(self->mLimitState);
	return 1;
}

/// Lua: joint:setMaxLength([length: number = 0]) -> nil
/// Sets the rope's length in world units.
/// Param: length: the rope's new length, in world units; absent means 0 (the physics library
///     keeps a tiny minimum)
int KOVABox2DRopeJoint::_setMaxLength(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DRopeJoint, b2DistanceJoint)
	float length = state.GetFloat(2, 0.0f) * u;
	if (!KOVABox2DFiniteOrReport(L, {length})) return 0;
	joint->SetMaxLength(length);
	return 0;
}
