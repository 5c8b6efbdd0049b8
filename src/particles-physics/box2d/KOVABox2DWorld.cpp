// KOVABox2DWorld.cpp: the world's step, deferred destruction, the destruction listener, its
// own sleep test, debug drawing and its Lua methods. The add-joint methods sit beside their
// joints (each joint class's _add…Joint, which calls its Make).
#include <particles-physics/box2d/KOVABox2DWorld.h>
#include <particles-physics/box2d/KOVABox2DArbiter.h>
#include <particles-physics/box2d/KOVABox2DBody.h>
#include <particles-physics/box2d/KOVABox2DDebugRenderer.h>
#include <particles-physics/box2d/KOVABox2DDeviceTarget.h>
#include <particles-physics/box2d/KOVABox2DDistanceJoint.h>
#include <particles-physics/box2d/KOVABox2DDrawTarget.h>
#include <particles-physics/box2d/KOVABox2DFixture.h>
#include <particles-physics/box2d/KOVABox2DFrictionJoint.h>
#include <particles-physics/box2d/KOVABox2DGearJoint.h>
#include <particles-physics/box2d/KOVABox2DMouseJoint.h>
#include <particles-physics/box2d/KOVABox2DPrismaticJoint.h>
#include <particles-physics/box2d/KOVABox2DPulleyJoint.h>
#include <particles-physics/box2d/KOVABox2DRevoluteJoint.h>
#include <particles-physics/box2d/KOVABox2DRopeJoint.h>
#include <particles-physics/box2d/KOVABox2DShapeCheck.h>
#include <particles-physics/box2d/KOVABox2DWeldJoint.h>
#include <particles-physics/box2d/KOVABox2DWheelJoint.h>
#include <core/lua/KOVABinding.h>
#include <core/registry/KOVAGlobals.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <core/log/KOVAMessageCatalog.h>
#include <cmath>

namespace {

bool SameSetting(float a, float b) {
	return std::fabs(a - b) <= 1e-5f * std::fmax(std::fabs(a), std::fabs(b));
}

} // namespace

//----------------------------------------------------------------//
// Busy scope

KOVABox2DWorld::BusyScope::BusyScope(KOVABox2DWorld& world) : mWorld(world), mOuter(world.mStepping == 0) {
	world.mStepping = 1;
}

KOVABox2DWorld::BusyScope::~BusyScope() {
	if (!mOuter) return;
	mWorld.mStepping = 0;
	mWorld.FlushDestroyQueues();
}

//----------------------------------------------------------------//
// Life cycle

KOVABox2DWorld::KOVABox2DWorld() {
	RTTI_BEGIN(KOVABox2DWorld)
		RTTI_EXTEND(KOVAAction)
		RTTI_EXTEND(KOVALayerDebugDrawable)
	RTTI_END

	mArbiter = new KOVABox2DArbiter();
	mArbiter->SetWorld(this);
	RetainHeldObject(mArbiter);

	mWorld = new b2World(b2Vec2(0.0f, 0.0f));
	mWorld->SetContactListener(mArbiter);
	mWorld->SetDestructionListener(this);
	mWorld->SetAllowSleeping(true);

	mDebugDraw = new KOVABox2DDebugRenderer();
	mWorld->SetDebugDraw(mDebugDraw);
	mDebugDraw->SetFlags(DEBUG_DRAW_DEFAULT);
}

KOVABox2DWorld::~KOVABox2DWorld() {
	// No handler may run from here on: this may be a Lua finaliser.
	mWorld->SetContactListener(nullptr);
	mStepping = 1;

	for (KOVABox2DBinding** queue : {&mFixtureQueue, &mJointQueue, &mBodyQueue}) {
		while (KOVABox2DBinding* binding = *queue) {
			*queue = binding->mDestroyNext;
			binding->mDestroyNext = nullptr;
			binding->DropRef();
		}
	}

	while (b2Body* body = mWorld->GetBodyList()) {
		KOVABox2DBody* binding = KOVABox2DBody::FromBody(body);
		if (binding && binding->mBody == body) {
			binding->ReleaseLibraryObject();
			ReleaseBinding(binding);
		} else {
			DestroyGearsCoupling(body, nullptr);
			mWorld->DestroyBody(body);
		}
	}

	KOVABox2DArbiter* arbiter = mArbiter;
	mArbiter = nullptr;
	if (arbiter) arbiter->SetWorld(nullptr);
	ReleaseHeldObject(arbiter);

	mWorld->SetDebugDraw(nullptr);
	delete mDebugDraw;
	mDebugDraw = nullptr;
	delete mWorld;
	mWorld = nullptr;
}

