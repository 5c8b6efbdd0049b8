// KOVABox2DRopeJoint.h: a maximum distance between two anchors. The library has no rope
// joint any more: this is its distance joint with the spring off, the minimum length at the
// library's least and the maximum at the rope's length. The limit state is worked out before
// each step, as the rope joint did.
#pragma once
#include <particles-physics/box2d/KOVABox2DJoint.h>
#include <core/lua/KOVALuaFactoryClass.h>

class KOVABox2DWorld;

class KOVABox2DRopeJoint : public KOVABox2DJoint {
	uint32_t mLimitState = INACTIVE;

	static int _getLimitState(lua_State* L);
	static int _setMaxLength(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVABox2DRopeJoint)

	/// Limit states as scripts read them.
	enum : uint32_t {
		INACTIVE = 0,
		AT_LOWER = 1,
		AT_UPPER = 2,
		EQUAL = 3,
	};

	KOVABox2DRopeJoint();
	~KOVABox2DRopeJoint() override;
	void FillMethodTable(KOVALuaState& state) override;

	/// The world's method that makes this joint, kept beside it.
	static int _addRopeJoint(lua_State* L);

	/// Anchors are body-local points (script units); maximum length × u.
	static KOVABox2DRopeJoint* Make(KOVABox2DWorld& world, KOVABox2DBody* bodyA, KOVABox2DBody* bodyB,
	                                float maxLength, b2Vec2 localAnchorA, b2Vec2 localAnchorB,
	                                bool collideConnected, lua_State* L = nullptr);

	/// The rope is at its upper limit when the anchors are as far apart as its length (within
	/// the library's linear slop) or farther.
	void BeforeStep(float dt) override;
	uint32_t GetLimitState() const { return mLimitState; }
};
