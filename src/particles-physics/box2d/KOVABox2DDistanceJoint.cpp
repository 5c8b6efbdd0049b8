// KOVABox2DDistanceJoint.cpp: the distance joint over the library's, whose spring is given as
// stiffness and damping: frequency and damping ratio are turned into those before every step
// from the effective mass along the joint, as the joint solver measures it.
#include <particles-physics/box2d/KOVABox2DDistanceJoint.h>
#include <particles-physics/box2d/KOVABox2DJointAccessors.h>
#include <particles-physics/box2d/KOVABox2DBody.h>
#include <particles-physics/box2d/KOVABox2DWorld.h>
#include <core/lua/KOVABinding.h>
#include <core/log/KOVAMessageCatalog.h>

KOVABox2DDistanceJoint::KOVABox2DDistanceJoint() {
	RTTI_BEGIN(KOVABox2DDistanceJoint)
		RTTI_EXTEND(KOVABox2DJoint)
	RTTI_END
}

KOVABox2DDistanceJoint::~KOVABox2DDistanceJoint() {}

KOVABox2DDistanceJoint* KOVABox2DDistanceJoint::Make(KOVABox2DWorld& world, KOVABox2DBody* bodyA,
                                                     KOVABox2DBody* bodyB, b2Vec2 anchorA, b2Vec2 anchorB,
                                                     float frequency, float dampingRatio, bool collideConnected,
                                                     lua_State* L) {
	if (!world.CanJoin(bodyA, bodyB, L)) return nullptr;
	float u = world.GetUnitsToMeters();
	b2Vec2 a = u * anchorA, b = u * anchorB;
	if (!KOVABox2DFiniteOrReport(L, {a.x, a.y, b.x, b.y, frequency, dampingRatio})) return nullptr;

	b2DistanceJointDef def;
	def.bodyA = bodyA->GetBody();
	def.bodyB = bodyB->GetBody();
	def.localAnchorA = def.bodyA->GetLocalPoint(a);
	def.localAnchorB = def.bodyB->GetLocalPoint(b);
	def.length = (b - a).Length();
	def.minLength = def.maxLength = def.length;
	def.collideConnected = collideConnected;

	KOVABox2DDistanceJoint* joint = new KOVABox2DDistanceJoint();
	joint->mFrequency = frequency;
	joint->mDampingRatio = dampingRatio;
	world.AttachJoint(joint, def);
	joint->ApplyMode();
	return joint;
}

void KOVABox2DDistanceJoint::ApplyMode() {
	b2DistanceJoint* joint = static_cast<b2DistanceJoint*>(mJoint);
	if (!joint) return;
	if (mFrequency > 0.0f) {
		// Limits out of the way; BeforeStep sets the spring.
		joint->SetMaxLength(b2_maxFloat);
		joint->SetMinLength(0.0f);
		BeforeStep(0.0f);
		return;
	}
	// Rigid: both limits at the length, moved in the order that keeps minimum <= maximum.
	float length = joint->GetLength();
	if (length >= joint->GetMinLength()) {
		joint->SetMaxLength(length);
		joint->SetMinLength(length);
	} else {
		joint->SetMinLength(length);
		joint->SetMaxLength(length);
	}
	joint->SetStiffness(0.0f);
	joint->SetDamping(0.0f);
}

void KOVABox2DDistanceJoint::BeforeStep(float dt) {
	b2DistanceJoint* joint = static_cast<b2DistanceJoint*>(mJoint);
	if (!joint || !(mFrequency > 0.0f)) return;
	b2Body* bodyA = joint->GetBodyA();
	b2Body* bodyB = joint->GetBodyB();
	b2Vec2 pA = bodyA->GetWorldPoint(joint->GetLocalAnchorA());
	b2Vec2 pB = bodyB->GetWorldPoint(joint->GetLocalAnchorB());
	b2Vec2 axis = pB - pA;
	if (axis.Length() > b2_linearSlop) axis.Normalize();
	else axis.SetZero();
	float crA = b2Cross(pA - bodyA->GetWorldCenter(), axis);
	float crB = b2Cross(pB - bodyB->GetWorldCenter(), axis);
	float invMass = InverseMass(bodyA) + InverseInertia(bodyA) * crA * crA + InverseMass(bodyB) +
	                InverseInertia(bodyB) * crB * crB;
	float mass = invMass > 0.0f ? 1.0f / invMass : 0.0f;
	float stiffness, damping;
	SpringFor(mass, mFrequency, mDampingRatio, stiffness, damping);
	joint->SetStiffness(stiffness);
	joint->SetDamping(damping);
}

void KOVABox2DDistanceJoint::DrawDebug(b2Draw& draw) const {
	if (!mJoint) return;
	draw.DrawSegment(mJoint->GetAnchorA(), mJoint->GetAnchorB(), b2Color(0.5f, 0.8f, 0.8f));
}

void KOVABox2DDistanceJoint::SetFrequency(float hertz) {
	mFrequency = hertz;
	ApplyMode();
}

