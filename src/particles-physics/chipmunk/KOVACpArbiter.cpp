// KOVACpArbiter.cpp: reading the reported collision's contacts and impulses, and the
// arbiter's Lua methods. Every index is checked first: the library aborts on a bad one.
#include <particles-physics/chipmunk/KOVACpArbiter.h>
#include <core/lua/KOVABinding.h>
#include <core/log/KOVAMessageCatalog.h>
#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_structs.h>

KOVACpArbiter::KOVACpArbiter() {
	RTTI_BEGIN(KOVACpArbiter)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVACpArbiter::~KOVACpArbiter() {}

int KOVACpArbiter::CountContacts() const {
	// The library answers 0 once the shapes have separated.
	return mArbiter ? cpArbiterGetCount(mArbiter) : 0;
}

USMetaVec2D<float> KOVACpArbiter::GetContactPoint(int i) const {
	cpVect a = cpArbiterGetPointA(mArbiter, i);
	cpVect b = cpArbiterGetPointB(mArbiter, i);
	return USMetaVec2D<float>((float)((a.x + b.x) * 0.5), (float)((a.y + b.y) * 0.5));
}

USMetaVec2D<float> KOVACpArbiter::GetContactNormal() const {
	cpVect n = cpArbiterGetNormal(mArbiter);  // already in the handler's shape order
	return USMetaVec2D<float>((float)n.x, (float)n.y);
}

float KOVACpArbiter::GetContactDepth(int i) const {
	return (float)cpArbiterGetDepth(mArbiter, i);
}

USMetaVec2D<float> KOVACpArbiter::GetTotalImpulse(bool withFriction) const {
	cpVect sum = cpvzero;
	int count = CountContacts();
	for (int i = 0; i < count; ++i) {
		const struct cpContact& contact = mArbiter->contacts[i];
		cpVect j = withFriction ? cpvrotate(mArbiter->n, cpv(contact.jnAcc, contact.jtAcc)) : cpvmult(mArbiter->n, contact.jnAcc);
		sum = cpvadd(sum, j);
	}
	// The sum is the impulse on the library's second body; turned to the handler's order,
	// it is the impulse on the handler's second shape, along the normal scripts see.
	if (mArbiter && mArbiter->swapped) sum = cpvneg(sum);
	return USMetaVec2D<float>((float)sum.x, (float)sum.y);
}

bool KOVACpArbiter::IsFirstContact() const {
	return mArbiter && cpArbiterIsFirstContact(mArbiter);
}

bool KOVACpArbiter::ReadContactIndex(KOVALuaState& state, int& index) const {
	index = state.GetInt(2, 0);
	return index >= 0 && index < CountContacts();
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVACpArbiter
/// Area: Physics (Chipmunk)
/// The contact a space's collision handler is called about: its contact points, normal, depth
/// and impulses. It describes the collision only while the handler runs: an arbiter kept after
/// the handler has returned answers nothing to every method. KOVACpArbiter.new() only logs the
/// "no new" message.
/// Made by: the engine, as the last argument of space:setCollisionHandler's handler (new() only logs the no-new message)

void KOVACpArbiter::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "new", &KOVAMessageCatalog::RejectNew);
}

void KOVACpArbiter::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"countContacts", _countContacts},
		{"getContactDepth", _getContactDepth},
		{"getContactNormal", _getContactNormal},
		{"getContactPoint", _getContactPoint},
		{"getTotalImpulse", _getTotalImpulse},
		{"getTotalImpulseWithFriction", _getTotalImpulseWithFriction},
		{"isFirstContact", _isFirstContact},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// The prologue of an arbiter method: nothing outside a collision handler.
#define KOVA_CP_ARBITER_SETUP(TYPES)      \
	KOVA_LUA_SETUP(KOVACpArbiter, TYPES)   \
	if (!self->GetArbiter()) return 0;

/// Lua: arbiter:countContacts() -> count: integer?
/// The number of contact points; nothing once the handler has returned.
/// Return: count: the number of contact points, 0 once the shapes have separated; nothing once
///     the handler has returned
int KOVACpArbiter::_countContacts(lua_State* L) {
	KOVA_CP_ARBITER_SETUP("U")
	state.PushInt(self->CountContacts());
	return 1;
}

