// KOVABox2DWheelJoint.h: a wheel on a sprung axis: body B slides along an axis fixed in body
// A against a spring and turns freely or by a motor. The spring's frequency and damping
// ratio become the library's stiffness and damping before every step, from the bodies'
// effective mass along the axis.
#pragma once
#include <particles-physics/box2d/KOVABox2DJoint.h>
#include <core/lua/KOVALuaFactoryClass.h>

class KOVABox2DWorld;

class KOVABox2DWheelJoint : public KOVABox2DJoint {
	float mFrequency = 2.0f;
	float mDampingRatio = 0.7f;

	static int _getMotorTorque(lua_State* L);
	static int _getSpringDampingRatio(lua_State* L);
	static int _getSpringFrequencyHz(lua_State* L);
	static int _setSpringDampingRatio(lua_State* L);
	static int _setSpringFrequencyHz(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVABox2DWheelJoint)

	KOVABox2DWheelJoint();
	~KOVABox2DWheelJoint() override;
	void FillMethodTable(KOVALuaState& state) override;

	/// The world's method that makes this joint, kept beside it.
	static int _addWheelJoint(lua_State* L);

	/// Anchor in world coordinates; the axis (unconverted) in body A's frame.
	static KOVABox2DWheelJoint* Make(KOVABox2DWorld& world, KOVABox2DBody* bodyA, KOVABox2DBody* bodyB,
	                                 b2Vec2 anchor, b2Vec2 axis, lua_State* L = nullptr);

	void BeforeStep(float dt) override;

	float GetFrequency() const { return mFrequency; }
	float GetDampingRatio() const { return mDampingRatio; }
};
