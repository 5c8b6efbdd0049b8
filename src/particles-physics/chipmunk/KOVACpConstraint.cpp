// KOVACpConstraint.cpp: the ten constraint constructors (arguments the library would
// abort on are refused), the generic limits with the bias conversion, the solvability
// test the space runs before stepping, and the constraint's Lua methods.
#include <particles-physics/chipmunk/KOVACpConstraint.h>
#include <particles-physics/chipmunk/KOVACp.h>
#include <particles-physics/chipmunk/KOVACpBody.h>
#include <particles-physics/chipmunk/KOVACpSpace.h>
#include <core/lua/KOVABinding.h>
#include <core/lua/KOVALuaRuntime.h>
#include <chipmunk/chipmunk.h>
#include <cmath>
#include <initializer_list>

namespace {

constexpr float DEFAULT_BIAS_COEF = 0.1f;

/// Reads count floats from position first on; false when one is not finite.
bool ReadFinite(KOVALuaState& state, int first, int count, float* out) {
	bool finite = true;
	for (int i = 0; i < count; ++i) {
		out[i] = state.GetFloat(first + i, 0.0f);
		if (!std::isfinite(out[i])) finite = false;
	}
	return finite;
}

int RefuseNumbers(const char* who, const char* what) {
	LogPrintf("KOVACpConstraint.%s: refused (%s); no constraint made\n", who, what);
	return 0;
}

} // namespace

KOVACpConstraint::KOVACpConstraint() : mBiasCoef(DEFAULT_BIAS_COEF) {
	RTTI_BEGIN(KOVACpConstraint)
		RTTI_EXTEND(KOVACpPrim)
	RTTI_END
}

KOVACpConstraint::~KOVACpConstraint() {
	// Never in a space here (the space holds what it contains).
	if (mConstraint) {
		cpConstraintFree(mConstraint);
		mConstraint = nullptr;
	}
	KOVACpBody* a = mBodyA;
	KOVACpBody* b = mBodyB;
	mBodyA = mBodyB = nullptr;
	ReleaseHeldObject(a);
	ReleaseHeldObject(b);
}

void KOVACpConstraint::Adopt(KOVACpBody* a, KOVACpBody* b, cpConstraint* constraint, Solve solve) {
	RetainHeldObject(a);
	RetainHeldObject(b);
	mBodyA = a;
	mBodyB = b;
	mConstraint = constraint;
	mSolve = solve;
	cpConstraintSetUserData(constraint, this);
}

bool KOVACpConstraint::SetBiasCoef(float coef) {
	if (!mConstraint) return false;
	if (!(coef >= 0.0f && coef <= 1.0f)) {
		LogPrintf("KOVACpConstraint.setBiasCoef: %g refused (a fraction from 0 to 1); value unchanged\n", (double)coef);
		return false;
	}
	mBiasCoef = coef;
	if (KOVACpSpace* space = GetSpace()) ApplyBias(space->GetBiasStep());
	return true;
}

bool KOVACpConstraint::SetMaxBias(float maxBias) {
	if (!mConstraint) return false;
	if (!(maxBias >= 0.0f)) {
		LogPrintf("KOVACpConstraint.setMaxBias: %g refused (0 or more, infinity for no limit); value unchanged\n", (double)maxBias);
		return false;
	}
	cpConstraintSetMaxBias(mConstraint, maxBias);
	return true;
}

bool KOVACpConstraint::SetMaxForce(float maxForce) {
	if (!mConstraint) return false;
	if (!(maxForce >= 0.0f)) {
		LogPrintf("KOVACpConstraint.setMaxForce: %g refused (0 or more, infinity for no limit); value unchanged\n", (double)maxForce);
		return false;
	}
	cpConstraintSetMaxForce(mConstraint, maxForce);
	return true;
}

void KOVACpConstraint::ApplyBias(double step) {
	if (mConstraint) cpConstraintSetErrorBias(mConstraint, KOVACp::PerSecondErrorBias(mBiasCoef, step));
}

