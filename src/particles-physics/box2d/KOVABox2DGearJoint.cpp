// KOVABox2DGearJoint.cpp: the gear joint and the checks the library would assert on: two
// revolute or prismatic joints, each with a dynamic body B, joining two different bodies.
#include <particles-physics/box2d/KOVABox2DGearJoint.h>
#include <particles-physics/box2d/KOVABox2DJointAccessors.h>
#include <particles-physics/box2d/KOVABox2DWorld.h>
#include <core/lua/KOVABinding.h>
#include <core/log/KOVAMessageCatalog.h>

namespace {

bool Gearable(b2Joint* joint) {
	b2JointType type = joint->GetType();
	return (type == e_revoluteJoint || type == e_prismaticJoint) && joint->GetBodyB()->GetType() == b2_dynamicBody;
}

} // namespace

KOVABox2DGearJoint::KOVABox2DGearJoint() {
	RTTI_BEGIN(KOVABox2DGearJoint)
		RTTI_EXTEND(KOVABox2DJoint)
	RTTI_END
}

KOVABox2DGearJoint::~KOVABox2DGearJoint() {
	KOVABox2DJoint* a = mJointA;
	KOVABox2DJoint* b = mJointB;
	mJointA = mJointB = nullptr;
	ReleaseHeldObject(a);
	ReleaseHeldObject(b);
}

KOVABox2DGearJoint* KOVABox2DGearJoint::Make(KOVABox2DWorld& world, KOVABox2DJoint* jointA, KOVABox2DJoint* jointB,
                                             float ratio, lua_State* L) {
	if (world.RefuseWhenLocked(L)) return nullptr;
	b2Joint* joint1 = jointA->GetJoint();
	b2Joint* joint2 = jointB->GetJoint();
	if (!joint1 || !joint2) {
		LogMissing(L);
		return nullptr;
	}
	const char* why = nullptr;
	if (jointA->GetWorld() != &world || jointB->GetWorld() != &world) why = "a joint belongs to another world";
	else if (!Gearable(joint1) || !Gearable(joint2)) why = "gears link only revolute and prismatic joints";
	else if (joint1->GetBodyA() == joint2->GetBodyB()) why = "joint A's first body is joint B's second body (the gear would join a body to itself)";
	if (why) {
		KOVABox2DRefuse(L, "%s; no joint made", why);
		return nullptr;
	}
	if (!KOVABox2DFiniteOrReport(L, {ratio})) return nullptr;

	b2GearJointDef def;
	def.bodyA = joint1->GetBodyA();
	def.bodyB = joint2->GetBodyB();
	def.joint1 = joint1;
	def.joint2 = joint2;
	def.ratio = ratio;
	KOVABox2DGearJoint* gear = new KOVABox2DGearJoint();
	world.AttachJoint(gear, def);
	gear->mJointA = jointA;
	gear->mJointB = jointB;
	gear->RetainHeldObject(jointA);
	gear->RetainHeldObject(jointB);
	return gear;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVABox2DGearJoint : KOVABox2DJoint
/// Area: Physics (Box2D)
/// Couples two revolute or prismatic joints, so that one's movement drives the other's by a ratio.
/// KOVABox2DGearJoint.new() makes only a blank joint on no bodies: its methods log the missing-instance message and return nothing.
/// Made by: world:addGearJoint(jointA, jointB, ratio), such as world:addGearJoint(world:addRevoluteJoint(world:addBody(KOVABox2DBody.STATIC, 0, 0), world:addBody(KOVABox2DBody.DYNAMIC, 1, 2), 0, 0), world:addRevoluteJoint(world:addBody(KOVABox2DBody.STATIC, 0, 0), world:addBody(KOVABox2DBody.DYNAMIC, 3, 2), 3, 2), 1)

/// Lua: gear:getRatio() -> ratio: number?
/// The gear ratio.
/// Return: ratio: the gear ratio, as the physics library keeps it (radians and meters); nothing
///     once the joint or one of its bodies is destroyed and for a blank joint (its class's new())

/// Lua: gear:setRatio([ratio: number = 0]) -> nil
/// Sets the gear ratio.
/// Param: ratio: the gear ratio, passed on unconverted: between a revolute and a prismatic joint
///     it relates radians to meters; absent means 0

void KOVABox2DGearJoint::FillMethodTable(KOVALuaState& state) {
	KOVABox2DJoint::FillMethodTable(state);
	using Self = KOVABox2DGearJoint;
	using B2 = b2GearJoint;
	using Unit = KOVABox2DUnit;
	using Check = KOVABox2DCheck;
	namespace A = KOVABox2DJointAccess;
	luaL_Reg regTable[] = {
		{"getJointA", _getJointA},
		{"getJointB", _getJointB},
		// gear:getRatio() -> number
		{"getRatio", A::_getFloat<Self, B2, &B2::GetRatio, Unit::PLAIN>},
		// gear:setRatio([ratio = 0]) -> nil
		{"setRatio", A::_setFloat<Self, B2, &B2::SetRatio, Unit::PLAIN, Check::FINITE>},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua class: KOVABox2DWorld

/// Lua: world:addGearJoint(jointA: KOVABox2DJoint, jointB: KOVABox2DJoint, ratio: number) -> joint: KOVABox2DGearJoint?
/// Couples two revolute or prismatic joints of this world; other joints, or joints that would
/// join a body to itself, are refused with a log line. Nothing while the world steps.
/// Param: jointA: the first joint, a revolute or prismatic joint of this world whose body B is
///     dynamic
/// Param: jointB: the second joint, a revolute or prismatic joint of this world whose body B is
///     dynamic
/// Param: ratio: the gear ratio, passed on unconverted: between a revolute and a prismatic joint
///     it relates radians to meters
/// Return: joint: the new gear; nothing while the world is locked, when a joint is destroyed or
///     blank, or when the joints or the ratio are refused
int KOVABox2DGearJoint::_addGearJoint(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "UUUN")
	KOVABox2DJoint* jointA = state.GetLuaObject<KOVABox2DJoint>(2, true);
	KOVABox2DJoint* jointB = state.GetLuaObject<KOVABox2DJoint>(3, true);
	if (!jointA || !jointB) return 0;
	return PushNew(state, Make(*self, jointA, jointB, state.GetFloat(4, 0.0f), L));
}

/// Lua class: KOVABox2DGearJoint

/// Lua: gear:getJointA() -> joint: KOVABox2DJoint?
/// The first joint given to addGearJoint, also after the gear is destroyed.
/// Return: joint: the first joint given to addGearJoint; nothing when there is none
int KOVABox2DGearJoint::_getJointA(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DGearJoint, "U")
	if (!self->mJointA) return 0;
	state.PushObject(self->mJointA);
	return 1;
}

/// Lua: gear:getJointB() -> joint: KOVABox2DJoint?
/// The second joint given to addGearJoint, also after the gear is destroyed.
/// Return: joint: the second joint given to addGearJoint; nothing when there is none
int KOVABox2DGearJoint::_getJointB(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DGearJoint, "U")
	if (!self->mJointB) return 0;
	state.PushObject(self->mJointB);
	return 1;
}

