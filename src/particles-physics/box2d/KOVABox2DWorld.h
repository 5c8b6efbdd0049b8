// KOVABox2DWorld.h: a Box2D physics world under script control. It is an action: once
// started, every tick steps the physics world, destroys the bindings whose destruction was
// asked while the world was busy, and schedules the node updates of the bodies that moved.
// It makes bodies and joints, holds (for Lua) every binding made through it, and keeps the
// one conversion between script units and the library's meters.
#pragma once
#include <scene/layers/KOVALayerDebugDrawable.h>
#include <sim/actions/KOVAAction.h>
#include <box2d/box2d.h>
#include <cstdint>
#include <vector>

class KOVABox2DArbiter;
class KOVABox2DBinding;
class KOVABox2DBody;
class KOVABox2DDebugRenderer;
class KOVABox2DDrawTarget;
class KOVABox2DJoint;

class KOVABox2DWorld : public KOVAAction, public KOVALayerDebugDrawable, public b2DestructionListener {
public:
	/// Debug-draw flags (the library's bits).
	enum : uint32_t {
		DEBUG_DRAW_SHAPES = b2Draw::e_shapeBit,
		DEBUG_DRAW_JOINTS = b2Draw::e_jointBit,
		DEBUG_DRAW_BOUNDS = b2Draw::e_aabbBit,
		DEBUG_DRAW_PAIRS = b2Draw::e_pairBit,
		DEBUG_DRAW_CENTERS = b2Draw::e_centerOfMassBit,
		DEBUG_DRAW_DEFAULT = DEBUG_DRAW_SHAPES | DEBUG_DRAW_JOINTS | DEBUG_DRAW_CENTERS,
	};

	static constexpr uint32_t DEFAULT_ITERATIONS = 10;

	/// Busy while it lives: the world refuses changes and defers destruction; the
	/// outermost scope flushes the destroy queues when it ends.
	class BusyScope {
		KOVABox2DWorld& mWorld;
		bool mOuter;

	public:
		explicit BusyScope(KOVABox2DWorld& world);
		~BusyScope();
		BusyScope(const BusyScope&) = delete;
		BusyScope& operator=(const BusyScope&) = delete;
	};

private:
	/// 1 while the physics world steps and while the destroy queues are flushed.
	uint32_t mStepping = 0;
	b2World* mWorld;
	KOVABox2DDebugRenderer* mDebugDraw;
	/// The contact listener; a held object.
	KOVABox2DArbiter* mArbiter = nullptr;
	uint32_t mVelocityIterations = DEFAULT_ITERATIONS;
	uint32_t mPositionIterations = DEFAULT_ITERATIONS;
	float mUnitsToMeters = 1.0f;
	/// Destroy queues, last in first out, linked through the bindings; each queued binding
	/// is retained until it has been processed.
	KOVABox2DBinding* mBodyQueue = nullptr;
	KOVABox2DBinding* mFixtureQueue = nullptr;
	KOVABox2DBinding* mJointQueue = nullptr;

	/// Sleep settings of this world (seconds; meters per second; radians per second). The
	/// library keeps them as constants: while they equal its constants the library's own
	/// sleep test runs; otherwise the world turns that off and runs its own after each step.
	float mTimeToSleep = b2_timeToSleep;
	float mLinearSleepTolerance = b2_linearSleepTolerance;
	float mAngularSleepTolerance = b2_angularSleepTolerance;
	/// Marks the bodies one sleep pass has visited.
	uint32_t mSleepEpoch = 0;
	/// Scratch of the sleep pass, kept between steps.
	std::vector<b2Body*> mSleepStack;
	std::vector<b2Body*> mSleepIsland;

	/// Empties the queues (fixtures, joints, bodies, until all are empty) unless busy.
	void FlushDestroyQueues();
	void DrainQueue(KOVABox2DBinding*& queue);
	/// The library's sleep test with this world's settings, after a step of dt seconds.
	void RunSleepPass(float dt);
	/// Library sleeping on when the settings equal the library's constants, else off.
	void UpdateSleepMode();
	bool UsesLibrarySleep() const;
	/// The debug view of the joints and contact pairs, drawn here as segments.
	void DrawJoints();
	void DrawPairs();

	//----------------------------------------------------------------//
	void SayGoodbye(b2Joint* joint) override;
	void SayGoodbye(b2Fixture* fixture) override;

