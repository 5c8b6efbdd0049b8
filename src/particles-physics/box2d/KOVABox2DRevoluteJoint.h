// KOVABox2DRevoluteJoint.h: a hinge at a shared anchor, with optional angle limits and a
// motor. Angles cross to scripts in degrees.
#pragma once
#include <particles-physics/box2d/KOVABox2DJoint.h>
#include <core/lua/KOVALuaFactoryClass.h>

class KOVABox2DWorld;

class KOVABox2DRevoluteJoint : public KOVABox2DJoint {
	static int _getMotorTorque(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVABox2DRevoluteJoint)

	KOVABox2DRevoluteJoint();
	~KOVABox2DRevoluteJoint() override;
	void FillMethodTable(KOVALuaState& state) override;

	/// The world's method that makes this joint, kept beside it.
	static int _addRevoluteJoint(lua_State* L);

	/// Anchor in world coordinates; reference angle = angle B - angle A.
	static KOVABox2DRevoluteJoint* Make(KOVABox2DWorld& world, KOVABox2DBody* bodyA, KOVABox2DBody* bodyB,
	                                    b2Vec2 anchor, lua_State* L = nullptr);
};
