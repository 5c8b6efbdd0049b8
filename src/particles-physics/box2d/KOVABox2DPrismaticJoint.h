// KOVABox2DPrismaticJoint.h: lets body B slide along an axis fixed in body A, with optional
// translation limits and a linear motor.
#pragma once
#include <particles-physics/box2d/KOVABox2DJoint.h>
#include <core/lua/KOVALuaFactoryClass.h>

class KOVABox2DWorld;

class KOVABox2DPrismaticJoint : public KOVABox2DJoint {
	static int _getMotorForce(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVABox2DPrismaticJoint)

	KOVABox2DPrismaticJoint();
	~KOVABox2DPrismaticJoint() override;
	void FillMethodTable(KOVALuaState& state) override;

	/// The world's method that makes this joint, kept beside it.
	static int _addPrismaticJoint(lua_State* L);

	/// Anchor in world coordinates; the axis (unconverted) turned into body A's frame.
	static KOVABox2DPrismaticJoint* Make(KOVABox2DWorld& world, KOVABox2DBody* bodyA, KOVABox2DBody* bodyB,
	                                     b2Vec2 anchor, b2Vec2 axis, lua_State* L = nullptr);
};
