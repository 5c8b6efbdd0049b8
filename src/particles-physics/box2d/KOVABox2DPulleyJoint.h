// KOVABox2DPulleyJoint.h: two bodies hanging from two ground anchors on one rope, the sides
// weighted by a ratio.
#pragma once
#include <particles-physics/box2d/KOVABox2DJoint.h>
#include <core/lua/KOVALuaFactoryClass.h>

class KOVABox2DWorld;

class KOVABox2DPulleyJoint : public KOVABox2DJoint {
	static int _getGroundAnchorA(lua_State* L);
	static int _getGroundAnchorB(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVABox2DPulleyJoint)

	KOVABox2DPulleyJoint();
	~KOVABox2DPulleyJoint() override;
	void FillMethodTable(KOVALuaState& state) override;

	/// The world's method that makes this joint, kept beside it.
	/// The two lengths may be left out (they are 0 then), so the type check stops at the ratio.
	static int _addPulleyJoint(lua_State* L);

	/// Points in world coordinates; the two rope lengths replace the measured ones. A ratio
	/// of float epsilon or less is refused (7).
	static KOVABox2DPulleyJoint* Make(KOVABox2DWorld& world, KOVABox2DBody* bodyA, KOVABox2DBody* bodyB,
	                                  b2Vec2 groundA, b2Vec2 groundB, b2Vec2 anchorA, b2Vec2 anchorB, float ratio,
	                                  float lengthA, float lengthB, lua_State* L = nullptr);

	/// Ground anchor to anchor, both sides, and ground anchor to ground anchor.
	void DrawDebug(b2Draw& draw) const override;
};
