// KOVABox2DArbiter.cpp: the four contact events, each dispatched to both fixtures' handlers.
// A contact whose fixtures have no handler for the phase costs two pointer reads: nothing is
// recorded and no Lua state is touched. The record is cleared after every dispatch, so an
// arbiter kept by a script never points at a contact the library has since freed.
#include <particles-physics/box2d/KOVABox2DArbiter.h>
#include <particles-physics/box2d/KOVABox2DFixture.h>
#include <particles-physics/box2d/KOVABox2DWorld.h>
#include <core/lua/KOVABinding.h>
#include <core/log/KOVAMessageCatalog.h>

KOVABox2DArbiter::KOVABox2DArbiter() {
	RTTI_BEGIN(KOVABox2DArbiter)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVABox2DArbiter::~KOVABox2DArbiter() {}

bool KOVABox2DArbiter::Wanted(uint32_t phase, b2Contact* contact) {
	KOVABox2DFixture* a = KOVABox2DFixture::FromFixture(contact->GetFixtureA());
	KOVABox2DFixture* b = KOVABox2DFixture::FromFixture(contact->GetFixtureB());
	return (a && a->WantsPhase(phase)) || (b && b->WantsPhase(phase));
}

void KOVABox2DArbiter::Dispatch(uint32_t phase, b2Contact* contact, const b2ContactImpulse* impulse) {
	// A handler may make another dispatch happen (a body switched off inside an END
	// handler): the outer record comes back afterwards.
	b2Contact* outerContact = mContact;
	const b2ContactImpulse* outerImpulse = mImpulse;
	mContact = contact;
	mImpulse = impulse;

	b2Fixture* fixtureA = contact->GetFixtureA();
	b2Fixture* fixtureB = contact->GetFixtureB();
	AddRef();  // a handler cannot free the arbiter it was handed
	if (KOVABox2DFixture* a = KOVABox2DFixture::FromFixture(fixtureA)) a->HandleCollision(phase, fixtureB, *this);
	if (KOVABox2DFixture* b = KOVABox2DFixture::FromFixture(fixtureB)) b->HandleCollision(phase, fixtureA, *this);

	mContact = outerContact;
	mImpulse = outerImpulse;
	if (!mContact) {
		mNormalX = mNormalY = 0.0f;
		mNormalImpulse = mTangentImpulse = 0.0f;
	}
	DropRef();
}

void KOVABox2DArbiter::BeginContact(b2Contact* contact) {
	if (!Wanted(BEGIN, contact)) return;
	mNormalImpulse = mTangentImpulse = 0.0f;
	Dispatch(BEGIN, contact, nullptr);
}

void KOVABox2DArbiter::EndContact(b2Contact* contact) {
	if (!Wanted(END, contact)) return;
	Dispatch(END, contact, nullptr);
}

void KOVABox2DArbiter::PreSolve(b2Contact* contact, const b2Manifold* oldManifold) {
	if (!Wanted(PRE_SOLVE, contact)) return;
	Dispatch(PRE_SOLVE, contact, nullptr);
}

void KOVABox2DArbiter::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) {
	if (!Wanted(POST_SOLVE, contact)) return;
	b2WorldManifold manifold;
	contact->GetWorldManifold(&manifold);
	mNormalX = manifold.normal.x;
	mNormalY = manifold.normal.y;
	mNormalImpulse = mTangentImpulse = 0.0f;
	int32 points = contact->GetManifold()->pointCount;
	for (int32 i = 0; i < points && i < impulse->count; ++i) {
		mNormalImpulse += impulse->normalImpulses[i];
		mTangentImpulse += impulse->tangentImpulses[i];
	}
	Dispatch(POST_SOLVE, contact, impulse);
}

float KOVABox2DArbiter::GetNormalImpulse() const {
	return mNormalImpulse / (mWorld ? mWorld->GetUnitsToMeters() : 1.0f);
}