	//----------------------------------------------------------------//
	static int _addBody(lua_State* L);
	static int _getAngularSleepTolerance(lua_State* L);
	static int _getAutoClearForces(lua_State* L);
	static int _getGravity(lua_State* L);
	static int _getLinearSleepTolerance(lua_State* L);
	static int _getTimeToSleep(lua_State* L);
	static int _setAngularSleepTolerance(lua_State* L);
	static int _setAutoClearForces(lua_State* L);
	static int _setDebugDrawEnabled(lua_State* L);
	static int _setDebugDrawFlags(lua_State* L);
	static int _setGravity(lua_State* L);
	static int _setIterations(lua_State* L);
	static int _setLinearSleepTolerance(lua_State* L);
	static int _setTimeToSleep(lua_State* L);
	static int _setUnitsToMeters(lua_State* L);

protected:
	/// One physics step of the action's step length.
	void Tick(float step) override;

public:
	KOVA_DECL_LUA_FACTORY(KOVABox2DWorld)

	KOVABox2DWorld();
	/// Unregisters the contact listener, destroys every body (and so every fixture and
	/// joint, gear joints first), releases the arbiter, then the physics world.
	~KOVABox2DWorld() override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// Never: the world runs until a script stops it.
	bool IsFinished() override { return false; }

	//----------------------------------------------------------------//
	// Stepping
	/// Steps the physics world once (a step that is not a finite number is skipped), then
	/// flushes the destroy queues and schedules the node updates of the awake, active
	/// bodies. The world is retained throughout: a handler that drops it cannot free it.
	void Step(float seconds);
	/// Inside the physics step or one of its callbacks, or busy (stepping, flushing).
	bool IsLocked() const { return mStepping || mWorld->IsLocked(); }
	/// Logs message 14 (with L's stack trace) and answers true when locked.
	bool RefuseWhenLocked(lua_State* L) const;

	//----------------------------------------------------------------//
	// Settings
	b2World* GetB2World() const { return mWorld; }
	KOVABox2DArbiter* GetArbiter() const { return mArbiter; }
	KOVABox2DDebugRenderer* GetDebugRenderer() const { return mDebugDraw; }
	float GetUnitsToMeters() const { return mUnitsToMeters; }
	/// Later conversions use the new factor; values inside the physics world stay. A
	/// factor that is not a positive finite number is refused (false).
	bool SetUnitsToMeters(float unitsToMeters);
	void SetIterations(uint32_t velocity, uint32_t position);
	uint32_t GetVelocityIterations() const { return mVelocityIterations; }
	uint32_t GetPositionIterations() const { return mPositionIterations; }
	/// False (nothing changes) for a value that is not finite. In meters and radians.
	bool SetTimeToSleep(float seconds);
	bool SetLinearSleepTolerance(float metersPerSecond);
	bool SetAngularSleepTolerance(float radiansPerSecond);
	float GetTimeToSleep() const { return mTimeToSleep; }
	float GetLinearSleepTolerance() const { return mLinearSleepTolerance; }
	float GetAngularSleepTolerance() const { return mAngularSleepTolerance; }
	void SetDebugDrawFlags(uint32_t flags);
	uint32_t GetDebugDrawFlags() const;

	//----------------------------------------------------------------//
	// Bodies and joints
	/// A body of the library type (0 static, 1 kinematic, 2 dynamic; others refused) at
	/// the point in script units; null and a logged message when refused (locked: 14).
	KOVABox2DBody* AddBody(uint32_t type, float x, float y, lua_State* L = nullptr);
	/// The checks every joint add method shares: both bodies with physics bodies of this
	/// world (11 or 7), not the same body (7), not locked (14). Logs and answers false.
	bool CanJoin(KOVABox2DBody* bodyA, KOVABox2DBody* bodyB, lua_State* L) const;
	/// Creates the physics joint from def, links it with binding (user data both ways),
	/// gives the binding this world and holds it. Takes ownership of an unlinked binding.
	void AttachJoint(KOVABox2DJoint* binding, const b2JointDef& def);

	//----------------------------------------------------------------//
	// Bindings (used by the bindings themselves)
	/// Gives the binding this world and makes it a held object.
	void AdoptBinding(KOVABox2DBinding* binding);
	/// Clears the binding's world and releases it from the held objects (once).
	void ReleaseBinding(KOVABox2DBinding* binding);
	/// Queues the binding's destruction (once) and flushes the queues unless busy.
	void ScheduleDestruction(KOVABox2DBinding& binding);
	/// Destroys every gear joint that couples joint, or a joint attached to body (either
	/// may be null): a gear must go before what it couples.
	void DestroyGearsCoupling(b2Body* body, b2Joint* joint);

	//----------------------------------------------------------------//
	// Debug drawing
	/// Draws the debug view into target: the target is prepared for world-space line
	/// drawing, the drawer's scale becomes 1 ÷ units-to-meters, and the flagged shapes,
	/// joints, pairs, boxes and centres of mass are drawn. Nothing without a drawer.
	void DrawDebug(KOVABox2DDrawTarget& target);
	/// The debug view a layer shows: drawn through the graphics device.
	void DrawDebug() override;
};
