// KOVABox2DFrictionJoint.h: top-down friction between two bodies, limited by a maximum
// force and torque. Its four Lua methods carry a leading underscore.
#pragma once
#include <particles-physics/box2d/KOVABox2DJoint.h>
#include <core/lua/KOVALuaFactoryClass.h>

class KOVABox2DWorld;

class KOVABox2DFrictionJoint : public KOVABox2DJoint {

public:
	KOVA_DECL_LUA_FACTORY(KOVABox2DFrictionJoint)

	KOVABox2DFrictionJoint();
	~KOVABox2DFrictionJoint() override;
	void FillMethodTable(KOVALuaState& state) override;

	/// The world's method that makes this joint, kept beside it.
	static int _addFrictionJoint(lua_State* L);

	/// One anchor in world coordinates; maximum force × u, maximum torque × u². Negative or
	/// non-finite limits are refused (7).
	static KOVABox2DFrictionJoint* Make(KOVABox2DWorld& world, KOVABox2DBody* bodyA, KOVABox2DBody* bodyB,
	                                    b2Vec2 anchor, float maxForce, float maxTorque, lua_State* L = nullptr);
};