float KOVABox2DArbiter::GetTangentImpulse() const {
	return mTangentImpulse / (mWorld ? mWorld->GetUnitsToMeters() : 1.0f);
}

void KOVABox2DArbiter::SetContactEnabled(bool enabled) {
	if (mContact) mContact->SetEnabled(enabled);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVABox2DArbiter
/// Area: Physics (Box2D)
/// The contact a fixture's collision handler is called about: its normal and impulses, and a
/// switch to ignore it. Scripts get one as the handler's last argument: KOVABox2DArbiter.new()
/// and arbiter:new() only log the "no new" message.
/// Made by: the engine, for fixture:setCollisionHandler's handler (new() only logs the no-new message)
/// Constants: BEGIN, END, PRE_SOLVE, POST_SOLVE: contact phases: two fixtures start touching; stop touching; before the solver handles the contact; after it
/// Constant: ALL: all four phases

/// Lua: arbiter:new() -> nil
/// Only logs the "no new" message, as KOVABox2DArbiter.new() does.

void KOVABox2DArbiter::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "BEGIN", (uint32_t)BEGIN);
	state.SetField(-1, "END", (uint32_t)END);
	state.SetField(-1, "POST_SOLVE", (uint32_t)POST_SOLVE);
	state.SetField(-1, "PRE_SOLVE", (uint32_t)PRE_SOLVE);
	state.SetField(-1, "ALL", (uint32_t)ALL);
	state.SetField(-1, "new", &KOVAMessageCatalog::RejectNew);
}

void KOVABox2DArbiter::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"getContactNormal", _getContactNormal},
		{"getNormalImpulse", _getNormalImpulse},
		{"getTangentImpulse", _getTangentImpulse},
		{"setContactEnabled", _setContactEnabled},
		{"new", &KOVAMessageCatalog::RejectNew},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: arbiter:getContactNormal() -> x: number, y: number
/// The contact's unit normal, read in a POST_SOLVE handler: it is worked out only for that
/// phase, so in BEGIN, END and PRE_SOLVE handlers (and outside a handler) it is 0, 0. A
/// PRE_SOLVE handler that needs the direction takes it from the two bodies' positions.
/// Return: x: the unit normal's x, pointing from the contact's first fixture to its second
///     (which may be either of the handler's two); 0 outside a POST_SOLVE handler, PRE_SOLVE
///     included
/// Return: y: the unit normal's y, pointing from the contact's first fixture to its second;
///     0 outside a POST_SOLVE handler, PRE_SOLVE included
int KOVABox2DArbiter::_getContactNormal(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DArbiter, "U")
	state.PushFloat(self->mNormalX);
	state.PushFloat(self->mNormalY);
	return 2;
}

/// Lua: arbiter:getNormalImpulse() -> impulse: number
/// The impulse along the normal, summed over the contact points; set in POST_SOLVE only.
/// Return: impulse: the impulse along the normal, in mass × world units per second; 0 outside
///     a POST_SOLVE handler
int KOVABox2DArbiter::_getNormalImpulse(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DArbiter, "U")
	state.PushFloat(self->GetNormalImpulse());
	return 1;
}

/// Lua: arbiter:getTangentImpulse() -> impulse: number
/// The friction impulse, summed over the contact points; set in POST_SOLVE only.
/// Return: impulse: the friction impulse, in mass × world units per second; 0 outside a
///     POST_SOLVE handler
int KOVABox2DArbiter::_getTangentImpulse(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DArbiter, "U")
	state.PushFloat(self->GetTangentImpulse());
	return 1;
}

/// Lua: arbiter:setContactEnabled([enabled: boolean = false]) -> nil
/// In a PRE_SOLVE handler, false switches the contact off for this step; outside a handler it
/// does nothing.
/// Param: enabled: false or absent switches the contact off for this step; true leaves it on
int KOVABox2DArbiter::_setContactEnabled(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DArbiter, "U")
	self->SetContactEnabled(state.GetBool(2, false));
	return 0;
}
