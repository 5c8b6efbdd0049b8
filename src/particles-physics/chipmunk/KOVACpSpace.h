// KOVACpSpace.h: a Chipmunk space as an action: each simulation step advances the physics,
// schedules the transform updates of the awake bodies and carries out the removals bodies
// asked for. Holds the bodies, shapes and constraints inserted in it, answers point,
// segment and box queries, and calls Lua handlers per pair of collision types. Changes
// asked for while the library is busy (inside a step, a handler or a removal) wait until
// it is done; anything the library would abort on is refused with a log line instead.
#pragma once
#include <scene/layers/KOVALayerDebugDrawable.h>
#include <sim/actions/KOVAAction.h>
#include <core/containers/USLeanList.h>
#include <core/lua/KOVALuaRef.h>
#include <chipmunk/chipmunk.h>
#include <cstdint>
#include <vector>

class KOVACpArbiter;
class KOVACpBody;
class KOVACpConstraint;
class KOVACpDebugCanvas;
class KOVACpPrim;
class KOVACpShape;
class KOVACpSpace;

/// One pair of collision types with its Lua handler. It lives on the library's handler
/// for the pair, which the library keeps for the space's whole life: removing the record
/// gives that handler back its own functions.
struct KOVACpHandlerRecord {
	uint32_t mTypeA = 0;  ///< the smaller type
	uint32_t mTypeB = 0;  ///< the larger type
	KOVALuaRef mHandler;  ///< strong
	uint32_t mMask = 15;  ///< the phases that call Lua
	KOVACpSpace* mSpace = nullptr;
	KOVACpHandlerRecord* mNext = nullptr;
	cpCollisionHandler* mLibHandler = nullptr;
	cpCollisionHandler mLibDefaults{};  ///< the library handler's functions before ours
};

/// One query hit: the shape, and for segments the fraction along it and the normal.
struct KOVACpQueryHit {
	KOVACpShape* mShape = nullptr;
	float mT = 0.0f;
	float mNX = 0.0f;
	float mNY = 0.0f;
};

class KOVACpSpace : public KOVAAction, public KOVALayerDebugDrawable {
public:
	/// Handler phases (bits of a handler's mask).
	enum : uint32_t {
		BEGIN = 1,
		PRE_SOLVE = 2,
		POST_SOLVE = 4,
		SEPARATE = 8,
		ALL = 15,
	};

	/// Bounds of a spatial hash that "resizeActiveHash" and "resizeStaticHash" accept.
	static constexpr int MAX_HASH_CELLS = 1 << 20;

private:
	/// A change that waits until the library is done with the space.
	struct Pending {
		enum Kind : uint32_t { INSERT, REMOVE, REHASH_SHAPE, REHASH_STATIC, RESIZE_ACTIVE, RESIZE_STATIC };
		Kind mKind;
		KOVACpPrim* mPrim;      ///< held while pending (null for the space-wide kinds)
		KOVACpSpace* mTarget;   ///< where an INSERT goes (held when not this space)
		float mCellSize;
		int mCellCount;
	};

	cpSpace* mSpace = nullptr;              ///< made on first use
	KOVACpBody* mStaticBody = nullptr;      ///< held; wraps the library space's static body
	KOVACpArbiter* mArbiter = nullptr;      ///< held; pointed at the collision being reported
	KOVACpHandlerRecord* mHandlers = nullptr;  ///< newest first
	USLeanList<KOVACpPrim*> mPrims;         ///< insertion order; each held once
	std::vector<Pending> mPending;
	bool mFlushing = false;
	bool mUsesSpatialHash = false;          ///< the library space switched to spatial hashes
	double mBiasStep = 1.0 / 60.0;          ///< step length the constraints' bias is set for

	void QueuePending(Pending::Kind kind, KOVACpPrim* prim, KOVACpSpace* target, float cellSize = 0.0f, int cellCount = 0);
	/// Runs the waiting changes once the library is free again.
	void FlushPending();
	void InsertNow(KOVACpPrim* prim);
	void RemoveNow(KOVACpPrim* prim);
	void RehashShapeNow(KOVACpShape* shape);
	void ResizeHashNow(bool active, float cellSize, int cellCount);
	/// Takes out, with a log line, the constraints the library could not solve now.
	void RemoveUnsolvableConstraints();
	void FreeHandlerRecord(KOVACpHandlerRecord* record);

	static cpBool OnBegin(cpArbiter* arbiter, cpSpace* space, cpDataPointer data);
	static cpBool OnPreSolve(cpArbiter* arbiter, cpSpace* space, cpDataPointer data);
	static void OnPostSolve(cpArbiter* arbiter, cpSpace* space, cpDataPointer data);
	static void OnSeparate(cpArbiter* arbiter, cpSpace* space, cpDataPointer data);
	/// Calls the record's Lua handler for the phase; the handler's answer (true by default).
	/// Nothing of the record is touched after the call: the handler may remove it.
	bool Dispatch(KOVACpHandlerRecord* record, uint32_t phase, cpArbiter* arbiter);
	static int _dispatchProtected(lua_State* L);

