// KOVACpBody.h: one Chipmunk rigid body as a transform node. After each step of its space
// its matrices are rebuilt from the body's position and rotation, so nodes parented to it
// follow the simulation. Owns the shapes made on it; can ask to leave its space after the
// next step. Infinite mass makes a kinematic body (moves only by its velocity).
#pragma once
#include <sim/animation/KOVATransformBase.h>
#include <particles-physics/chipmunk/KOVACpPrim.h>
#include <core/containers/USLeanList.h>
#include <cstdint>
#include <vector>

class KOVACpShape;

class KOVACpBody : public KOVATransformBase, public KOVACpPrim {
public:
	/// Removal flag values: what the space does with the body after its next step.
	enum : uint32_t {
		NONE = 0,
		REMOVE_BODY = 1,
		REMOVE_BODY_AND_SHAPES = 2,
	};

	/// The most vertices a vertex table gives.
	static constexpr uint32_t MAX_VERTICES = 1024;

private:
	cpBody* mBody = nullptr;   ///< user data points back here; null until "new"/"newStatic"
	uint32_t mRemoveFlag = NONE;
	/// Shapes made on this body, in creation order; the body holds each.
	USLeanList<KOVACpShape*> mShapes;
	/// Wraps a space's own static body: the space frees it, it never moves between spaces.
	bool mOwnedBySpace = false;

	/// Makes the shape binding for a new library shape, holds and lists it.
	KOVACpShape* AdoptShape(struct cpShape* shape);

	//----------------------------------------------------------------//
	static int _new(lua_State* L);
	static int _newStatic(lua_State* L);
	static int _activate(lua_State* L);
	static int _addCircle(lua_State* L);
	static int _addPolygon(lua_State* L);
	static int _addRect(lua_State* L);
	static int _addSegment(lua_State* L);
	static int _applyForce(lua_State* L);
	static int _applyImpulse(lua_State* L);
	static int _getAngle(lua_State* L);
	static int _getAngVel(lua_State* L);
	static int _getForce(lua_State* L);
	static int _getMass(lua_State* L);
	static int _getMoment(lua_State* L);
	static int _getPos(lua_State* L);
	static int _getRot(lua_State* L);
	static int _getTorque(lua_State* L);
	static int _getVel(lua_State* L);
	static int _isRogue(lua_State* L);
	static int _isSleeping(lua_State* L);
	static int _isStatic(lua_State* L);
	static int _localToWorld(lua_State* L);
	static int _resetForces(lua_State* L);
	static int _setAngle(lua_State* L);
	static int _setAngVel(lua_State* L);
	static int _setForce(lua_State* L);
	static int _setMass(lua_State* L);
	static int _setMoment(lua_State* L);
	static int _setPos(lua_State* L);
	static int _setRemoveFlag(lua_State* L);
	static int _setTorque(lua_State* L);
	static int _setVel(lua_State* L);
	static int _sleep(lua_State* L);
	static int _sleepWithGroup(lua_State* L);
	static int _worldToLocal(lua_State* L);

protected:
	/// Local-to-world = rotation by the body's rotation, then its position (no scale).
	void OnGraphUpdate() override;

public:
	KOVA_DECL_LUA_FACTORY(KOVACpBody)

	KOVACpBody();
	/// Clears the shapes, then frees the library body unless a space owns it.
	~KOVACpBody() override;

	/// A dynamic body, or a kinematic one for an infinite mass. Refuses (logs, false, no
	/// body made) a mass or moment that is NaN or not above 0.
	bool Init(float mass, float moment);
	/// A static body of its own (never moves by itself).
	void InitStatic();
	/// Wraps a space's own static body (called by the space that owns it).
	void WrapSpaceStaticBody(cpBody* body);
	/// Forgets the library body without freeing it (the owning space goes away).
	void DetachSpaceStaticBody();
	cpBody* GetBody() const { return mBody; }
	bool IsOwnedBySpace() const { return mOwnedBySpace; }
	bool IsDynamic() const;
	uint32_t GetRemoveFlag() const { return mRemoveFlag; }
	void SetRemoveFlag(uint32_t flag) { mRemoveFlag = flag; }
	uint32_t GetShapeCount() const { return mShapes.Count(); }

	//----------------------------------------------------------------//
	// Shapes (null when refused; a refusal is logged)
	KOVACpShape* AddCircle(float radius, float x, float y);
	/// Vertices as x, y pairs: convex and clockwise (see KOVACpShape::CheckPolygon).
	KOVACpShape* AddPolygon(const std::vector<float>& xy);
	KOVACpShape* AddRect(float x1, float y1, float x2, float y2);
	KOVACpShape* AddSegment(float ax, float ay, float bx, float by, float radius);
	/// Takes every shape out of its space, detaches it from this body and drops it.
	void ClearShapes();
	/// Up to MAX_VERTICES vertices from the table at idx (array part first): values taken
	/// alternately as x and y (non-numbers as 0); a trailing x alone is dropped.
	static void ReadVertices(KOVALuaState& state, int idx, std::vector<float>& xy);
	/// The four clockwise corners of the rectangle with each axis sorted.
	static void RectVertices(float x1, float y1, float x2, float y2, std::vector<float>& xy);

	//----------------------------------------------------------------//
	// State (each setter refuses, logs and changes nothing where the library would abort)
	bool SetMass(float mass);
	bool SetMoment(float moment);
	bool SetPos(float x, float y);
	bool SetVel(float x, float y);
	bool SetForce(float x, float y);
	bool SetAngle(float radians);
	bool SetAngVel(float w);
	bool SetTorque(float t);
	/// f += force; t += r x force (r not rotated). Does not wake the body.
	bool ApplyForce(float fx, float fy, float rx, float ry);
	/// v += j / m; w += (r x j) / i. Does not wake the body.
	bool ApplyImpulse(float jx, float jy, float rx, float ry);
	/// Puts the body's sleeping component to sleep, with group's when given.
	bool Sleep(KOVACpBody* group);

	//----------------------------------------------------------------//
	// KOVACpPrim
	void AddToSpace(cpSpace* space) override;
	void RemoveFromSpace(cpSpace* space) override;
	void ProcessRemoval() override;
	const char* CheckAddTo(KOVACpSpace& space) override;
	bool IsEmpty() const override { return mBody == nullptr; }

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
