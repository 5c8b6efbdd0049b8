// KOVABox2DBody.h: the script face of one Box2D body and, at the same time, a transform node:
// each time the physics world moves the body, the node update rebuilds the local-to-world
// matrix from the body's pose, so props parented to the body follow it. Bodies are made by
// a world's "addBody"; their shape methods add fixtures.
#pragma once
#include <particles-physics/box2d/KOVABox2DBinding.h>
#include <sim/animation/KOVATransformBase.h>
#include <box2d/box2d.h>
#include <vector>

class KOVABox2DFixture;

class KOVABox2DBody : public KOVABox2DBinding, public KOVATransformBase {
	friend class KOVABox2DWorld;

	/// The physics body; null until "addBody" attaches one and again after destruction.
	b2Body* mBody = nullptr;
	/// Seconds the body has been still enough to sleep (the world's own sleep test).
	float mSleepTime = 0.0f;
	/// The world's sleep pass that last visited the body.
	uint32_t mSleepEpoch = 0;

	/// The physics body, or null after logging message 11.
	b2Body* Require(lua_State* L) const;
	/// Shared refusals of the shape methods: missing body (11), locked world (14).
	b2Body* RequireForShape(lua_State* L) const;
	/// Makes a fixture binding, the physics fixture from the default definition with the
	/// shape (a second, twin shape for two-sided chains), links and adopts it.
	KOVABox2DFixture* MakeFixture(const b2Shape& shape, const b2Shape* twin = nullptr);
	/// Refuses (logged) a shape with density that a dynamic body could not carry.
	bool AcceptsMassOf(const b2Shape& shape, lua_State* L) const;

	//----------------------------------------------------------------//
	static int _addChain(lua_State* L);
	static int _addCircle(lua_State* L);
	static int _addEdges(lua_State* L);
	static int _addPolygon(lua_State* L);
	static int _addRect(lua_State* L);
	static int _applyAngularImpulse(lua_State* L);
	static int _applyForce(lua_State* L);
	static int _applyLinearImpulse(lua_State* L);
	static int _applyTorque(lua_State* L);
	static int _destroy(lua_State* L);
	static int _getAngle(lua_State* L);
	static int _getAngularVelocity(lua_State* L);
	static int _getInertia(lua_State* L);
	static int _getLinearVelocity(lua_State* L);
	static int _getLocalCenter(lua_State* L);
	static int _getMass(lua_State* L);
	static int _getPosition(lua_State* L);
	static int _getWorldCenter(lua_State* L);
	static int _isActive(lua_State* L);
	static int _isAwake(lua_State* L);
	static int _isBullet(lua_State* L);
	static int _isFixedRotation(lua_State* L);
	static int _resetMassData(lua_State* L);
	static int _setActive(lua_State* L);
	static int _setAngularDamping(lua_State* L);
	static int _setAngularVelocity(lua_State* L);
	static int _setAwake(lua_State* L);
	static int _setBullet(lua_State* L);
	static int _setFixedRotation(lua_State* L);
	static int _setLinearDamping(lua_State* L);
	static int _setLinearVelocity(lua_State* L);
	static int _setMassData(lua_State* L);
	static int _setTransform(lua_State* L);

protected:
	/// The local-to-world matrix becomes the body's rotation then its position (÷ u); the
	/// world-to-local matrix its inverse. Without a physics body nothing changes.
	void OnGraphUpdate() override;

public:
	KOVA_DECL_LUA_FACTORY(KOVABox2DBody)

	/// Body types (the library's).
	enum : uint32_t {
		STATIC = b2_staticBody,
		KINEMATIC = b2_kinematicBody,
		DYNAMIC = b2_dynamicBody,
	};

	/// Default fixture definition of every shape method.
	static constexpr float DEFAULT_FRICTION = 0.2f;

	KOVABox2DBody();
	/// Destroys a physics body that is still there (through its world).
	~KOVABox2DBody() override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
	/// "ATTR_X_LOC", "ATTR_Y_LOC" and "ATTR_Z_ROT" of KOVATransform read and move the body;
	/// every other id goes to KOVATransformBase.
	bool AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) override;

	/// Destroys the body (its fixtures and joints go with it, gear joints on them first).
	void ReleaseLibraryObject() override;

	b2Body* GetBody() const { return mBody; }
	/// A dynamic body whose fixtures give it no mass gets a mass of 1 (no inertia, centre at
	/// its origin), as scripts have always found: the library would leave it massless, and a
	/// massless body does not even fall. Call after anything that recomputes the mass.
	static void KeepPositiveMass(b2Body* body);
	/// The binding of a physics body (its user data), or null.
	static KOVABox2DBody* FromBody(const b2Body* body);

	//----------------------------------------------------------------//
	// Shapes, in script units. Each returns the new fixture, or null after logging why.
	KOVABox2DFixture* AddCircle(float x, float y, float radius, lua_State* L = nullptr);
	/// A box from two corners (swapped into order), turned by angle radians about its centre.
	KOVABox2DFixture* AddRect(float x0, float y0, float x1, float y1, float angle, lua_State* L = nullptr);
	/// A convex polygon of 3 to 8 vertices.
	KOVABox2DFixture* AddPolygon(const std::vector<b2Vec2>& vertices, lua_State* L = nullptr);
	/// A chain, closed into a loop when close is true. Both sides collide.
	KOVABox2DFixture* AddChain(const std::vector<b2Vec2>& vertices, bool close, lua_State* L = nullptr);
	/// One edge per pair of vertices (1st with 2nd, 3rd with 4th...); an odd last vertex is
	/// left out. All or nothing: empty when any edge is refused.
	std::vector<KOVABox2DFixture*> AddEdges(const std::vector<b2Vec2>& vertices, lua_State* L = nullptr);

	//----------------------------------------------------------------//
	// Pose and mass, in script units and degrees
	/// Moves the body and schedules its node update; refused while the world is locked.
	bool SetTransform(float x, float y, float degrees, lua_State* L = nullptr);
	/// Mass, inertia about the body origin and local centre; refused while locked (14) or
	/// when the library would reject it (7: not finite, or no inertia left about the
	/// centre of mass).
	bool SetMassData(float mass, float inertia, float cx, float cy, lua_State* L = nullptr);
};