void KOVABox2DDistanceJoint::SetLength(float meters) {
	b2DistanceJoint* joint = static_cast<b2DistanceJoint*>(mJoint);
	if (!joint) return;
	joint->SetLength(meters);
	ApplyMode();
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVABox2DDistanceJoint : KOVABox2DJoint
/// Area: Physics (Box2D)
/// Keeps two anchor points at a distance, rigidly or as a spring.
/// The distance is never below 5 mm, Box2D 2.4's linear slop: the library keeps a shorter length (setLength(0), anchors at one point) as 0.005 m, which getLength reports as 0.005 divided by the world's units-to-meters factor (0.5 world units at the factor 0.01).
/// KOVABox2DDistanceJoint.new() makes only a blank joint on no bodies: its methods log the missing-instance message and return nothing.
/// Made by: world:addDistanceJoint(bodyA, bodyB, ax, ay, bx, by), such as world:addDistanceJoint(world:addBody(KOVABox2DBody.STATIC, 0, 0), world:addBody(KOVABox2DBody.DYNAMIC, 1, 2), 0, 0, 1, 2)

/// Lua: joint:getLength() -> length: number?
/// The distance the joint keeps, in world units.
/// Return: length: the distance the joint keeps between its anchors, in world units; nothing once
///     the joint or one of its bodies is destroyed and for a blank joint (its class's new())

void KOVABox2DDistanceJoint::FillMethodTable(KOVALuaState& state) {
	KOVABox2DJoint::FillMethodTable(state);
	using Self = KOVABox2DDistanceJoint;
	using B2 = b2DistanceJoint;
	using Unit = KOVABox2DUnit;
	namespace A = KOVABox2DJointAccess;
	luaL_Reg regTable[] = {
		{"getDampingRatio", _getDampingRatio},
		{"getFrequency", _getFrequency},
		// joint:getLength() -> number
		{"getLength", A::_getFloat<Self, B2, &B2::GetLength, Unit::PER_U>},
		{"setDampingRatio", _setDampingRatio},
		{"setFrequency", _setFrequency},
		{"setLength", _setLength},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua class: KOVABox2DWorld

/// Lua: world:addDistanceJoint(bodyA: KOVABox2DBody, bodyB: KOVABox2DBody, ax: number, ay: number, bx: number, by: number, [frequency: number = 0, damping: number = 0, collideConnected: boolean = false]) -> joint: KOVABox2DDistanceJoint?
/// Joins two bodies at anchors given in world coordinates, keeping their present distance (5 mm
/// at the least, Box2D's shortest); a frequency in hertz above 0 makes it a spring with that
/// damping ratio. Nothing while the world steps (the locked-world message) or when a body is
/// destroyed.
/// Param: bodyA: the first body to join, a body of this world
/// Param: bodyB: the second body to join, another body of this world
/// Param: ax: the x of the anchor on body A, in world units
/// Param: ay: the y of the anchor on body A, in world units
/// Param: bx: the x of the anchor on body B, in world units
/// Param: by: the y of the anchor on body B, in world units
/// Param: frequency: the spring's frequency in hertz; 0, negative or absent makes the joint rigid
/// Param: damping: the spring's damping ratio (0: none, 1: critical); absent means 0
/// Param: collideConnected: true lets the two bodies collide with each other; absent means false
/// Return: joint: the new joint; nothing while the world is locked, when a body is destroyed or
///     blank or of another world, or when a number is refused
int KOVABox2DDistanceJoint::_addDistanceJoint(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "UUUNNNN")
	KOVABox2DBody* bodyA;
	KOVABox2DBody* bodyB;
	if (!ReadBodies(state, bodyA, bodyB)) return 0;
	return PushNew(state, Make(*self, bodyA, bodyB, ReadVec(state, 4), ReadVec(state, 6),
	                           state.GetFloat(8, 0.0f), state.GetFloat(9, 0.0f),
	                           state.GetBool(10, false), L));
}

/// Lua class: KOVABox2DDistanceJoint

/// Lua: joint:getDampingRatio() -> ratio: number?
/// The spring's damping ratio (0: none, 1: critical).
/// Return: ratio: the spring's damping ratio, 0 (none) to 1 (critical) and above; nothing once the
///     joint or one of its bodies is destroyed and for a blank joint (its class's new())
int KOVABox2DDistanceJoint::_getDampingRatio(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DDistanceJoint, b2DistanceJoint)
	state.PushFloat(self->mDampingRatio);
	return 1;
}

/// Lua: joint:getFrequency() -> hertz: number?
/// The spring's frequency; 0 when the joint is rigid.
/// Return: hertz: the spring's frequency in hertz; 0 when the joint is rigid; nothing once the
///     joint or one of its bodies is destroyed and for a blank joint (its class's new())
int KOVABox2DDistanceJoint::_getFrequency(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DDistanceJoint, b2DistanceJoint)
	state.PushFloat(self->mFrequency);
	return 1;
}

/// Lua: joint:setDampingRatio([ratio: number = 0]) -> nil
/// Sets the spring's damping ratio.
/// Param: ratio: the spring's damping ratio (0: none, 1: critical); absent means 0
int KOVABox2DDistanceJoint::_setDampingRatio(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DDistanceJoint, b2DistanceJoint)
	float ratio = state.GetFloat(2, 0.0f);
	if (KOVABox2DFiniteOrReport(L, {ratio})) self->SetDampingRatio(ratio);
	return 0;
}

/// Lua: joint:setFrequency([hertz: number = 0]) -> nil
/// Sets the spring's frequency; 0 makes the joint rigid.
/// Param: hertz: the spring's frequency in hertz; 0, negative or absent makes the joint rigid
int KOVABox2DDistanceJoint::_setFrequency(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DDistanceJoint, b2DistanceJoint)
	float hertz = state.GetFloat(2, 0.0f);
	if (KOVABox2DFiniteOrReport(L, {hertz})) self->SetFrequency(hertz);
	return 0;
}

/// Lua: joint:setLength([length: number = 0]) -> nil
/// Sets the distance the joint keeps, in world units; below 5 mm (0.005 m) it is kept as 5 mm,
/// Box2D's shortest.
/// Param: length: the distance to keep between the anchors, in world units; absent means 0, kept as 5 mm
int KOVABox2DDistanceJoint::_setLength(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DDistanceJoint, b2DistanceJoint)
	float length = state.GetFloat(2, 0.0f) * u;
	if (KOVABox2DFiniteOrReport(L, {length})) self->SetLength(length);
	return 0;
}