//----------------------------------------------------------------//
// Stepping

void KOVABox2DWorld::Tick(float step) {
	Step(step);
}

void KOVABox2DWorld::Step(float seconds) {
	if (!std::isfinite(seconds)) return;
	AddRef();
	{
		BusyScope busy(*this);
		for (b2Joint* joint = mWorld->GetJointList(); joint; joint = joint->GetNext()) {
			if (KOVABox2DJoint* binding = KOVABox2DJoint::FromJoint(joint)) binding->BeforeStep(seconds);
		}
		mWorld->Step(seconds, (int32)mVelocityIterations, (int32)mPositionIterations);
		if (seconds > 0.0f && !UsesLibrarySleep()) RunSleepPass(seconds);
	}
	// The bodies that moved rebuild their matrices in this simulation step.
	for (b2Body* body = mWorld->GetBodyList(); body; body = body->GetNext()) {
		if (!body->IsAwake() || !body->IsEnabled()) continue;
		if (KOVABox2DBody* binding = KOVABox2DBody::FromBody(body)) binding->RequestUpdate();
	}
	DropRef();  // may be the last reference: nothing follows
}

bool KOVABox2DWorld::RefuseWhenLocked(lua_State* L) const {
	if (!IsLocked()) return false;
	LogByMessageID(L, KOVABox2DWorld_IsLocked);
	return true;
}

//----------------------------------------------------------------//
// Deferred destruction

void KOVABox2DWorld::AdoptBinding(KOVABox2DBinding* binding) {
	binding->mWorld = this;
	RetainHeldObject(binding);
}

void KOVABox2DWorld::ReleaseBinding(KOVABox2DBinding* binding) {
	if (!binding || binding->mWorld != this) return;
	binding->mWorld = nullptr;
	ReleaseHeldObject(binding);  // may delete the binding
}

void KOVABox2DWorld::ScheduleDestruction(KOVABox2DBinding& binding) {
	if (binding.mWorld != this) return;
	if (!binding.mDestroyScheduled) {
		KOVABox2DBinding** queue = &mBodyQueue;
		if (binding.IsType<KOVABox2DFixture>()) queue = &mFixtureQueue;
		else if (binding.IsType<KOVABox2DJoint>()) queue = &mJointQueue;
		binding.mDestroyScheduled = 1;
		binding.AddRef();  // the queue keeps it until it has been processed
		binding.mDestroyNext = *queue;
		*queue = &binding;
	}
	FlushDestroyQueues();
}

void KOVABox2DWorld::FlushDestroyQueues() {
	if (mStepping) return;
	mStepping = 1;
	// Destroying a fixture or a body ends its contacts, and END handlers may queue more.
	while (mFixtureQueue || mJointQueue || mBodyQueue) {
		DrainQueue(mFixtureQueue);
		DrainQueue(mJointQueue);
		DrainQueue(mBodyQueue);
	}
	mStepping = 0;
}

void KOVABox2DWorld::DrainQueue(KOVABox2DBinding*& queue) {
	while (KOVABox2DBinding* binding = queue) {
		queue = binding->mDestroyNext;
		binding->mDestroyNext = nullptr;
		binding->ReleaseLibraryObject();
		ReleaseBinding(binding);
		binding->DropRef();
	}
}

