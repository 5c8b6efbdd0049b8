// KOVABox2DFixture.cpp: fixture material and filter setters, the collision handler call and
// the vertex-table reader shared by the body's shape methods.
#include <particles-physics/box2d/KOVABox2DFixture.h>
#include <particles-physics/box2d/KOVABox2DArbiter.h>
#include <particles-physics/box2d/KOVABox2DBody.h>
#include <particles-physics/box2d/KOVABox2DShapeCheck.h>
#include <particles-physics/box2d/KOVABox2DWorld.h>
#include <core/lua/KOVABinding.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/log/KOVAMessageCatalog.h>

KOVABox2DFixture::KOVABox2DFixture() {
	RTTI_BEGIN(KOVABox2DFixture)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVABox2DFixture::~KOVABox2DFixture() {
	// The world holds every fixture it has, so the physics fixture is normally gone.
	if (mFixture || mTwin) {
		if (mWorld && !mWorld->GetB2World()->IsLocked()) {
			ReleaseLibraryObject();
		} else {
			ForEachFixture([](b2Fixture* f) { f->GetUserData().pointer = 0; });
			mFixture = mTwin = nullptr;
		}
	}
	EraseLocal(mHandler);
}

KOVABox2DFixture* KOVABox2DFixture::FromFixture(const b2Fixture* fixture) {
	return fixture ? reinterpret_cast<KOVABox2DFixture*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer)
	               : nullptr;
}

void KOVABox2DFixture::ReleaseLibraryObject() {
	// Both sides first leave the binding, then go: ending their contacts may run handlers.
	b2Fixture* fixtures[2] = {mFixture, mTwin};
	for (b2Fixture* fixture : fixtures) {
		if (!fixture) continue;
		b2Body* body = fixture->GetBody();
		body->DestroyFixture(fixture);
		KOVABox2DBody::KeepPositiveMass(body);
		if (fixture == mFixture) mFixture = nullptr;
		if (fixture == mTwin) mTwin = nullptr;
	}
}

bool KOVABox2DFixture::ForgetFixture(b2Fixture* fixture) {
	if (fixture == mFixture) mFixture = nullptr;
	if (fixture == mTwin) mTwin = nullptr;
	return !mFixture && !mTwin;
}

b2Fixture* KOVABox2DFixture::Require(lua_State* L) const {
	if (!mFixture) LogByMessageID(L, KOVABox2DFixture_MissingInstance);
	return mFixture;
}

//----------------------------------------------------------------//
// Material and filter

bool KOVABox2DFixture::SetDensity(float density, lua_State* L) {
	if (!Require(L)) return false;
	float u = WorldUnitScale();
	float stored = density / (u * u);
	// The library asserts on a negative or non-finite density.
	if (!KOVABox2DShapeCheck::Finite({stored}) || stored < 0.0f) {
		KOVABox2DRefuse(L, "density %g is not a finite number of 0 or more; density unchanged", (double)density);
		return false;
	}
	ForEachFixture([&](b2Fixture* f) { f->SetDensity(stored); });
	return true;
}

void KOVABox2DFixture::SetFilter(uint32_t category, uint32_t mask, int32_t group) {
	b2Filter filter;
	filter.categoryBits = (uint16)(category & 0xFFFF);
	filter.maskBits = (uint16)(mask & 0xFFFF);
	filter.groupIndex = (int16)group;
	ForEachFixture([&](b2Fixture* f) { f->SetFilterData(filter); });
}

//----------------------------------------------------------------//
// Collision handler

void KOVABox2DFixture::SetCollisionHandler(KOVALuaState& state, int idx, uint32_t phaseMask, uint32_t categoryMask) {
	if (lua_isfunction(state, idx)) {
		SetLocalValue(state, idx, mHandler);
	} else {
		EraseLocal(mHandler);
	}
	mPhaseMask = phaseMask;
	mCategoryMask = categoryMask;
}

namespace {

struct HandlerCall {
	KOVABox2DFixture* mSelf;
	KOVABox2DFixture* mOther;
	KOVABox2DArbiter* mArbiter;
	uint32_t mPhase;
	KOVALuaLocal* mHandler;
};

} // namespace

// Runs inside lua_cpcall: pushing the arguments may allocate (binding a userdata), and an
// error there must not unwind through the physics library's frames.
int KOVABox2DFixture::CallHandler(lua_State* L) {
	HandlerCall* call = static_cast<HandlerCall*>(lua_touserdata(L, 1));
	lua_settop(L, 0);
	KOVALuaState state(L);
	if (!call->mSelf->PushLocalValue(state, *call->mHandler) || !lua_isfunction(L, -1)) return 0;
	state.PushUInt(call->mPhase);
	state.PushObject(call->mSelf);
	state.PushObject(call->mOther);
	state.PushObject(call->mArbiter);
	state.ProtectedCall(4, 0);
	return 0;
}

