// KOVABox2DMouseJoint.cpp: the mouse joint, its spring worked out from body B's mass before
// every step.
#include <particles-physics/box2d/KOVABox2DMouseJoint.h>
#include <particles-physics/box2d/KOVABox2DJointAccessors.h>
#include <particles-physics/box2d/KOVABox2DBody.h>
#include <particles-physics/box2d/KOVABox2DWorld.h>
#include <core/lua/KOVABinding.h>
#include <core/log/KOVAMessageCatalog.h>

KOVABox2DMouseJoint::KOVABox2DMouseJoint() {
	RTTI_BEGIN(KOVABox2DMouseJoint)
		RTTI_EXTEND(KOVABox2DJoint)
	RTTI_END
}

KOVABox2DMouseJoint::~KOVABox2DMouseJoint() {}

KOVABox2DMouseJoint* KOVABox2DMouseJoint::Make(KOVABox2DWorld& world, KOVABox2DBody* bodyA, KOVABox2DBody* bodyB,
                                               b2Vec2 target, float maxForce, float frequency, float dampingRatio,
                                               lua_State* L) {
	if (!world.CanJoin(bodyA, bodyB, L)) return nullptr;
	float u = world.GetUnitsToMeters();
	b2Vec2 t = u * target;
	float force = maxForce * u;
	if (!KOVABox2DFiniteOrReport(L, {t.x, t.y, frequency, dampingRatio}) || !KOVABox2DLimitOrReport(L, force)) {
		return nullptr;
	}

	b2MouseJointDef def;
	def.bodyA = bodyA->GetBody();
	def.bodyB = bodyB->GetBody();
	def.target = t;
	def.maxForce = force;
	SpringFor(def.bodyB->GetMass(), frequency, dampingRatio, def.stiffness, def.damping);
	KOVABox2DMouseJoint* joint = new KOVABox2DMouseJoint();
	joint->mFrequency = frequency;
	joint->mDampingRatio = dampingRatio;
	world.AttachJoint(joint, def);
	return joint;
}

void KOVABox2DMouseJoint::BeforeStep(float dt) {
	b2MouseJoint* joint = static_cast<b2MouseJoint*>(mJoint);
	if (!joint) return;
	float stiffness, damping;
	SpringFor(joint->GetBodyB()->GetMass(), mFrequency, mDampingRatio, stiffness, damping);
	joint->SetStiffness(stiffness);
	joint->SetDamping(damping);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVABox2DMouseJoint : KOVABox2DJoint
/// Area: Physics (Box2D)
/// Pulls a point of body B towards a target with a limited force, as a soft spring: for
/// dragging bodies with the mouse or a finger.
/// KOVABox2DMouseJoint.new() makes only a blank joint on no bodies: its methods log the missing-instance message and return nothing.
/// Made by: world:addMouseJoint(bodyA, bodyB, targetX, targetY), such as world:addMouseJoint(world:addBody(KOVABox2DBody.STATIC, 0, 0), world:addBody(KOVABox2DBody.DYNAMIC, 1, 2), 1, 2, 100)

/// Lua: joint:getMaxForce() -> force: number?
/// The largest force the joint applies.
/// Return: force: the largest pulling force, in mass × world units per second squared; nothing once
///     the joint or one of its bodies is destroyed and for a blank joint (its class's new())

/// Lua: joint:setMaxForce([force: number = 0]) -> nil
/// Sets the largest force; a negative value is refused with a log line.
/// Param: force: the largest pulling force, in mass × world units per second squared, 0 or
///     more; absent means 0

void KOVABox2DMouseJoint::FillMethodTable(KOVALuaState& state) {
	KOVABox2DJoint::FillMethodTable(state);
	using Self = KOVABox2DMouseJoint;
	using B2 = b2MouseJoint;
	using Unit = KOVABox2DUnit;
	using Check = KOVABox2DCheck;
	namespace A = KOVABox2DJointAccess;
	luaL_Reg regTable[] = {
		{"getDampingRatio", _getDampingRatio},
		{"getFrequency", _getFrequency},
		// joint:getMaxForce() -> number
		{"getMaxForce", A::_getFloat<Self, B2, &B2::GetMaxForce, Unit::PER_U>},
		{"getTarget", _getTarget},
		{"setDampingRatio", _setDampingRatio},
		{"setFrequency", _setFrequency},
		// joint:setMaxForce([force = 0]) -> nil   (negative refused)
		{"setMaxForce", A::_setFloat<Self, B2, &B2::SetMaxForce, Unit::PER_U, Check::LIMIT>},
		{"setTarget", _setTarget},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua class: KOVABox2DWorld

/// Lua: world:addMouseJoint(bodyA: KOVABox2DBody, bodyB: KOVABox2DBody, targetX: number, targetY: number, maxForce: number, [frequency: number = 5, damping: number = 0.7]) -> joint: KOVABox2DMouseJoint?
/// Pulls body B's point at the target (world coordinates) towards the target; body A is
/// usually a static ground body. Nothing while the world steps or when a body is destroyed.
/// Param: bodyA: the body the pull is anchored on, usually a static ground body of this world
/// Param: bodyB: the body pulled towards the target, another body of this world
/// Param: targetX: the x of the target, in world units; body B's point there is pulled
/// Param: targetY: the y of the target, in world units; body B's point there is pulled
/// Param: maxForce: the largest pulling force, in mass × world units per second squared, 0 or
///     more
/// Param: frequency: the spring's frequency in hertz; absent means 5
/// Param: damping: the spring's damping ratio (0: none, 1: critical); absent means 0.7
/// Return: joint: the new joint; nothing while the world is locked, when a body is destroyed or
///     blank or of another world, or when a number is refused
int KOVABox2DMouseJoint::_addMouseJoint(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "UUUNNN")
	KOVABox2DBody* bodyA;
	KOVABox2DBody* bodyB;
	if (!ReadBodies(state, bodyA, bodyB)) return 0;
	return PushNew(state, Make(*self, bodyA, bodyB, ReadVec(state, 4), state.GetFloat(6, 0.0f),
	                           state.GetFloat(7, 5.0f), state.GetFloat(8, 0.7f), L));
}

/// Lua class: KOVABox2DMouseJoint

/// Lua: joint:getDampingRatio() -> ratio: number?
/// The spring's damping ratio.
/// Return: ratio: the spring's damping ratio (0: none, 1: critical); nothing once the joint or one
///     of its bodies is destroyed and for a blank joint (its class's new())
int KOVABox2DMouseJoint::_getDampingRatio(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DMouseJoint, b2MouseJoint)
	state.PushFloat(self->mDampingRatio);
	return 1;
}

/// Lua: joint:getFrequency() -> hertz: number?
/// The spring's frequency.
/// Return: hertz: the spring's frequency in hertz; nothing once the joint or one of its bodies is
///     destroyed and for a blank joint (its class's new())
int KOVABox2DMouseJoint::_getFrequency(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DMouseJoint, b2MouseJoint)
	state.PushFloat(self->mFrequency);
	return 1;
}