void KOVABox2DWorld::DestroyGearsCoupling(b2Body* body, b2Joint* joint) {
	auto couples = [&](b2Joint* coupled) {
		return coupled == joint || (body && (coupled->GetBodyA() == body || coupled->GetBodyB() == body));
	};
	for (b2Joint* j = mWorld->GetJointList(); j;) {
		b2Joint* next = j->GetNext();  // a gear never couples a gear: only j goes
		if (j->GetType() == e_gearJoint) {
			b2GearJoint* gear = static_cast<b2GearJoint*>(j);
			if (couples(gear->GetJoint1()) || couples(gear->GetJoint2())) {
				KOVABox2DJoint* binding = KOVABox2DJoint::FromJoint(gear);
				if (binding && binding->mJoint == gear) {
					binding->ReleaseLibraryObject();
					ReleaseBinding(binding);
				} else {
					mWorld->DestroyJoint(gear);
				}
			}
		}
		j = next;
	}
}

void KOVABox2DWorld::SayGoodbye(b2Joint* joint) {
	KOVABox2DJoint* binding = KOVABox2DJoint::FromJoint(joint);
	joint->GetUserData().pointer = 0;
	if (!binding || binding->mJoint != joint) return;
	binding->mJoint = nullptr;
	ReleaseBinding(binding);
}

void KOVABox2DWorld::SayGoodbye(b2Fixture* fixture) {
	KOVABox2DFixture* binding = KOVABox2DFixture::FromFixture(fixture);
	fixture->GetUserData().pointer = 0;
	if (binding && binding->ForgetFixture(fixture)) ReleaseBinding(binding);
}

//----------------------------------------------------------------//
// Sleeping

bool KOVABox2DWorld::UsesLibrarySleep() const {
	return SameSetting(mTimeToSleep, b2_timeToSleep) && SameSetting(mLinearSleepTolerance, b2_linearSleepTolerance) &&
	       SameSetting(mAngularSleepTolerance, b2_angularSleepTolerance);
}

void KOVABox2DWorld::UpdateSleepMode() {
	bool library = UsesLibrarySleep();
	if (library == mWorld->GetAllowSleeping()) return;
	// Turning the library's sleeping off wakes every body; the own test starts afresh.
	mWorld->SetAllowSleeping(library);
	for (b2Body* body = mWorld->GetBodyList(); body; body = body->GetNext()) {
		if (KOVABox2DBody* binding = KOVABox2DBody::FromBody(body)) binding->mSleepTime = 0.0f;
	}
}

bool KOVABox2DWorld::SetTimeToSleep(float seconds) {
	if (!std::isfinite(seconds)) return false;
	mTimeToSleep = seconds;
	UpdateSleepMode();
	return true;
}

bool KOVABox2DWorld::SetLinearSleepTolerance(float metersPerSecond) {
	if (!std::isfinite(metersPerSecond)) return false;
	mLinearSleepTolerance = metersPerSecond;
	UpdateSleepMode();
	return true;
}

bool KOVABox2DWorld::SetAngularSleepTolerance(float radiansPerSecond) {
	if (!std::isfinite(radiansPerSecond)) return false;
	mAngularSleepTolerance = radiansPerSecond;
	UpdateSleepMode();
	return true;
}

