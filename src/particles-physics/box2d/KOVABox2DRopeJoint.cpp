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

/// Lua: world:addRopeJoint(bodyA, bodyB [, maxLength = 1, localAX = 0, localAY = 0,
///      localBX = 0, localBY = 0, collideConnected = false]) -> joint   (body-local anchors)
int KOVABox2DRopeJoint::_addRopeJoint(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "UUU")
	KOVABox2DBody* bodyA;
	KOVABox2DBody* bodyB;
	if (!ReadBodies(state, bodyA, bodyB)) return 0;
	return PushNew(state, Make(*self, bodyA, bodyB, state.GetFloat(4, 1.0f), ReadVec(state, 5),
	                           ReadVec(state, 7), state.GetBool(9, false), L));
}

/// Lua: joint:getLimitState() -> number   (0 inactive, 2 at the upper limit, as of the last step)
int KOVABox2DRopeJoint::_getLimitState(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DRopeJoint, b2DistanceJoint)
	state.PushUInt(self->mLimitState);
	return 1;
}

/// Lua: joint:setMaxLength([length = 0]) -> nil
int KOVABox2DRopeJoint::_setMaxLength(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DRopeJoint, b2DistanceJoint)
	float length = state.GetFloat(2, 0.0f) * u;
	if (!KOVABox2DFiniteOrReport(L, {length})) return 0;
	joint->SetMaxLength(length);
	return 0;
}