/// Lua: arbiter:getContactDepth(index: integer) -> depth: number?
/// The depth of contact point index (from 0); negative while the shapes overlap.
/// Param: index: the contact point's index, counted from 0 (not 1) up to countContacts() - 1
/// Return: depth: the point's depth in world units, negative while the shapes overlap; nothing
///     for an index out of range or once the handler has returned
int KOVACpArbiter::_getContactDepth(lua_State* L) {
	KOVA_CP_ARBITER_SETUP("UN")
	int index;
	if (!self->ReadContactIndex(state, index)) return 0;
	state.PushFloat(self->GetContactDepth(index));
	return 1;
}

/// Lua: arbiter:getContactNormal(index: integer) -> x: number?, y: number?
/// The contact normal, from shape A to shape B.
/// Param: index: a contact point's index, counted from 0; it is only checked, as every point
///     shares the one normal
/// Return: x: the unit normal's x, from the handler's shape A to shape B; nothing for an index
///     out of range or once the handler has returned
/// Return: y: the unit normal's y, from the handler's shape A to shape B; nothing for an index
///     out of range or once the handler has returned
int KOVACpArbiter::_getContactNormal(lua_State* L) {
	KOVA_CP_ARBITER_SETUP("UN")
	int index;
	if (!self->ReadContactIndex(state, index)) return 0;
	USMetaVec2D<float> n = self->GetContactNormal();
	state.PushFloat(n.mX);
	state.PushFloat(n.mY);
	return 2;
}

/// Lua: arbiter:getContactPoint(index: integer) -> x: number?, y: number?
/// Contact point index (from 0) in world coordinates.
/// Param: index: the contact point's index, counted from 0 (not 1) up to countContacts() - 1
/// Return: x: the point's x in world units (midway between the two shapes' surfaces); nothing
///     for an index out of range or once the handler has returned
/// Return: y: the point's y in world units (midway between the two shapes' surfaces); nothing
///     for an index out of range or once the handler has returned
int KOVACpArbiter::_getContactPoint(lua_State* L) {
	KOVA_CP_ARBITER_SETUP("UN")
	int index;
	if (!self->ReadContactIndex(state, index)) return 0;
	USMetaVec2D<float> p = self->GetContactPoint(index);
	state.PushFloat(p.mX);
	state.PushFloat(p.mY);
	return 2;
}

/// Lua: arbiter:getTotalImpulse() -> x: number?, y: number?
/// The impulse the contact applied in the last step, without friction (in POST_SOLVE); nothing
/// once the handler has returned.
/// Return: x: the x of the impulse on shape B along the normal, in mass × world units per second;
///     nothing once the handler has returned
/// Return: y: the y of the impulse on shape B along the normal, in mass × world units per second;
///     nothing once the handler has returned
int KOVACpArbiter::_getTotalImpulse(lua_State* L) {
	KOVA_CP_ARBITER_SETUP("U")
	USMetaVec2D<float> j = self->GetTotalImpulse(false);
	state.PushFloat(j.mX);
	state.PushFloat(j.mY);
	return 2;
}

/// Lua: arbiter:getTotalImpulseWithFriction() -> x: number?, y: number?
/// The impulse the contact applied in the last step, friction included (in POST_SOLVE); nothing
/// once the handler has returned.
/// Return: x: the x of the impulse on shape B with friction, in mass × world units per second;
///     nothing once the handler has returned
/// Return: y: the y of the impulse on shape B with friction, in mass × world units per second;
///     nothing once the handler has returned
int KOVACpArbiter::_getTotalImpulseWithFriction(lua_State* L) {
	KOVA_CP_ARBITER_SETUP("U")
	USMetaVec2D<float> j = self->GetTotalImpulse(true);
	state.PushFloat(j.mX);
	state.PushFloat(j.mY);
	return 2;
}

/// Lua: arbiter:isFirstContact() -> first: boolean?
/// True in the first step the shapes touch; nothing once the handler has returned.
/// Return: first: true in the first step the two shapes touch; nothing once the handler has
///     returned
int KOVACpArbiter::_isFirstContact(lua_State* L) {
	KOVA_CP_ARBITER_SETUP("U")
	state.PushBool(self->IsFirstContact());
	return 1;
}