// The library's island sleep test with this world's settings: a body is still while its
// speeds stay within the tolerances; a group of bodies joined by touching contacts (not
// sensors, not disabled) and joints, static bodies not joining, sleeps once its least still
// body has been still for the time to sleep.
void KOVABox2DWorld::RunSleepPass(float dt) {
	const float linear2 = mLinearSleepTolerance * mLinearSleepTolerance;
	const float angular2 = mAngularSleepTolerance * mAngularSleepTolerance;
	float longest = 0.0f;
	for (b2Body* body = mWorld->GetBodyList(); body; body = body->GetNext()) {
		KOVABox2DBody* binding = KOVABox2DBody::FromBody(body);
		if (!binding) continue;
		if (body->GetType() == b2_staticBody || !body->IsAwake() || !body->IsEnabled()) {
			binding->mSleepTime = 0.0f;
			continue;
		}
		float w = body->GetAngularVelocity();
		const b2Vec2& v = body->GetLinearVelocity();
		// A negative tolerance is never met.
		bool still = body->IsSleepingAllowed() && mAngularSleepTolerance >= 0.0f && mLinearSleepTolerance >= 0.0f &&
		             w * w <= angular2 && b2Dot(v, v) <= linear2;
		binding->mSleepTime = still ? binding->mSleepTime + dt : 0.0f;
		longest = std::fmax(longest, binding->mSleepTime);
	}
	// No group can sleep before one of its bodies has been still long enough.
	if (longest < mTimeToSleep) return;

	if (++mSleepEpoch == 0) mSleepEpoch = 1;
	const uint32_t epoch = mSleepEpoch;
	for (b2Body* seed = mWorld->GetBodyList(); seed; seed = seed->GetNext()) {
		KOVABox2DBody* seedBinding = KOVABox2DBody::FromBody(seed);
		if (!seedBinding || seedBinding->mSleepEpoch == epoch) continue;
		if (seed->GetType() == b2_staticBody || !seed->IsAwake() || !seed->IsEnabled()) continue;

		mSleepIsland.clear();
		mSleepStack.clear();
		mSleepStack.push_back(seed);
		seedBinding->mSleepEpoch = epoch;
		float least = seedBinding->mSleepTime;
		auto visit = [&](b2Body* other) {
			if (other->GetType() == b2_staticBody) return;
			KOVABox2DBody* binding = KOVABox2DBody::FromBody(other);
			if (!binding) {
				least = 0.0f;  // a body the world cannot follow keeps the group awake
				return;
			}
			if (binding->mSleepEpoch == epoch) return;
			binding->mSleepEpoch = epoch;
			mSleepStack.push_back(other);
		};
		while (!mSleepStack.empty()) {
			b2Body* body = mSleepStack.back();
			mSleepStack.pop_back();
			mSleepIsland.push_back(body);
			least = std::fmin(least, KOVABox2DBody::FromBody(body)->mSleepTime);
			for (b2ContactEdge* edge = body->GetContactList(); edge; edge = edge->next) {
				b2Contact* contact = edge->contact;
				if (!contact->IsEnabled() || !contact->IsTouching()) continue;
				if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) continue;
				visit(edge->other);
			}
			for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) {
				if (edge->other->IsEnabled()) visit(edge->other);
			}
		}
		if (least >= mTimeToSleep) {
			for (b2Body* body : mSleepIsland) body->SetAwake(false);
		}
	}
}

//----------------------------------------------------------------//
// Settings

bool KOVABox2DWorld::SetUnitsToMeters(float unitsToMeters) {
	if (!std::isfinite(unitsToMeters) || !(unitsToMeters > 0.0f)) return false;
	mUnitsToMeters = unitsToMeters;
	return true;
}

void KOVABox2DWorld::SetIterations(uint32_t velocity, uint32_t position) {
	mVelocityIterations = velocity;
	mPositionIterations = position;
}

void KOVABox2DWorld::SetDebugDrawFlags(uint32_t flags) {
	if (mDebugDraw) mDebugDraw->SetFlags(flags);
}

uint32_t KOVABox2DWorld::GetDebugDrawFlags() const {
	return mDebugDraw ? mDebugDraw->GetFlags() : 0;
}

//----------------------------------------------------------------//
// Bodies and joints

KOVABox2DBody* KOVABox2DWorld::AddBody(uint32_t type, float x, float y, lua_State* L) {
	if (RefuseWhenLocked(L)) return nullptr;
	b2Vec2 position(x * mUnitsToMeters, y * mUnitsToMeters);
	if (type > b2_dynamicBody) {
		KOVABox2DRefuse(L, "body type %u is none of STATIC (0), KINEMATIC (1), DYNAMIC (2); no body made", type);
		return nullptr;
	}
	if (!KOVABox2DShapeCheck::Finite(position)) {
		KOVABox2DRefuse(L, "position (%g, %g) is not finite; no body made", (double)x, (double)y);
		return nullptr;
	}
	b2BodyDef def;
	def.type = (b2BodyType)type;
	def.position = position;
	KOVABox2DBody* body = new KOVABox2DBody();
	body->mBody = mWorld->CreateBody(&def);
	body->mBody->GetUserData().pointer = reinterpret_cast<uintptr_t>(body);
	KOVABox2DBody::KeepPositiveMass(body->mBody);
	AdoptBinding(body);
	body->RequestUpdate();
	return body;
}