	//----------------------------------------------------------------//
	static int _activateShapesTouchingShape(lua_State* L);
	static int _getDamping(lua_State* L);
	static int _getGravity(lua_State* L);
	static int _getIdleSpeedThreshold(lua_State* L);
	static int _getIterations(lua_State* L);
	static int _getSleepTimeThreshold(lua_State* L);
	static int _getStaticBody(lua_State* L);
	static int _insertPrim(lua_State* L);
	static int _rehashShape(lua_State* L);
	static int _rehashStatic(lua_State* L);
	static int _removePrim(lua_State* L);
	static int _resizeActiveHash(lua_State* L);
	static int _resizeStaticHash(lua_State* L);
	static int _setCollisionHandler(lua_State* L);
	static int _setDamping(lua_State* L);
	static int _setGravity(lua_State* L);
	static int _setIdleSpeedThreshold(lua_State* L);
	static int _setIterations(lua_State* L);
	static int _setSleepTimeThreshold(lua_State* L);
	static int _shapeForPoint(lua_State* L);
	static int _shapeForSegment(lua_State* L);
	static int _shapeListForPoint(lua_State* L);
	static int _shapeListForRect(lua_State* L);
	static int _shapeListForSegment(lua_State* L);
	/// Pushes the hits (shape, or shape, t, nx, ny each); returns the count of values.
	static int PushHits(KOVALuaState& state, const std::vector<KOVACpQueryHit>& hits, bool withSegmentData, const char* who);

protected:
	/// Steps the physics by step seconds (nothing for a step that is not above 0).
	void Tick(float step) override;

public:
	KOVA_DECL_LUA_FACTORY(KOVACpSpace)

	KOVACpSpace();
	/// Clears the handlers first (so no Lua runs), then takes every prim out and frees the
	/// library space.
	~KOVACpSpace() override;

	/// The library space, made on first use (the library prints its banner the first time).
	cpSpace* AffirmSpace();
	cpSpace* GetSpace() const { return mSpace; }
	/// The step length the constraints' bias coefficients are converted for.
	double GetBiasStep() const { return mBiasStep; }
	/// True while the library is busy with the space (a step, a query, a removal's callbacks).
	bool IsLocked() const;
	bool IsFinished() override { return false; }
	uint32_t GetPrimCount() const { return mPrims.Count(); }
	bool Contains(const KOVACpPrim* prim) const;

	/// Holds the prim and adds it (moving it from another space); later while locked.
	void InsertPrim(KOVACpPrim* prim);
	/// Takes the prim out and drops it; later while locked. A dynamic body takes its shapes
	/// and the constraints on it in this space along.
	void RemovePrim(KOVACpPrim* prim);
	/// The space's static body binding, made on first use.
	KOVACpBody* AffirmStaticBody();
	void RehashShape(KOVACpShape* shape);
	void RehashStatic();
	/// Makes the active (or static) index a spatial hash of that cell size and count.
	bool ResizeHash(bool active, float cellSize, int cellCount);
	/// A function at idx sets (or replaces) the pair's handler; anything else removes it.
	void SetCollisionHandler(KOVALuaState& state, uint32_t typeA, uint32_t typeB, uint32_t mask, int idx);
	bool HasCollisionHandler(uint32_t typeA, uint32_t typeB) const;
	/// Wakes the bodies of the shapes touching the shape.
	void ActivateShapesTouchingShape(KOVACpShape* shape);

	//----------------------------------------------------------------//
	// Settings (refused with a log line where the library would abort)
	bool SetIterations(int iterations);
	bool SetDamping(float damping);
	bool SetGravity(float x, float y);
	void SetIdleSpeedThreshold(float speed);
	void SetSleepTimeThreshold(float seconds);

	//----------------------------------------------------------------//
	// Queries (layers: shapes sharing a bit; group: 0 none, else shapes of it are skipped)
	KOVACpShape* ShapeForPoint(float x, float y, uint32_t layers, uint32_t group);
	void ShapesForPoint(float x, float y, uint32_t layers, uint32_t group, std::vector<KOVACpQueryHit>& hits);
	/// Any corner order.
	void ShapesForRect(float x1, float y1, float x2, float y2, uint32_t layers, uint32_t group, std::vector<KOVACpQueryHit>& hits);
	bool ShapeForSegment(float x1, float y1, float x2, float y2, uint32_t layers, uint32_t group, KOVACpQueryHit& hit);
	void ShapesForSegment(float x1, float y1, float x2, float y2, uint32_t layers, uint32_t group, std::vector<KOVACpQueryHit>& hits);

	/// The debug view on a canvas; nothing before the library space exists.
	void DrawDebug(KOVACpDebugCanvas& canvas);
	/// The debug view a layer shows: drawn through the graphics device.
	void DrawDebug() override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