bool KOVACpConstraint::IsSolvable() const {
	if (!mConstraint) return false;
	cpBody* a = cpConstraintGetBodyA(mConstraint);
	cpBody* b = cpConstraintGetBodyB(mConstraint);
	// Something to solve for: one of the two moves (or turns) with a finite mass (or moment).
	if (mSolve == SOLVE_LINEAR) return 1.0 / cpBodyGetMass(a) + 1.0 / cpBodyGetMass(b) > 0.0;
	return 1.0 / cpBodyGetMoment(a) + 1.0 / cpBodyGetMoment(b) > 0.0;
}

//----------------------------------------------------------------//
// KOVACpPrim

void KOVACpConstraint::AddToSpace(cpSpace* space) {
	cpSpaceAddConstraint(space, mConstraint);
	auto* binding = static_cast<KOVACpSpace*>(cpSpaceGetUserData(space));
	ApplyBias(binding ? binding->GetBiasStep() : 1.0 / 60.0);
}

void KOVACpConstraint::RemoveFromSpace(cpSpace* space) {
	cpSpaceRemoveConstraint(space, mConstraint);
}

const char* KOVACpConstraint::CheckAddTo(KOVACpSpace& space) {
	for (KOVACpBody* body : {mBodyA, mBodyB}) {
		cpBody* lib = body ? body->GetBody() : nullptr;
		if (!lib) return "one of its bodies is gone";
		bool here = cpBodyGetSpace(lib) == space.GetSpace();
		if (body->IsDynamic() && !here) return "a dynamic body of it is not in this space (insert the bodies first)";
		if (body->IsOwnedBySpace() && !here) return "one of its bodies is another space's static body";
	}
	if (!IsSolvable()) {
		return mSolve == SOLVE_LINEAR ? "neither of its bodies can move" : "neither of its bodies can turn";
	}
	return nullptr;
}

bool KOVACpConstraint::IsAttachedTo(const cpBody* body) const {
	return mConstraint && (cpConstraintGetBodyA(mConstraint) == body || cpConstraintGetBodyB(mConstraint) == body);
}

//----------------------------------------------------------------//
// Constructors

bool KOVACpConstraint::ReadBodies(KOVALuaState& state, const char* who, KOVACpBody*& a, KOVACpBody*& b) {
	a = state.GetLuaObject<KOVACpBody>(1, false);
	b = state.GetLuaObject<KOVACpBody>(2, false);
	if (!a || !b) return false;
	if (!a->GetBody() || !b->GetBody()) {
		RefuseNumbers(who, "a body whose space is gone");
		return false;
	}
	if (a == b) {
		RefuseNumbers(who, "bodies A and B are the same body");
		return false;
	}
	return true;
}

int KOVACpConstraint::Finish(KOVALuaState& state, KOVACpBody* a, KOVACpBody* b, cpConstraint* constraint, Solve solve) {
	// Bound before it holds the bodies: a bound holder keeps their userdata too, and with it
	// the fields scripts stored on them.
	KOVACpConstraint* binding = new KOVACpConstraint();
	if (!KOVALuaObject::PushNewObject(state, binding)) {
		cpConstraintFree(constraint);  // the state is closing: nil was pushed
		return 1;
	}
	binding->Adopt(a, b, constraint, solve);
	return 1;
}

/// Lua: KOVACpConstraint.newDampedRotarySpring(a: KOVACpBody, b: KOVACpBody, restAngle: number, stiffness: number, damping: number) -> constraint: KOVACpConstraint?
/// A spring that turns the bodies towards a relative angle (radians).
/// Param: a: the first body to join
/// Param: b: the second body to join, not the first
/// Param: restAngle: the relative angle the spring turns towards, in radians
/// Param: stiffness: the spring's torque per radian of difference
/// Param: damping: the spring's damping, in torque per radian per second
/// Return: constraint: the new constraint, not yet in a space; nothing when a body or number is
///     refused
int KOVACpConstraint::_newDampedRotarySpring(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("UUNNN")
	KOVACpBody *a, *b;
	if (!ReadBodies(state, "newDampedRotarySpring", a, b)) return 0;
	float n[3];
	if (!ReadFinite(state, 3, 3, n)) return RefuseNumbers("newDampedRotarySpring", "finite numbers only");
	return Finish(state, a, b, cpDampedRotarySpringNew(a->GetBody(), b->GetBody(), n[0], n[1], n[2]), SOLVE_ROTARY);
}