bool KOVABox2DWorld::CanJoin(KOVABox2DBody* bodyA, KOVABox2DBody* bodyB, lua_State* L) const {
	if (RefuseWhenLocked(L)) return false;
	if (!bodyA->GetBody() || !bodyB->GetBody()) {
		LogByMessageID(L, KOVABox2DBody_MissingInstance);
		return false;
	}
	// A joint of one body, or between worlds, would corrupt the library's lists.
	if (bodyA == bodyB) {
		KOVABox2DRefuse(L, "body A and body B are the same body (a joint links two bodies); no joint made");
		return false;
	}
	if (bodyA->GetWorld() != this || bodyB->GetWorld() != this) {
		KOVABox2DRefuse(L, "body %s belongs to another world (a joint links bodies of its own world); no joint made",
		                bodyA->GetWorld() != this ? "A" : "B");
		return false;
	}
	return true;
}

void KOVABox2DWorld::AttachJoint(KOVABox2DJoint* binding, const b2JointDef& def) {
	b2Joint* joint = mWorld->CreateJoint(&def);
	binding->mJoint = joint;
	joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(binding);
	AdoptBinding(binding);
}

//----------------------------------------------------------------//
// Debug drawing

void KOVABox2DWorld::DrawDebug(KOVABox2DDrawTarget& target) {
	if (!mDebugDraw) return;
	target.BeginDebugDraw();
	mDebugDraw->SetTarget(&target);
	mDebugDraw->SetScale(1.0f / mUnitsToMeters);

	// Shapes, joints, pairs, boxes, centres of mass, in this order. Joints and pairs are
	// drawn here as plain segments.
	const uint32_t flags = mDebugDraw->GetFlags();
	if (flags & DEBUG_DRAW_SHAPES) {
		mDebugDraw->SetFlags(DEBUG_DRAW_SHAPES);
		mWorld->DebugDraw();
	}
	if (flags & DEBUG_DRAW_JOINTS) DrawJoints();
	if (flags & DEBUG_DRAW_PAIRS) DrawPairs();
	if (flags & (DEBUG_DRAW_BOUNDS | DEBUG_DRAW_CENTERS)) {
		mDebugDraw->SetFlags(flags & (DEBUG_DRAW_BOUNDS | DEBUG_DRAW_CENTERS));
		mWorld->DebugDraw();
	}

	mDebugDraw->SetFlags(flags);
	mDebugDraw->SetTarget(nullptr);
}

void KOVABox2DWorld::DrawDebug() {
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (!device) return;
	KOVABox2DDeviceTarget target(*device);
	DrawDebug(target);
}

void KOVABox2DWorld::DrawJoints() {
	for (b2Joint* joint = mWorld->GetJointList(); joint; joint = joint->GetNext()) {
		if (KOVABox2DJoint* binding = KOVABox2DJoint::FromJoint(joint)) binding->DrawDebug(*mDebugDraw);
	}
}

