// KOVABox2DFixture.h: the script face of one Box2D fixture: a shape on a body with its
// material, collision filter, sensor flag and Lua collision handler. A two-sided chain is
// one binding over two physics fixtures (one per side). Fixtures are made by the body's
// shape methods.
#pragma once
#include <particles-physics/box2d/KOVABox2DBinding.h>
#include <box2d/box2d.h>
#include <cstdint>
#include <vector>

class KOVABox2DArbiter;
class KOVABox2DBody;

class KOVABox2DFixture : public KOVABox2DBinding {
	friend class KOVABox2DBody;

	/// The physics fixture; null until a shape method attaches it, and after destruction.
	b2Fixture* mFixture = nullptr;
	/// The other side of a two-sided chain; null for every other shape.
	b2Fixture* mTwin = nullptr;
	/// The handler function, kept in the object's private table.
	KOVALuaLocal mHandler;
	uint32_t mPhaseMask = 0;
	uint32_t mCategoryMask = 0;

	/// The physics fixture, or null after logging message 12.
	b2Fixture* Require(lua_State* L) const;
	/// Runs f on each physics fixture of the binding.
	template <typename FUNC>
	void ForEachFixture(FUNC f) {
		if (mFixture) f(mFixture);
		if (mTwin) f(mTwin);
	}
	/// The handler call itself, inside a protected call (see the .cpp).
	static int CallHandler(lua_State* L);

	//----------------------------------------------------------------//
	static int _destroy(lua_State* L);
	static int _getBody(lua_State* L);
	static int _getFilter(lua_State* L);
	static int _setCollisionHandler(lua_State* L);
	static int _setDensity(lua_State* L);
	static int _setFilter(lua_State* L);
	static int _setFriction(lua_State* L);
	static int _setRestitution(lua_State* L);
	static int _setSensor(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVABox2DFixture)

	/// Most vertices a table may hand to a polygon.
	static constexpr int MAX_POLYGON_VERTICES = b2_maxPolygonVertices;

	KOVABox2DFixture();
	/// Destroys a physics fixture that is still there, then releases the handler.
	~KOVABox2DFixture() override;

	void FillMethodTable(KOVALuaState& state) override;

	/// Destroys the physics fixture (both sides of a chain) through its body.
	void ReleaseLibraryObject() override;
	/// The physics library dropped one of the binding's fixtures (its body went):
	/// forget it. True once the binding has none left.
	bool ForgetFixture(b2Fixture* fixture);

	b2Fixture* GetFixture() const { return mFixture; }
	b2Fixture* GetTwin() const { return mTwin; }
	/// The binding of a physics fixture (its user data), or null.
	static KOVABox2DFixture* FromFixture(const b2Fixture* fixture);
	bool HasHandler() const { return !mHandler.IsEmpty(); }
	/// Whether a collision of this phase reaches the handler (phase in the phase mask and
	/// a handler set); the category test needs the other fixture.
	bool WantsPhase(uint32_t phase) const { return (phase & mPhaseMask) && !mHandler.IsEmpty(); }

	/// Replaces the handler with the function at idx (none at a non-function) and sets
	/// both masks.
	void SetCollisionHandler(KOVALuaState& state, int idx, uint32_t phaseMask, uint32_t categoryMask);
	/// Calls the handler as handler(phase, self, other, arbiter) when the phase is in the
	/// phase mask and the other fixture's category bits meet the category mask. Errors go
	/// to the runtime's traceback handler; nothing escapes into the physics library.
	void HandleCollision(uint32_t phase, b2Fixture* other, KOVABox2DArbiter& arbiter);

	/// Density in script units (÷ u² into the library); false when refused.
	bool SetDensity(float density, lua_State* L = nullptr);
	/// 16-bit category and mask, signed 16-bit group, on every side of the fixture.
	void SetFilter(uint32_t category, uint32_t mask, int32_t group);

	/// Reads a vertex table at idx in traversal order: numbers alternating x, y, each × u,
	/// at most maxVertices complete vertices. False (a logged refusal) when the value there is
	/// not a table or holds something other than numbers.
	static bool ReadVertices(KOVALuaState& state, int idx, float unitsToMeters, int maxVertices,
	                         std::vector<b2Vec2>& out);
};
