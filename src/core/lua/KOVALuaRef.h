// KOVALuaRef.h: a strong or weak handle from native code to a Lua value (an object's
// userdata, a listener, a callback, a class table). The value lives in one of the
// runtime's two reference stores; the reference is an integer id into it.
#pragma once
#include <cstdint>

class KOVALuaRefStore;
class KOVALuaState;
class KOVALuaStateGuard;

class KOVALuaRef {
public:
	static constexpr int EMPTY = -2;

private:
	int mRef = EMPTY;
	bool mOwns = false;
	bool mWeak = false;

	/// Reset's part for an id this reference owns.
	void Remove();
	/// After a read found the entry nil (a collected weak value): the id goes back to store
	/// when owned, and the reference becomes empty.
	void Lose(KOVALuaRefStore& store);

public:
	KOVALuaRef() = default;
	/// Move-only: no two references ever own one id. A moved-from reference is empty.
	KOVALuaRef(KOVALuaRef&& other) noexcept;
	KOVALuaRef& operator=(KOVALuaRef&& other) noexcept;
	KOVALuaRef(const KOVALuaRef&) = delete;
	KOVALuaRef& operator=(const KOVALuaRef&) = delete;
	~KOVALuaRef() { Reset(); }

	/// Removes the id from its store (when the runtime exists and this reference owns
	/// it); the reference becomes empty. The weak flag stays.
	void Reset();
	/// Resets, then keeps the value at idx in the weak or strong store. Nil stays empty
	/// and returns false (the usual way to clear a listener).
	bool Assign(KOVALuaState& state, int idx, bool weak);
	bool AssignStrong(KOVALuaState& state, int idx) { return Assign(state, idx, false); }
	bool AssignWeak(KOVALuaState& state, int idx) { return Assign(state, idx, true); }
	/// Pushes the value; false (nil pushed) when empty. A weak value that was collected
	/// pushes nil, returns false and leaves the reference empty.
	bool Push(KOVALuaState& state);
	/// True when the value at idx is the referenced value; leaves the stack as it was. A
	/// weak value that was collected answers false and leaves the reference empty, as Push.
	bool Holds(KOVALuaState& state, int idx);
	/// Takes a guard on the runtime's main state and pushes the value into it.
	bool AcquireStateAndPush(KOVALuaStateGuard& state);
	/// Moves the value into the strong store (nothing when strong or empty).
	void Strengthen();
	/// Moves the value into the weak store (nothing when weak or empty).
	void Weaken();

	bool IsEmpty() const { return mRef == EMPTY; }
	bool IsWeak() const { return mWeak; }
	int GetID() const { return mRef; }
	explicit operator bool() const { return mRef != EMPTY; }
};