void KOVABox2DWorld::DrawPairs() {
	const b2Color color(0.3f, 0.9f, 0.9f);
	for (b2Contact* contact = mWorld->GetContactList(); contact; contact = contact->GetNext()) {
		b2Vec2 a = contact->GetFixtureA()->GetAABB(contact->GetChildIndexA()).GetCenter();
		b2Vec2 b = contact->GetFixtureB()->GetAABB(contact->GetChildIndexB()).GetCenter();
		mDebugDraw->DrawSegment(a, b, color);
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVABox2DWorld : KOVAAction
/// Area: Physics (Box2D)
/// A rigid-body physics world, stepped while it runs as an action: it holds bodies, their
/// fixtures and the joints between them. Positions are in world units, converted to meters by
/// the factor setUnitsToMeters sets (1 by default); angles are in degrees. A layer draws its
/// debug lines with layer:setBox2DWorld(world).
/// Made by: KOVABox2DWorld.new()
/// Constants: DEBUG_DRAW_SHAPES, DEBUG_DRAW_JOINTS, DEBUG_DRAW_BOUNDS, DEBUG_DRAW_PAIRS, DEBUG_DRAW_CENTERS: flags of setDebugDrawFlags, added together: fixtures' shapes, joints, bounding boxes, broad-phase pairs, centres of mass
/// Constant: DEBUG_DRAW_DEFAULT: DEBUG_DRAW_SHAPES + DEBUG_DRAW_JOINTS + DEBUG_DRAW_CENTERS
/// Example:
///     local world = KOVABox2DWorld.new()
///     world:setGravity(0, -10)
///     world:setUnitsToMeters(1 / 32)
///     world:start()
///     local ground = world:addBody(KOVABox2DBody.STATIC)
///     ground:addRect(-200, -100, 200, -90)
///     local ball = world:addBody(KOVABox2DBody.DYNAMIC, 0, 100)
///     ball:addCircle(0, 0, 8):setDensity(1)
///     ball:resetMassData()

void KOVABox2DWorld::FillClassTable(KOVALuaState& state) {
	KOVAAction::FillClassTable(state);
	state.SetField(-1, "DEBUG_DRAW_SHAPES", (uint32_t)DEBUG_DRAW_SHAPES);
	state.SetField(-1, "DEBUG_DRAW_JOINTS", (uint32_t)DEBUG_DRAW_JOINTS);
	state.SetField(-1, "DEBUG_DRAW_BOUNDS", (uint32_t)DEBUG_DRAW_BOUNDS);
	state.SetField(-1, "DEBUG_DRAW_PAIRS", (uint32_t)DEBUG_DRAW_PAIRS);
	state.SetField(-1, "DEBUG_DRAW_CENTERS", (uint32_t)DEBUG_DRAW_CENTERS);
	state.SetField(-1, "DEBUG_DRAW_DEFAULT", (uint32_t)DEBUG_DRAW_DEFAULT);
}

void KOVABox2DWorld::FillMethodTable(KOVALuaState& state) {
	KOVAAction::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"addBody", _addBody},
		{"addDistanceJoint", KOVABox2DDistanceJoint::_addDistanceJoint},
		{"addFrictionJoint", KOVABox2DFrictionJoint::_addFrictionJoint},
		{"addGearJoint", KOVABox2DGearJoint::_addGearJoint},
		{"addMouseJoint", KOVABox2DMouseJoint::_addMouseJoint},
		{"addPrismaticJoint", KOVABox2DPrismaticJoint::_addPrismaticJoint},
		{"addPulleyJoint", KOVABox2DPulleyJoint::_addPulleyJoint},
		{"addRevoluteJoint", KOVABox2DRevoluteJoint::_addRevoluteJoint},
		{"addRopeJoint", KOVABox2DRopeJoint::_addRopeJoint},
		{"addWeldJoint", KOVABox2DWeldJoint::_addWeldJoint},
		{"addWheelJoint", KOVABox2DWheelJoint::_addWheelJoint},
		{"getAngularSleepTolerance", _getAngularSleepTolerance},
		{"getAutoClearForces", _getAutoClearForces},
		{"getGravity", _getGravity},
		{"getLinearSleepTolerance", _getLinearSleepTolerance},
		{"getTimeToSleep", _getTimeToSleep},
		{"setAngularSleepTolerance", _setAngularSleepTolerance},
		{"setAutoClearForces", _setAutoClearForces},
		{"setDebugDrawEnabled", _setDebugDrawEnabled},
		{"setDebugDrawFlags", _setDebugDrawFlags},
		{"setGravity", _setGravity},
		{"setIterations", _setIterations},
		{"setLinearSleepTolerance", _setLinearSleepTolerance},
		{"setTimeToSleep", _setTimeToSleep},
		{"setUnitsToMeters", _setUnitsToMeters},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

namespace {

// Pushes a new binding (or nothing) and returns the result count.
int PushResult(KOVALuaState& state, KOVALuaObject* object) {
	if (!object) return 0;
	KOVALuaObject::PushNewObject(state, object);  // the world holds it
	return 1;
}

} // namespace

/// Lua: world:addBody(type: integer, [x: number = 0, y: number = 0]) -> body: KOVABox2DBody?
/// Adds a body of a type (KOVABox2DBody.STATIC, KINEMATIC or DYNAMIC) at a position in world
/// units. While the world steps it logs the locked-world message and returns nothing; an
/// unknown type is refused with a log line.
/// Param: type: the body type: KOVABox2DBody.STATIC (0), KINEMATIC (1) or DYNAMIC (2)
/// Param: x: the x of the body's origin, in world units; absent means 0
/// Param: y: the y of the body's origin, in world units; absent means 0
/// Return: body: the new body; nothing while the world is locked or when the type or the
///     position is refused
int KOVABox2DWorld::_addBody(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "UN")
	uint32_t type = state.GetUInt(2, b2_staticBody);
	return PushResult(state, self->AddBody(type, state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f), L));
}