/// Lua: KOVACpConstraint.newDampedSpring(a: KOVACpBody, b: KOVACpBody, ax: number, ay: number, bx: number, by: number, restLength: number, stiffness: number, damping: number) -> constraint: KOVACpConstraint?
/// A spring between two anchors that pulls them towards a rest length.
/// Param: a: the first body to join
/// Param: b: the second body to join, not the first
/// Param: ax: the x of the anchor on body A, in world units in body A's coordinates
/// Param: ay: the y of the anchor on body A, in world units in body A's coordinates
/// Param: bx: the x of the anchor on body B, in world units in body B's coordinates
/// Param: by: the y of the anchor on body B, in world units in body B's coordinates
/// Param: restLength: the distance the spring pulls the anchors towards, in world units
/// Param: stiffness: the spring's force per world unit of stretch
/// Param: damping: the spring's damping, in force per world unit per second
/// Return: constraint: the new constraint, not yet in a space; nothing when a body or number is
///     refused
int KOVACpConstraint::_newDampedSpring(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("UUNNNNNNN")
	KOVACpBody *a, *b;
	if (!ReadBodies(state, "newDampedSpring", a, b)) return 0;
	float n[7];
	if (!ReadFinite(state, 3, 7, n)) return RefuseNumbers("newDampedSpring", "finite numbers only");
	return Finish(state, a, b,
	              cpDampedSpringNew(a->GetBody(), b->GetBody(), cpv(n[0], n[1]), cpv(n[2], n[3]), n[4], n[5], n[6]),
	              SOLVE_LINEAR);
}

/// Lua: KOVACpConstraint.newGearJoint(a: KOVACpBody, b: KOVACpBody, phase: number, ratio: number) -> constraint: KOVACpConstraint?
/// Keeps the bodies' angular velocities in a ratio (not 0), with an initial angle offset.
/// Param: a: the first body to join
/// Param: b: the second body to join, not the first
/// Param: phase: the angle offset between the bodies, in radians
/// Param: ratio: the angular velocity ratio, not 0
/// Return: constraint: the new constraint, not yet in a space; nothing when a body or number is
///     refused
int KOVACpConstraint::_newGearJoint(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("UUNN")
	KOVACpBody *a, *b;
	if (!ReadBodies(state, "newGearJoint", a, b)) return 0;
	float n[2];
	if (!ReadFinite(state, 3, 2, n) || n[1] == 0.0f) return RefuseNumbers("newGearJoint", "finite numbers, a ratio other than 0");
	return Finish(state, a, b, cpGearJointNew(a->GetBody(), b->GetBody(), n[0], n[1]), SOLVE_ROTARY);
}

/// Lua: KOVACpConstraint.newGrooveJoint(a: KOVACpBody, b: KOVACpBody, grooveAx: number, grooveAy: number, grooveBx: number, grooveBy: number, anchorX: number, anchorY: number) -> constraint: KOVACpConstraint?
/// Lets an anchor of body B slide along a groove on body A.
/// Param: a: the body that carries the groove
/// Param: b: the body whose anchor slides in the groove, not the first
/// Param: grooveAx: the x of the groove's start, in world units in body A's coordinates
/// Param: grooveAy: the y of the groove's start, in world units in body A's coordinates
/// Param: grooveBx: the x of the groove's end, in world units in body A's coordinates
/// Param: grooveBy: the y of the groove's end, in world units in body A's coordinates
/// Param: anchorX: the x of the sliding anchor, in world units in body B's coordinates
/// Param: anchorY: the y of the sliding anchor, in world units in body B's coordinates
/// Return: constraint: the new constraint, not yet in a space; nothing when a body or number is
///     refused
int KOVACpConstraint::_newGrooveJoint(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("UUNNNNNN")
	KOVACpBody *a, *b;
	if (!ReadBodies(state, "newGrooveJoint", a, b)) return 0;
	float n[6];
	if (!ReadFinite(state, 3, 6, n)) return RefuseNumbers("newGrooveJoint", "finite numbers only");
	return Finish(state, a, b, cpGrooveJointNew(a->GetBody(), b->GetBody(), cpv(n[0], n[1]), cpv(n[2], n[3]), cpv(n[4], n[5])),
	              SOLVE_LINEAR);
}

