// KOVABox2DArbiter.h: the contact listener of one Box2D world. For every contact event of the
// physics step it records what a handler may ask about the contact, then calls the collision
// handlers of both fixtures with itself as the fourth argument. Made and held by its world;
// scripts cannot create one.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <box2d/box2d.h>
#include <cstdint>

class KOVABox2DWorld;

class KOVABox2DArbiter : public b2ContactListener, public virtual KOVALuaObject {
	/// The contact being reported; null outside a dispatch.
	b2Contact* mContact = nullptr;
	/// The impulses of a post-solve event; null for the others.
	const b2ContactImpulse* mImpulse = nullptr;
	float mNormalX = 0.0f;
	float mNormalY = 0.0f;
	float mNormalImpulse = 0.0f;
	float mTangentImpulse = 0.0f;
	KOVABox2DWorld* mWorld = nullptr;

	/// Calls fixture A's handler (other: B), then B's (other: A), then clears the record.
	void Dispatch(uint32_t phase, b2Contact* contact, const b2ContactImpulse* impulse);
	/// Whether any handler of the contact's fixtures takes the phase.
	static bool Wanted(uint32_t phase, b2Contact* contact);

	//----------------------------------------------------------------//
	static int _getContactNormal(lua_State* L);
	static int _getNormalImpulse(lua_State* L);
	static int _getTangentImpulse(lua_State* L);
	static int _setContactEnabled(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVABox2DArbiter)

	/// Phase bits passed to handlers and used in phase masks.
	enum : uint32_t {
		BEGIN = 1,
		END = 2,
		POST_SOLVE = 4,
		PRE_SOLVE = 8,
		ALL = 15,
	};

	KOVABox2DArbiter();
	~KOVABox2DArbiter() override;

	/// "new" is refused (message 6).
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	void SetWorld(KOVABox2DWorld* world) { mWorld = world; }

	void BeginContact(b2Contact* contact) override;
	void EndContact(b2Contact* contact) override;
	void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
	void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

	/// The world normal of the last post-solve (a unit vector in the library's frame).
	float GetNormalX() const { return mNormalX; }
	float GetNormalY() const { return mNormalY; }
	/// Sums over the contact points of the last post-solve, in script units.
	float GetNormalImpulse() const;
	float GetTangentImpulse() const;
	/// Enables or disables the contact being reported; nothing outside a dispatch.
	void SetContactEnabled(bool enabled);
};