/// Lua: world:getAngularSleepTolerance() -> tolerance: number
/// The angular speed, in degrees per second, below which a body may fall asleep.
/// Return: tolerance: the angular speed limit for sleeping, in degrees per second
int KOVABox2DWorld::_getAngularSleepTolerance(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "U")
	state.PushFloat(self->mAngularSleepTolerance * KOVABox2DBinding::RAD_TO_DEG);
	return 1;
}

/// Lua: world:getAutoClearForces() -> clears: boolean
/// True when forces applied to bodies are cleared after each step.
/// Return: clears: true when applied forces are cleared after every step
int KOVABox2DWorld::_getAutoClearForces(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "U")
	state.PushBool(self->mWorld->GetAutoClearForces());
	return 1;
}

/// Lua: world:getGravity() -> x: number, y: number
/// The gravity, in world units per second squared.
/// Return: x: the gravity's x component, in world units per second squared (read from meters
///     with the current units-to-meters factor)
/// Return: y: the gravity's y component, in world units per second squared (read from meters
///     with the current units-to-meters factor)
int KOVABox2DWorld::_getGravity(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "U")
	b2Vec2 gravity = self->mWorld->GetGravity();
	state.PushFloat(gravity.x / self->mUnitsToMeters);
	state.PushFloat(gravity.y / self->mUnitsToMeters);
	return 2;
}

/// Lua: world:getLinearSleepTolerance() -> tolerance: number
/// The speed, in world units per second, below which a body may fall asleep.
/// Return: tolerance: the speed limit for sleeping, in world units per second (kept in meters
///     per second and read with the current units-to-meters factor)
int KOVABox2DWorld::_getLinearSleepTolerance(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "U")
	state.PushFloat(self->mLinearSleepTolerance / self->mUnitsToMeters);
	return 1;
}

/// Lua: world:getTimeToSleep() -> seconds: number
/// How long a body must stay below both tolerances before it falls asleep.
/// Return: seconds: how long a body must stay still before it sleeps, in seconds
int KOVABox2DWorld::_getTimeToSleep(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "U")
	state.PushFloat(self->mTimeToSleep);
	return 1;
}

/// Lua: world:setAngularSleepTolerance([degreesPerSecond: number = 0]) -> nil
/// Sets the angular sleep tolerance; a value that is not finite is refused with a log line.
/// Param: degreesPerSecond: the angular speed limit, in degrees per second (kept in radians);
///     absent means 0; a negative limit lets no body fall asleep
int KOVABox2DWorld::_setAngularSleepTolerance(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "U")
	float degrees = state.GetFloat(2, 0.0f);
	if (!self->SetAngularSleepTolerance(degrees * KOVABox2DBinding::DEG_TO_RAD)) {
		KOVABox2DRefuse(L, "tolerance %g is not finite; tolerance unchanged", (double)degrees);
	}
	return 0;
}

/// Lua: world:setAutoClearForces([clear: boolean = true]) -> nil
/// Whether forces applied to bodies are cleared after each step.
/// Param: clear: true clears applied forces after each step, false keeps them acting; absent
///     means true
int KOVABox2DWorld::_setAutoClearForces(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "U")
	self->mWorld->SetAutoClearForces(state.GetBool(2, true));
	return 0;
}

/// Lua: world:setDebugDrawEnabled([enabled: boolean = false]) -> nil
/// true draws the DEBUG_DRAW_DEFAULT lines, false none.
/// Param: enabled: true draws the DEBUG_DRAW_DEFAULT lines; false or absent draws none
int KOVABox2DWorld::_setDebugDrawEnabled(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "U")
	self->SetDebugDrawFlags(state.GetBool(2, false) ? (uint32_t)DEBUG_DRAW_DEFAULT : 0u);
	return 0;
}

