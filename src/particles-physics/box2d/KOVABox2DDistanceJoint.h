// KOVABox2DDistanceJoint.h: keeps two anchors at a length, rigidly or as a spring. The
// spring is given as frequency and damping ratio; the library wants stiffness and damping,
// which are worked out again before every step from the bodies' current effective mass.
#pragma once
#include <particles-physics/box2d/KOVABox2DJoint.h>
#include <core/lua/KOVALuaFactoryClass.h>

class KOVABox2DWorld;

class KOVABox2DDistanceJoint : public KOVABox2DJoint {
	float mFrequency = 0.0f;     ///< Hz; 0 is rigid
	float mDampingRatio = 0.0f;

	/// Rigid: the library's minimum and maximum length both at the length; spring: free
	/// limits and the spring of BeforeStep.
	void ApplyMode();

	static int _getDampingRatio(lua_State* L);
	static int _getFrequency(lua_State* L);
	static int _setDampingRatio(lua_State* L);
	static int _setFrequency(lua_State* L);
	static int _setLength(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVABox2DDistanceJoint)

	KOVABox2DDistanceJoint();
	~KOVABox2DDistanceJoint() override;
	void FillMethodTable(KOVALuaState& state) override;

	/// The world's method that makes this joint, kept beside it.
	static int _addDistanceJoint(lua_State* L);

	/// Anchors in world coordinates (script units); length = their distance.
	static KOVABox2DDistanceJoint* Make(KOVABox2DWorld& world, KOVABox2DBody* bodyA, KOVABox2DBody* bodyB,
	                                    b2Vec2 anchorA, b2Vec2 anchorB, float frequency, float dampingRatio,
	                                    bool collideConnected, lua_State* L = nullptr);

	void BeforeStep(float dt) override;
	void DrawDebug(b2Draw& draw) const override;

	float GetFrequency() const { return mFrequency; }
	float GetDampingRatio() const { return mDampingRatio; }
	void SetFrequency(float hertz);
	void SetDampingRatio(float ratio) { mDampingRatio = ratio; }
	/// Length in meters.
	void SetLength(float meters);
};