/// Lua: KOVACpConstraint.newPinJoint(a: KOVACpBody, b: KOVACpBody, ax: number, ay: number, bx: number, by: number) -> constraint: KOVACpConstraint?
/// Keeps two anchors at the distance they have now, like a rod.
/// Param: a: the first body to join
/// Param: b: the second body to join, not the first
/// Param: ax: the x of the anchor on body A, in world units in body A's coordinates
/// Param: ay: the y of the anchor on body A, in world units in body A's coordinates
/// Param: bx: the x of the anchor on body B, in world units in body B's coordinates
/// Param: by: the y of the anchor on body B, in world units in body B's coordinates
/// Return: constraint: the new constraint, not yet in a space; nothing when a body or number is
///     refused
int KOVACpConstraint::_newPinJoint(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("UUNNNN")
	KOVACpBody *a, *b;
	if (!ReadBodies(state, "newPinJoint", a, b)) return 0;
	float n[4];
	if (!ReadFinite(state, 3, 4, n)) return RefuseNumbers("newPinJoint", "finite numbers only");
	return Finish(state, a, b, cpPinJointNew(a->GetBody(), b->GetBody(), cpv(n[0], n[1]), cpv(n[2], n[3])), SOLVE_LINEAR);
}

/// Lua: KOVACpConstraint.newPivotJoint(a: KOVACpBody, b: KOVACpBody, x: number, y: number) -> constraint: KOVACpConstraint?
/// Lua: KOVACpConstraint.newPivotJoint(a: KOVACpBody, b: KOVACpBody, ax: number, ay: number, bx: number, by: number) -> constraint: KOVACpConstraint?
/// Lets the bodies turn about one point: given in world coordinates, or as an anchor on each body.
/// Param: a: the first body to join
/// Param: b: the second body to join, not the first
/// Param: x: the x of the pivot, in world units in world coordinates
/// Param: y: the y of the pivot, in world units in world coordinates
/// Param: ax: the x of the anchor on body A, in world units in body A's coordinates
/// Param: ay: the y of the anchor on body A, in world units in body A's coordinates
/// Param: bx: the x of the anchor on body B, in world units in body B's coordinates
/// Param: by: the y of the anchor on body B, in world units in body B's coordinates
/// Return: constraint: the new constraint, not yet in a space; nothing when a body or number is
///     refused
int KOVACpConstraint::_newPivotJoint(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("UUNN")
	KOVACpBody *a, *b;
	if (!ReadBodies(state, "newPivotJoint", a, b)) return 0;
	// The two-anchor form when positions 5 and 6 hold numbers (told apart silently: the
	// one-point form is not a mistake).
	bool anchors = state.VerifyParams(5, "NN", false);
	float n[4];
	if (!ReadFinite(state, 3, anchors ? 4 : 2, n)) return RefuseNumbers("newPivotJoint", "finite numbers only");
	cpConstraint* constraint = anchors ? cpPivotJointNew2(a->GetBody(), b->GetBody(), cpv(n[0], n[1]), cpv(n[2], n[3]))
	                                   : cpPivotJointNew(a->GetBody(), b->GetBody(), cpv(n[0], n[1]));
	return Finish(state, a, b, constraint, SOLVE_LINEAR);
}

/// Lua: KOVACpConstraint.newRatchetJoint(a: KOVACpBody, b: KOVACpBody, phase: number, ratchet: number) -> constraint: KOVACpConstraint?
/// Lets the relative angle grow one way only, in clicks of ratchet radians (not 0).
/// Param: a: the first body to join
/// Param: b: the second body to join, not the first
/// Param: phase: the angle offset of the clicks, in radians
/// Param: ratchet: the angle between clicks, in radians, not 0 (its sign picks the way)
/// Return: constraint: the new constraint, not yet in a space; nothing when a body or number is
///     refused
int KOVACpConstraint::_newRatchetJoint(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("UUNN")
	KOVACpBody *a, *b;
	if (!ReadBodies(state, "newRatchetJoint", a, b)) return 0;
	float n[2];
	if (!ReadFinite(state, 3, 2, n) || n[1] == 0.0f) return RefuseNumbers("newRatchetJoint", "finite numbers, a ratchet step other than 0");
	return Finish(state, a, b, cpRatchetJointNew(a->GetBody(), b->GetBody(), n[0], n[1]), SOLVE_ROTARY);
}

