// KOVACpArbiter.h: a read-only view of the collision a space's handler is being told
// about: contact points, normals and depths, and the impulses the solver applied. The
// space points it at the collision only while the handler runs.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/math/USMetaVec2D.h>
#include <cstdint>

struct cpArbiter;

class KOVACpArbiter : public virtual KOVALuaObject {
	cpArbiter* mArbiter = nullptr;

	/// The contact index at position 2 (default 0); false when outside 0 .. count - 1.
	bool ReadContactIndex(KOVALuaState& state, int& index) const;

	//----------------------------------------------------------------//
	static int _countContacts(lua_State* L);
	static int _getContactDepth(lua_State* L);
	static int _getContactNormal(lua_State* L);
	static int _getContactPoint(lua_State* L);
	static int _getTotalImpulse(lua_State* L);
	static int _getTotalImpulseWithFriction(lua_State* L);
	static int _isFirstContact(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVACpArbiter)

	KOVACpArbiter();
	~KOVACpArbiter() override;

	cpArbiter* GetArbiter() const { return mArbiter; }
	void SetArbiter(cpArbiter* arbiter) { mArbiter = arbiter; }

	/// 0 without an arbiter, and in a separate callback (the contacts are gone then).
	int CountContacts() const;
	/// Contact i: the point halfway between the two surfaces; i must be < CountContacts().
	USMetaVec2D<float> GetContactPoint(int i) const;
	/// The normal in the handler's shape order (from its first shape to its second).
	USMetaVec2D<float> GetContactNormal() const;
	/// Signed distance of contact i, negative while the shapes overlap.
	float GetContactDepth(int i) const;
	/// Sum of the normal impulses, or with friction also of the tangent ones, over the
	/// contacts, in the direction of GetContactNormal.
	USMetaVec2D<float> GetTotalImpulse(bool withFriction) const;
	bool IsFirstContact() const;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
