// KOVABox2DJoint.h: the base of the ten Box2D joint bindings: the physics joint and the
// methods every joint has (anchors, bodies, reaction force and torque, destroy). Joints are
// made by a world's add methods, each through its class's Make.
#pragma once
#include <particles-physics/box2d/KOVABox2DBinding.h>
#include <box2d/box2d.h>
#include <initializer_list>

class KOVABox2DBody;

class KOVABox2DJoint : public KOVABox2DBinding {
	friend class KOVABox2DWorld;

	static int _destroy(lua_State* L);
	static int _getAnchorA(lua_State* L);
	static int _getAnchorB(lua_State* L);
	static int _getBodyA(lua_State* L);
	static int _getBodyB(lua_State* L);
	static int _getReactionForce(lua_State* L);
	static int _getReactionTorque(lua_State* L);

protected:
	/// The physics joint; null until the world's add method attaches it, and after
	/// destruction. Its user data is this binding.
	b2Joint* mJoint = nullptr;

	static void LogMissing(lua_State* L);

public:
	/// The physics joint as TYPE, or null after logging message 13 (every joint method's
	/// prologue, KOVA_BOX2D_JOINT_SETUP).
	template <typename TYPE>
	TYPE* Require(lua_State* L) const {
		if (!mJoint) LogMissing(L);
		return static_cast<TYPE*>(mJoint);
	}

	KOVABox2DJoint();
	/// Destroys a physics joint that is still there (through its world).
	~KOVABox2DJoint() override;

	void FillMethodTable(KOVALuaState& state) override;

	/// Destroys the physics joint (gear joints coupling it first) and clears the pointer.
	void ReleaseLibraryObject() override;

	b2Joint* GetJoint() const { return mJoint; }
	/// The binding of a physics joint (its user data), or null.
	static KOVABox2DJoint* FromJoint(const b2Joint* joint);

	/// Before every physics step: soft joints turn their frequency and damping ratio into
	/// the library's stiffness and damping for the bodies as they are now.
	virtual void BeforeStep(float dt) {}
	/// The joint's debug lines, in meters: body A's origin to anchor A, anchor A to anchor
	/// B, body B's origin to anchor B.
	virtual void DrawDebug(b2Draw& draw) const;

	//----------------------------------------------------------------//
	// Shared helpers of the joint classes
	/// 1 ÷ the simulation's step size: the inverse time step of reaction and motor values.
	static float InverseTimeStep();
	/// The inverse mass and inverse inertia about the centre of mass the solver uses (0 for
	/// bodies that are not dynamic, and for a body that does not rotate).
	static float InverseMass(const b2Body* body);
	static float InverseInertia(const b2Body* body);
	/// Stiffness and damping of a spring of this frequency and damping ratio on a mass.
	static void SpringFor(float mass, float frequency, float dampingRatio, float& stiffness, float& damping);

	// For the add-joint methods (the world's, kept beside each joint class):
	/// The two bodies at positions 2 and 3 (a wrong class is reported); false without both.
	static bool ReadBodies(KOVALuaState& state, KOVABox2DBody*& bodyA, KOVABox2DBody*& bodyB);
	/// The vector at idx and idx + 1 (each 0 when absent).
	static b2Vec2 ReadVec(KOVALuaState& state, int idx);
	/// Pushes the new joint and returns 1, or returns 0 when none was made.
	static int PushNew(KOVALuaState& state, KOVABox2DJoint* joint);

	/// Script units to meters and back for this binding's world.
	b2Vec2 ToMeters(float x, float y) const { float u = WorldUnitScale(); return b2Vec2(x * u, y * u); }
};

/// Pushes a vector ÷ u.
void KOVABox2DPushVec(KOVALuaState& state, const b2Vec2& v, float unitsToMeters);

/// Prologue of a joint class's Lua method: declares `state`, `self` (CLASS), `joint` (the
/// physics joint as B2TYPE; message 13 and no results without one) and `u`.
#define KOVA_BOX2D_JOINT_SETUP(CLASS, B2TYPE)            \
	KOVA_LUA_SETUP(CLASS, "U")                           \
	B2TYPE* joint = self->template Require<B2TYPE>(L);   \
	if (!joint) return 0;                                \
	float u = self->WorldUnitScale();                    \
	(void)u;

/// Unless every value is finite, logs a refusal naming the first non-finite number argument
/// of the running Lua call; the bindings' argument check.
bool KOVABox2DFiniteOrReport(lua_State* L, std::initializer_list<float> values);
/// Logs a refusal unless the value is a finite number of at least 0 (maximum forces and
/// torques: the library asserts on anything else).
bool KOVABox2DLimitOrReport(lua_State* L, float value);
