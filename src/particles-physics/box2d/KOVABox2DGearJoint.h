// KOVABox2DGearJoint.h: couples two revolute or prismatic joints with a ratio. The binding
// keeps (and holds) the two joint bindings it couples; the world destroys a gear before
// either coupled joint or any of their bodies.
#pragma once
#include <particles-physics/box2d/KOVABox2DJoint.h>
#include <core/lua/KOVALuaFactoryClass.h>

class KOVABox2DWorld;

class KOVABox2DGearJoint : public KOVABox2DJoint {
	KOVABox2DJoint* mJointA = nullptr;  ///< held while the binding lives
	KOVABox2DJoint* mJointB = nullptr;

	static int _getJointA(lua_State* L);
	static int _getJointB(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVABox2DGearJoint)

	KOVABox2DGearJoint();
	/// Drops the hold on both coupled joints.
	~KOVABox2DGearJoint() override;
	void FillMethodTable(KOVALuaState& state) override;

	/// The world's method that makes this joint, kept beside it.
	static int _addGearJoint(lua_State* L);

	/// Body A = joint A's body A, body B = joint B's body B. Refused (13) without both
	/// physics joints, and (7) unless both are revolute or prismatic joints of this world
	/// whose body B is dynamic, the two bodies differ and the ratio is finite.
	static KOVABox2DGearJoint* Make(KOVABox2DWorld& world, KOVABox2DJoint* jointA, KOVABox2DJoint* jointB,
	                                float ratio, lua_State* L = nullptr);

	KOVABox2DJoint* GetJointA() const { return mJointA; }
	KOVABox2DJoint* GetJointB() const { return mJointB; }
};