/// Lua: world:setDebugDrawFlags([flags: integer = DEBUG_DRAW_DEFAULT]) -> nil
/// Chooses what the debug lines show, as DEBUG_DRAW_ constants added together.
/// Param: flags: the DEBUG_DRAW_ constants added together (0 draws nothing); absent means
///     DEBUG_DRAW_DEFAULT
int KOVABox2DWorld::_setDebugDrawFlags(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "U")
	self->SetDebugDrawFlags(state.GetUInt(2, DEBUG_DRAW_DEFAULT));
	return 0;
}

/// Lua: world:setGravity([x: number = 0, y: number = 0]) -> nil
/// Sets the gravity in world units per second squared; a value that is not finite (also after
/// conversion to meters) is refused with a log line.
/// Param: x: the gravity's x component, in world units per second squared, kept in meters
///     with the current units-to-meters factor; absent means 0
/// Param: y: the gravity's y component, in world units per second squared, kept in meters
///     with the current units-to-meters factor; absent means 0
int KOVABox2DWorld::_setGravity(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "U")
	float u = self->mUnitsToMeters;
	b2Vec2 gravity(state.GetFloat(2, 0.0f) * u, state.GetFloat(3, 0.0f) * u);
	if (!KOVABox2DShapeCheck::Finite(gravity)) {
		KOVABox2DRefuse(L, "gravity (%g, %g) is not finite; gravity unchanged", (double)state.GetFloat(2, 0.0f),
		                (double)state.GetFloat(3, 0.0f));
		return 0;
	}
	self->mWorld->SetGravity(gravity);
	return 0;
}

/// Lua: world:setIterations([velocityIterations: integer, positionIterations: integer]) -> nil
/// The solver's iterations per step; a value left out keeps the current one.
/// Param: velocityIterations: the velocity solver's iterations per step (10 at first); absent
///     keeps the current count
/// Param: positionIterations: the position solver's iterations per step (10 at first); absent
///     keeps the current count
int KOVABox2DWorld::_setIterations(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "U")
	self->SetIterations(state.GetUInt(2, self->mVelocityIterations), state.GetUInt(3, self->mPositionIterations));
	return 0;
}

/// Lua: world:setLinearSleepTolerance([unitsPerSecond: number = 0]) -> nil
/// Sets the linear sleep tolerance; a value that is not finite is refused with a log line.
/// Param: unitsPerSecond: the speed limit, in world units per second, kept in meters per second
///     with the current units-to-meters factor; absent means 0; a negative limit lets no body
///     fall asleep
int KOVABox2DWorld::_setLinearSleepTolerance(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "U")
	if (!self->SetLinearSleepTolerance(state.GetFloat(2, 0.0f) * self->mUnitsToMeters)) {
		KOVABox2DRefuse(L, "tolerance %g is not finite in meters; tolerance unchanged", (double)state.GetFloat(2, 0.0f));
	}
	return 0;
}

/// Lua: world:setTimeToSleep([seconds: number = 0]) -> nil
/// Sets how long a body must rest before it falls asleep; a value that is not finite is
/// refused with a log line.
/// Param: seconds: how long a body must stay below both tolerances before it sleeps, in
///     seconds; absent means 0
int KOVABox2DWorld::_setTimeToSleep(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "U")
	if (!self->SetTimeToSleep(state.GetFloat(2, 0.0f))) {
		KOVABox2DRefuse(L, "time %g is not finite; time to sleep unchanged", (double)state.GetFloat(2, 0.0f));
	}
	return 0;
}

/// Lua: world:setUnitsToMeters([factor: number = 1]) -> nil
/// Sets how many meters one world unit is; a factor that is not a finite number above 0 is
/// refused with a log line.
/// Param: factor: meters per world unit (1 / 32 makes 32 world units a meter); absent means 1;
///     it converts values passed or read later, while positions, shapes and gravity already set
///     stay in meters
int KOVABox2DWorld::_setUnitsToMeters(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DWorld, "U")
	if (!self->SetUnitsToMeters(state.GetFloat(2, 1.0f))) {
		KOVABox2DRefuse(L, "factor %g is not a finite number above 0; units unchanged", (double)state.GetFloat(2, 1.0f));
	}
	return 0;
}