/// Lua: KOVACpConstraint.newRotaryLimitJoint(a: KOVACpBody, b: KOVACpBody, min: number, max: number) -> constraint: KOVACpConstraint?
/// Keeps the relative angle between min and max radians.
/// Param: a: the first body to join
/// Param: b: the second body to join, not the first
/// Param: min: the smallest relative angle, in radians
/// Param: max: the largest relative angle, in radians
/// Return: constraint: the new constraint, not yet in a space; nothing when a body or number is
///     refused
int KOVACpConstraint::_newRotaryLimitJoint(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("UUNN")
	KOVACpBody *a, *b;
	if (!ReadBodies(state, "newRotaryLimitJoint", a, b)) return 0;
	float n[2];
	if (!ReadFinite(state, 3, 2, n)) return RefuseNumbers("newRotaryLimitJoint", "finite numbers only");
	return Finish(state, a, b, cpRotaryLimitJointNew(a->GetBody(), b->GetBody(), n[0], n[1]), SOLVE_ROTARY);
}

/// Lua: KOVACpConstraint.newSimpleMotor(a: KOVACpBody, b: KOVACpBody, rate: number) -> constraint: KOVACpConstraint?
/// Keeps the relative angular velocity at rate radians per second.
/// Param: a: the first body to join
/// Param: b: the second body to join, not the first
/// Param: rate: the relative angular velocity kept, in radians per second
/// Return: constraint: the new constraint, not yet in a space; nothing when a body or number is
///     refused
int KOVACpConstraint::_newSimpleMotor(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("UUN")
	KOVACpBody *a, *b;
	if (!ReadBodies(state, "newSimpleMotor", a, b)) return 0;
	float n[1];
	if (!ReadFinite(state, 3, 1, n)) return RefuseNumbers("newSimpleMotor", "finite numbers only");
	return Finish(state, a, b, cpSimpleMotorNew(a->GetBody(), b->GetBody(), n[0]), SOLVE_ROTARY);
}

/// Lua: KOVACpConstraint.newSlideJoint(a: KOVACpBody, b: KOVACpBody, ax: number, ay: number, bx: number, by: number, min: number, max: number) -> constraint: KOVACpConstraint?
/// Keeps the distance between two anchors between min and max, like a chain.
/// Param: a: the first body to join
/// Param: b: the second body to join, not the first
/// Param: ax: the x of the anchor on body A, in world units in body A's coordinates
/// Param: ay: the y of the anchor on body A, in world units in body A's coordinates
/// Param: bx: the x of the anchor on body B, in world units in body B's coordinates
/// Param: by: the y of the anchor on body B, in world units in body B's coordinates
/// Param: min: the shortest distance between the anchors, in world units
/// Param: max: the longest distance between the anchors, in world units
/// Return: constraint: the new constraint, not yet in a space; nothing when a body or number is
///     refused
int KOVACpConstraint::_newSlideJoint(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("UUNNNNNN")
	KOVACpBody *a, *b;
	if (!ReadBodies(state, "newSlideJoint", a, b)) return 0;
	float n[6];
	if (!ReadFinite(state, 3, 6, n)) return RefuseNumbers("newSlideJoint", "finite numbers only");
	return Finish(state, a, b,
	              cpSlideJointNew(a->GetBody(), b->GetBody(), cpv(n[0], n[1]), cpv(n[2], n[3]), n[4], n[5]), SOLVE_LINEAR);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVACpConstraint
/// Area: Physics (Chipmunk)
/// A joint, spring or motor between two KOVACpBody objects, made by one of the class's new
/// functions and inserted into the bodies' space. Points are in each body's own coordinates,
/// angles in radians. Bodies that are the same, or whose space is gone, and numbers that are
/// not finite are refused with a log line and give nothing. A constraint keeps both of its
/// bodies, and the fields scripts stored on them, alive while it lives.
/// Made by: KOVACpConstraint.newPinJoint(a, b, ...) and the other new functions

void KOVACpConstraint::FillClassTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"newDampedRotarySpring", _newDampedRotarySpring},
		{"newDampedSpring", _newDampedSpring},
		{"newGearJoint", _newGearJoint},
		{"newGrooveJoint", _newGrooveJoint},
		{"newPinJoint", _newPinJoint},
		{"newPivotJoint", _newPivotJoint},
		{"newRatchetJoint", _newRatchetJoint},
		{"newRotaryLimitJoint", _newRotaryLimitJoint},
		{"newSimpleMotor", _newSimpleMotor},
		{"newSlideJoint", _newSlideJoint},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

