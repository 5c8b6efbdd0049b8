// KOVABox2DWeldJoint.h: glues two bodies together at an anchor. Only the base methods.
#pragma once
#include <particles-physics/box2d/KOVABox2DJoint.h>
#include <core/lua/KOVALuaFactoryClass.h>

class KOVABox2DWorld;

class KOVABox2DWeldJoint : public KOVABox2DJoint {
public:
	KOVA_DECL_LUA_FACTORY(KOVABox2DWeldJoint)

	KOVABox2DWeldJoint();
	~KOVABox2DWeldJoint() override;

	/// The world's method that makes this joint, kept beside it.
	static int _addWeldJoint(lua_State* L);

	/// Anchor in world coordinates; reference angle = angle B - angle A; rigid.
	static KOVABox2DWeldJoint* Make(KOVABox2DWorld& world, KOVABox2DBody* bodyA, KOVABox2DBody* bodyB,
	                                b2Vec2 anchor, lua_State* L = nullptr);
};
