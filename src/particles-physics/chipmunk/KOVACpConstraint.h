// KOVACpConstraint.h: one Chipmunk constraint (joint, spring or motor) between two bodies,
// which it keeps alive. Scripts set its maximum force, bias coefficient (the fraction of
// the joint error corrected per step) and maximum bias; the space converts the coefficient
// for the library whenever its step length changes.
#pragma once
#include <particles-physics/chipmunk/KOVACpPrim.h>
#include <core/lua/KOVALuaFactoryClass.h>

struct cpConstraint;
class KOVACpBody;

class KOVACpConstraint : public KOVACpPrim {
public:
	/// Which of the library's solver terms the kind uses: linear kinds need one body with a
	/// finite mass, rotary kinds one with a finite moment, or the library aborts.
	enum Solve : uint32_t { SOLVE_LINEAR, SOLVE_ROTARY };

private:
	cpConstraint* mConstraint = nullptr;  ///< user data points back here; null after plain "new"
	KOVACpBody* mBodyA = nullptr;         ///< held
	KOVACpBody* mBodyB = nullptr;         ///< held
	Solve mSolve = SOLVE_LINEAR;
	float mBiasCoef;                      ///< the fraction corrected per step

	/// Holds both bodies, adopts the library constraint, returns the binding to Lua.
	static int Finish(KOVALuaState& state, KOVACpBody* a, KOVACpBody* b, cpConstraint* constraint, Solve solve);
	/// Reads bodies A and B at positions 1 and 2; false (nothing pushed) when either is
	/// not a body with a library body, or both are the same body.
	static bool ReadBodies(KOVALuaState& state, const char* who, KOVACpBody*& a, KOVACpBody*& b);

	//----------------------------------------------------------------//
	static int _newDampedRotarySpring(lua_State* L);
	static int _newDampedSpring(lua_State* L);
	static int _newGearJoint(lua_State* L);
	static int _newGrooveJoint(lua_State* L);
	static int _newPinJoint(lua_State* L);
	static int _newPivotJoint(lua_State* L);
	static int _newRatchetJoint(lua_State* L);
	static int _newRotaryLimitJoint(lua_State* L);
	static int _newSimpleMotor(lua_State* L);
	static int _newSlideJoint(lua_State* L);
	static int _getBiasCoef(lua_State* L);
	static int _getMaxBias(lua_State* L);
	static int _getMaxForce(lua_State* L);
	static int _setBiasCoef(lua_State* L);
	static int _setMaxBias(lua_State* L);
	static int _setMaxForce(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVACpConstraint)

	KOVACpConstraint();
	/// Frees the library constraint, then releases both bodies.
	~KOVACpConstraint() override;

	/// Takes the library constraint (user data set to this) between the two held bodies.
	void Adopt(KOVACpBody* a, KOVACpBody* b, cpConstraint* constraint, Solve solve);
	cpConstraint* GetConstraint() const { return mConstraint; }
	KOVACpBody* GetBodyA() const { return mBodyA; }
	KOVACpBody* GetBodyB() const { return mBodyB; }

	float GetBiasCoef() const { return mBiasCoef; }
	/// Refuses (logs, false) values outside [0, 1].
	bool SetBiasCoef(float coef);
	/// Refuses (logs, false) negative values and NaN; infinity means no limit.
	bool SetMaxBias(float maxBias);
	bool SetMaxForce(float maxForce);
	/// Gives the library the bias for steps of this length (> 0).
	void ApplyBias(double step);
	/// Whether the library can solve it with the bodies' current masses and moments.
	bool IsSolvable() const;

	//----------------------------------------------------------------//
	// KOVACpPrim
	void AddToSpace(cpSpace* space) override;
	void RemoveFromSpace(cpSpace* space) override;
	const char* CheckAddTo(KOVACpSpace& space) override;
	bool IsAttachedTo(const cpBody* body) const override;
	bool IsEmpty() const override { return mConstraint == nullptr; }

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