void KOVABox2DFixture::HandleCollision(uint32_t phase, b2Fixture* other, KOVABox2DArbiter& arbiter) {
	if (!(phase & mPhaseMask) || mHandler.IsEmpty()) return;
	if (!(other->GetFilterData().categoryBits & mCategoryMask)) return;
	KOVALuaRuntime* runtime = KOVALuaRuntime::GetPtr();
	if (!runtime || !runtime->IsOpen()) return;
	KOVALuaStateGuard state = runtime->AcquireState();
	HandlerCall call = {this, FromFixture(other), &arbiter, phase, &mHandler};
	lua_cpcall(state, CallHandler, &call);
}

//----------------------------------------------------------------//
// Vertex tables

bool KOVABox2DFixture::ReadVertices(KOVALuaState& state, int idx, float unitsToMeters, int maxVertices,
                                    std::vector<b2Vec2>& out) {
	out.clear();
	lua_State* L = state;
	idx = state.AbsoluteIndex(idx);
	if (!lua_istable(L, idx)) {
		KOVABox2DRefuse(L, "argument %d is a %s, not a vertex table; no shape made", idx, luaL_typename(L, idx));
		return false;
	}
	if (maxVertices <= 0) return true;
	KOVALuaStackGuard guard(L, 0);
	float pending = 0.0f;
	bool half = false;
	lua_pushnil(L);
	while (lua_next(L, idx)) {
		if (lua_type(L, -1) != LUA_TNUMBER) {
			KOVABox2DRefuse(L, "vertex table entry %d is a %s (vertex tables hold numbers only); no shape made",
			                (int)(out.size() * 2 + (half ? 2 : 1)), luaL_typename(L, -1));
			lua_pop(L, 2);
			out.clear();
			return false;
		}
		float value = (float)lua_tonumber(L, -1) * unitsToMeters;
		lua_pop(L, 1);
		if (half) out.emplace_back(pending, value);
		else pending = value;
		half = !half;
		if ((int)out.size() >= maxVertices) {
			lua_pop(L, 1);  // the key
			break;
		}
	}
	return true;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVABox2DFixture
/// Area: Physics (Box2D)
/// A shape attached to a KOVABox2DBody: it collides, gives the body mass by its density, and
/// can call a handler on contacts. Once it is destroyed its methods log the missing-instance
/// message and do nothing.
/// Made by: body:addCircle(...), body:addRect(...), body:addPolygon(...), body:addChain(...), body:addEdges(...)

void KOVABox2DFixture::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"destroy", _destroy},
		{"getBody", _getBody},
		{"getFilter", _getFilter},
		{"setCollisionHandler", _setCollisionHandler},
		{"setDensity", _setDensity},
		{"setFilter", _setFilter},
		{"setFriction", _setFriction},
		{"setRestitution", _setRestitution},
		{"setSensor", _setSensor},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: fixture:destroy() -> nil
/// Removes the fixture from its body; while the world steps, after the step.
int KOVABox2DFixture::_destroy(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DFixture, "U")
	self->Destroy();
	return 0;
}

/// Lua: fixture:getBody() -> body: KOVABox2DBody?
/// The body the fixture belongs to; nothing once the fixture is destroyed.
/// Return: body: the body the fixture belongs to; nothing once the fixture is destroyed
int KOVABox2DFixture::_getBody(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DFixture, "U")
	if (!self->mFixture) return 0;
	KOVABox2DBody* body = KOVABox2DBody::FromBody(self->mFixture->GetBody());
	if (!body) return 0;
	state.PushObject(body);
	return 1;
}

/// Lua: fixture:getFilter() -> categoryBits: integer?, maskBits: integer?, groupIndex: integer?
/// The collision filter: the categories the fixture is in, the categories it collides with,
/// and its group (fixtures of one positive group always collide, of one negative group never).
/// Return: categoryBits: the 16 category bits the fixture is in; nothing once the fixture is
///     destroyed
/// Return: maskBits: the 16 category bits of the fixtures it collides with; nothing once the
///     fixture is destroyed
/// Return: groupIndex: the collision group, from -32768 to 32767 (0: none); nothing once the
///     fixture is destroyed
int KOVABox2DFixture::_getFilter(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DFixture, "U")
	if (!self->mFixture) return 0;
	const b2Filter& filter = self->mFixture->GetFilterData();
	state.PushUInt(filter.categoryBits);
	state.PushUInt(filter.maskBits);
	state.PushInt(filter.groupIndex);
	return 3;
}