void KOVACpConstraint::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"getBiasCoef", _getBiasCoef},
		{"getMaxBias", _getMaxBias},
		{"getMaxForce", _getMaxForce},
		{"setBiasCoef", _setBiasCoef},
		{"setMaxBias", _setMaxBias},
		{"setMaxForce", _setMaxForce},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// The prologue of a constraint method: returns nothing without a library constraint.
#define KOVA_CP_CONSTRAINT_SETUP(TYPES)        \
	KOVA_LUA_SETUP(KOVACpConstraint, TYPES)     \
	cpConstraint* constraint = self->GetConstraint(); \
	if (!constraint) return 0;

/// Lua: constraint:getBiasCoef() -> coefficient: number?
/// The fraction of the joint's error corrected per step, 0–1.
/// Return: coefficient: the fraction of the error corrected per step, 0 to 1 (0.1 at first);
///     nothing for a blank constraint that KOVACpConstraint.new() made
int KOVACpConstraint::_getBiasCoef(lua_State* L) {
	KOVA_CP_CONSTRAINT_SETUP("U")
	state.PushFloat(self->GetBiasCoef());
	return 1;
}

/// Lua: constraint:getMaxBias() -> speed: number?
/// The largest speed at which the joint's error is corrected.
/// Return: speed: the largest correction speed, in world units per second (radians per second
///     for the rotary kinds); infinity at first; nothing for a blank constraint that
///     KOVACpConstraint.new() made
int KOVACpConstraint::_getMaxBias(lua_State* L) {
	KOVA_CP_CONSTRAINT_SETUP("U")
	state.PushFloat((float)cpConstraintGetMaxBias(constraint));
	return 1;
}

/// Lua: constraint:getMaxForce() -> force: number?
/// The largest force the constraint applies.
/// Return: force: the largest force, in mass × world units per second squared (a torque for the
///     rotary kinds); infinity at first; nothing for a blank constraint that KOVACpConstraint.new()
///     made
int KOVACpConstraint::_getMaxForce(lua_State* L) {
	KOVA_CP_CONSTRAINT_SETUP("U")
	state.PushFloat((float)cpConstraintGetMaxForce(constraint));
	return 1;
}

/// Lua: constraint:setBiasCoef(coefficient: number) -> nil
/// Sets the fraction of error corrected per step; outside 0–1 is refused with a log line.
/// Param: coefficient: the fraction of the error corrected per step, 0 to 1
int KOVACpConstraint::_setBiasCoef(lua_State* L) {
	KOVA_CP_CONSTRAINT_SETUP("UN")
	self->SetBiasCoef(state.GetFloat(2, self->GetBiasCoef()));
	return 0;
}

/// Lua: constraint:setMaxBias(speed: number) -> nil
/// Sets the largest correction speed (0 or more; KOVACp.INFINITY: no limit); a negative or NaN
/// speed is refused with a log line, value unchanged, as Chipmunk ends the game on it.
/// Param: speed: the largest correction speed, in world units per second (radians per second
///     for the rotary kinds), 0 or more; KOVACp.INFINITY means no limit
int KOVACpConstraint::_setMaxBias(lua_State* L) {
	KOVA_CP_CONSTRAINT_SETUP("UN")
	self->SetMaxBias(state.GetFloat(2, (float)cpConstraintGetMaxBias(constraint)));
	return 0;
}

/// Lua: constraint:setMaxForce(force: number) -> nil
/// Sets the largest force (0 or more; KOVACp.INFINITY: no limit); a negative or NaN force is
/// refused with a log line, value unchanged, as Chipmunk ends the game on it.
/// Param: force: the largest force, in mass × world units per second squared (a torque for the
///     rotary kinds), 0 or more; KOVACp.INFINITY means no limit
int KOVACpConstraint::_setMaxForce(lua_State* L) {
	KOVA_CP_CONSTRAINT_SETUP("UN")
	self->SetMaxForce(state.GetFloat(2, (float)cpConstraintGetMaxForce(constraint)));
	return 0;
}