/// Lua: joint:getTarget() -> x: number?, y: number?
/// The target in world coordinates.
/// Return: x: the x of the target, in world units; nothing once the joint or one of its bodies is
///     destroyed and for a blank joint (its class's new())
/// Return: y: the y of the target, in world units; nothing once the joint or one of its bodies is
///     destroyed and for a blank joint (its class's new())
int KOVABox2DMouseJoint::_getTarget(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DMouseJoint, b2MouseJoint)
	KOVABox2DPushVec(state, joint->GetTarget(), u);
	return 2;
}

/// Lua: joint:setDampingRatio([ratio: number = 0]) -> nil
/// Sets the spring's damping ratio.
/// Param: ratio: the spring's damping ratio (0: none, 1: critical), used from the next step;
///     absent means 0
int KOVABox2DMouseJoint::_setDampingRatio(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DMouseJoint, b2MouseJoint)
	float ratio = state.GetFloat(2, 0.0f);
	if (KOVABox2DFiniteOrReport(L, {ratio})) self->mDampingRatio = ratio;
	return 0;
}

/// Lua: joint:setFrequency([hertz: number = 0]) -> nil
/// Sets the spring's frequency.
/// Param: hertz: the spring's frequency in hertz, used from the next step; absent means 0
int KOVABox2DMouseJoint::_setFrequency(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DMouseJoint, b2MouseJoint)
	float hertz = state.GetFloat(2, 0.0f);
	if (KOVABox2DFiniteOrReport(L, {hertz})) self->mFrequency = hertz;
	return 0;
}

/// Lua: joint:setTarget([x: number = 0, y: number = 0]) -> nil
/// Moves the target (world coordinates) and wakes body B.
/// Param: x: the x of the new target, in world units; absent means 0
/// Param: y: the y of the new target, in world units; absent means 0
int KOVABox2DMouseJoint::_setTarget(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(KOVABox2DMouseJoint, b2MouseJoint)
	b2Vec2 target(state.GetFloat(2, 0.0f) * u, state.GetFloat(3, 0.0f) * u);
	if (!KOVABox2DFiniteOrReport(L, {target.x, target.y})) return 0;
	joint->GetBodyB()->SetAwake(true);  // also when the target stays where it was
	joint->SetTarget(target);
	return 0;
}