/// Lua: fixture:setCollisionHandler(handler: fun(phase: integer, fixture: KOVABox2DFixture, other: KOVABox2DFixture, arbiter: KOVABox2DArbiter), [phaseMask: integer = KOVABox2DArbiter.ALL, categoryMask: integer = 0xffffffff]) -> nil
/// Calls handler for the contact phases in phaseMask (KOVABox2DArbiter.BEGIN, END, PRE_SOLVE,
/// POST_SOLVE, added together) when the other fixture's category bits meet categoryMask.
/// Param: handler: the function called with the phase, this fixture, the other fixture and
///     the arbiter
/// Param: phaseMask: the KOVABox2DArbiter phases to report, added together; absent means
///     KOVABox2DArbiter.ALL
/// Param: categoryMask: the other fixture's category bits that call the handler; absent means
///     every category
int KOVABox2DFixture::_setCollisionHandler(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DFixture, "UF")
	self->SetCollisionHandler(state, 2, state.GetUInt(3, KOVABox2DArbiter::ALL), state.GetUInt(4, 0xFFFFFFFF));
	return 0;
}

/// Lua: fixture:setDensity(density: number) -> nil
/// Sets the density in kilograms per square world unit; the body's mass changes at its next
/// resetMassData. A negative or non-finite density is refused with a log line, density
/// unchanged: Box2D asserts on it, and a NaN would spread to every body the fixture touches.
/// Param: density: the mass per square world unit (kept per square meter with the current
///     units-to-meters factor), 0 or more
int KOVABox2DFixture::_setDensity(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DFixture, "UN")
	self->SetDensity(state.GetFloat(2, 0.0f), L);
	return 0;
}

/// Lua: fixture:setFilter(categoryBits: integer, [maskBits: integer = 0xffff, groupIndex: integer]) -> nil
/// Sets the collision filter (see getFilter); the group index left out keeps the current one.
/// Param: categoryBits: the categories the fixture is in, as bits (only the low 16 count)
/// Param: maskBits: the categories it collides with, as bits (only the low 16 count); absent
///     means 0xffff, every category
/// Param: groupIndex: the collision group (a positive group always collides, a negative one
///     never); absent keeps the current group
int KOVABox2DFixture::_setFilter(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DFixture, "UN")
	b2Fixture* fixture = self->Require(L);
	if (!fixture) return 0;
	self->SetFilter(state.GetUInt(2, 0), state.GetUInt(3, 0xFFFF), state.GetInt(4, fixture->GetFilterData().groupIndex));
	return 0;
}

/// Lua: fixture:setFriction(friction: number) -> nil
/// Sets the friction coefficient (usually 0 to 1); a value that is not finite is refused with a log line.
/// Param: friction: the friction coefficient, usually 0 to 1 (0.2 at first)
int KOVABox2DFixture::_setFriction(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DFixture, "UN")
	if (!self->Require(L)) return 0;
	float friction = state.GetFloat(2, 0.0f);
	if (!KOVABox2DShapeCheck::Finite({friction})) {
		KOVABox2DRefuse(L, "friction %g is not finite; friction unchanged", (double)friction);
		return 0;
	}
	self->ForEachFixture([&](b2Fixture* f) { f->SetFriction(friction); });
	return 0;
}

/// Lua: fixture:setRestitution(restitution: number) -> nil
/// Sets the bounciness (0: none, 1: fully elastic); a value that is not finite is refused with a log line.
/// Param: restitution: the bounciness, 0 (none) to 1 (fully elastic)
int KOVABox2DFixture::_setRestitution(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DFixture, "UN")
	if (!self->Require(L)) return 0;
	float restitution = state.GetFloat(2, 0.0f);
	if (!KOVABox2DShapeCheck::Finite({restitution})) {
		KOVABox2DRefuse(L, "restitution %g is not finite; restitution unchanged", (double)restitution);
		return 0;
	}
	self->ForEachFixture([&](b2Fixture* f) { f->SetRestitution(restitution); });
	return 0;
}

/// Lua: fixture:setSensor([sensor: boolean = true]) -> nil
/// A sensor reports contacts to its handler but does not collide.
/// Param: sensor: true or absent makes the fixture a sensor; false lets it collide again
int KOVABox2DFixture::_setSensor(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DFixture, "U")
	if (!self->Require(L)) return 0;
	bool sensor = state.GetBool(2, true);
	self->ForEachFixture([&](b2Fixture* f) { f->SetSensor(sensor); });
	return 0;
}
