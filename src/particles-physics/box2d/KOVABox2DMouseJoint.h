// KOVABox2DMouseJoint.h: pulls a point of body B towards a target with a soft spring of at
// most a maximum force. Frequency and damping ratio become the library's stiffness and
// damping before every step, from body B's mass.
#pragma once
#include <particles-physics/box2d/KOVABox2DJoint.h>
#include <core/lua/KOVALuaFactoryClass.h>

class KOVABox2DWorld;

class KOVABox2DMouseJoint : public KOVABox2DJoint {
	float mFrequency = 5.0f;
	float mDampingRatio = 0.7f;

	static int _getDampingRatio(lua_State* L);
	static int _getFrequency(lua_State* L);
	static int _getTarget(lua_State* L);
	static int _setDampingRatio(lua_State* L);
	static int _setFrequency(lua_State* L);
	static int _setTarget(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVABox2DMouseJoint)

	KOVABox2DMouseJoint();
	~KOVABox2DMouseJoint() override;
	void FillMethodTable(KOVALuaState& state) override;

	/// The world's method that makes this joint, kept beside it.
	static int _addMouseJoint(lua_State* L);

	/// Target in world coordinates; maximum force × u (negative refused, 7).
	static KOVABox2DMouseJoint* Make(KOVABox2DWorld& world, KOVABox2DBody* bodyA, KOVABox2DBody* bodyB,
	                                 b2Vec2 target, float maxForce, float frequency, float dampingRatio,
	                                 lua_State* L = nullptr);

	void BeforeStep(float dt) override;
	/// The old debug view drew nothing for mouse joints.
	void DrawDebug(b2Draw& draw) const override {}

	float GetFrequency() const { return mFrequency; }
	float GetDampingRatio() const { return mDampingRatio; }
};
