// KOVABinding.h: what every Lua binding needs and nothing more: the method prologues, the
// log entry points, a Lua stack-balance guard and a table-driven enum reader.
#pragma once
#include <core/lua/KOVALuaObject.h>
#include <core/lua/KOVALuaState.h>
#include <core/registry/KOVAShortCuts.h>
#include <cstddef>
#include <cstdint>

/// Reports a registered message (L: the current Lua call's state, or null).
void LogByMessageID(lua_State* L, uint32_t messageID, ...);
/// printf to the log file; nothing when the context has no log manager.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace KOVABinding {

/// The prologue's type check from position 1 (skipped while scripts have turned checks off);
/// a mismatch logs message 8.
bool CheckParams(KOVALuaState& state, const char* types);

/// The method prologue's first half: CheckParams, then the live engine object at position 1
/// (null, with nothing more logged, when the check failed or position 1 holds none).
RTTIBase* CheckSelf(KOVALuaState& state, const char* types);

/// The prologue's type check of the arguments after self: types from position start
/// (skipped while scripts have turned checks off); a mismatch logs message 8.
bool CheckParamsFrom(KOVALuaState& state, int start, const char* types);

/// The TYPE part of the object whose type part is self, or null when it has none. The last
/// class a cast to TYPE was made for and where TYPE sits in it are kept: one class's objects
/// all keep their TYPE part at the same distance (its cast table says so), and class records
/// live as long as the program. Per thread: every thread with a Lua state of its own has its
/// own pair. Unlike a cast through a virtual base, it reads no more of the object than self's
/// own fields.
template <typename TYPE>
TYPE* KeptCast(RTTIBase* self) {
	struct Kept {
		RTTIRecord* mRecord;
		ptrdiff_t mOffset;
	};
	static thread_local Kept kept = {nullptr, 0};
	if (KOVAShortCuts::On() && kept.mRecord == self->mRecord) {
		return reinterpret_cast<TYPE*>(static_cast<char*>(self->mSelf) + kept.mOffset);
	}
	TYPE* result = self->AsType<TYPE>();
	if (result) {
		kept.mRecord = self->mRecord;
		kept.mOffset = reinterpret_cast<char*>(result) - static_cast<char*>(self->mSelf);
	}
	return result;
}

/// The method prologue: checks the types and fetches self as TYPE. Null means "return 0";
/// self of another class logs message 0. With also, self's ALSO part too (a base of TYPE):
/// a setter that schedules a node update finds the node part this way without reading the
/// object's first line, which a cast through the virtual base would.
template <typename TYPE, typename ALSO = TYPE>
TYPE* Setup(KOVALuaState& state, const char* types, ALSO** also = nullptr) {
	// Every method call of every script starts here. When self is a live engine object of
	// the right class, the check of position 1 is already made by reading its block, so
	// the rest of types is checked from position 2 (nothing more for "U", which the
	// compiler sees in the literal). Any other case takes the full path below, which
	// repeats every check in order and reports the first that fails.
	if (types && types[0] == 'U') {
		if (RTTIBase* self = KOVALuaObject::GetEngineTypeOfAny(state, 1)) {
			if (types[1] != '\0' && !CheckParamsFrom(state, 2, types + 1)) return nullptr;
			if (TYPE* result = KeptCast<TYPE>(self)) {
				if (also) *also = KeptCast<ALSO>(self);
				return result;
			}
		}
	}
	RTTIBase* object = CheckSelf(state, types);
	if (!object) return nullptr;
	TYPE* result = object->AsType<TYPE>();
	if (!result) state.LogBadCast(1, object->GetClassName());
	if (also) *also = result;
	return result;
}

/// The prologue of a method that checks no argument but self ("U") and reads the others
/// from the stack's row: also gives top (lua_gettop) and the row (KOVALuaArgs::Row; null
/// while the short cuts are off or where the layout is unknown). Self is read from the row
/// where there is one; anything else takes Setup's paths, which check and report as before.
/// With also, self's ALSO part too, as Setup gives it.
template <typename TYPE, typename ALSO = TYPE>
TYPE* SetupWithRow(KOVALuaState& state, int& top, const uint64_t*& row, ALSO** also = nullptr) {
	top = state.Top();
	row = KOVAShortCuts::On() ? KOVALuaArgs::Row(state, top) : nullptr;
	if (row && top >= 1) {
		if (RTTIBase* self = KOVALuaObject::GetEngineTypeOfRow(row[0])) {
			if (TYPE* result = KeptCast<TYPE>(self)) {
				if (also) *also = KeptCast<ALSO>(self);
				return result;
			}
		}
	}
	// Setup's general path may grow the stack, which moves the row: it is found again.
	TYPE* result = Setup<TYPE, ALSO>(state, "U", also);
	top = state.Top();
	row = result && KOVAShortCuts::On() ? KOVALuaArgs::Row(state, top) : nullptr;
	return result;
}

} // namespace KOVABinding

/// Prologue of a Lua method of TYPE: declares `state` and `self`, returns 0 on failure.
#define KOVA_LUA_SETUP(TYPE, TYPES)                                   \
	KOVALuaState state(L);                                              \
	TYPE* self = KOVABinding::Setup<TYPE>(state, TYPES);               \
	if (!self) return 0;

/// KOVA_LUA_SETUP(TYPE, "U") that also declares `top` and `row` (SetupWithRow).
#define KOVA_LUA_SETUP_ROW(TYPE)                                      \
	KOVALuaState state(L);                                              \
	int top = 0;                                                        \
	const uint64_t* row = nullptr;                                      \
	TYPE* self = KOVABinding::SetupWithRow<TYPE>(state, top, row);     \
	if (!self) return 0;

/// Prologue of a class (dot-called) function: declares `state`, returns 0 on a mismatch.
#define KOVA_LUA_SETUP_CLASS(TYPES)                                   \
	KOVALuaState state(L);                                              \
	if (!KOVABinding::CheckParams(state, TYPES)) return 0;

/// Checks, when the scope ends normally, that the Lua stack grew by exactly `delta` slots
/// (a binding's result count). Checked in debug and sanitizer builds (KOVA_STACK_CHECKS),
/// where an imbalance prints both heights and aborts; free elsewhere. A Lua error raised
/// inside the scope unwinds past it unchecked.
class KOVALuaStackGuard {
public:
	KOVALuaStackGuard(lua_State* L, int delta);
	~KOVALuaStackGuard() noexcept(false);
	KOVALuaStackGuard(const KOVALuaStackGuard&) = delete;
	KOVALuaStackGuard& operator=(const KOVALuaStackGuard&) = delete;
	/// Changes the expected growth (a binding that decides its result count late).
	void Expect(int delta) { mDelta = delta; }
	/// Whether the stack is where it should be now.
	bool IsBalanced() const;

private:
	lua_State* mL;
	int mTop;
	int mDelta;
	[[maybe_unused]] int mExceptions;  ///< read only when stack checks are built in
};

/// One name of a Lua-visible enumeration.
struct KOVAEnumName {
	const char* mName;
	int mValue;
};

namespace KOVABinding {

/// Reads the string at idx as one of `count` names. An absent argument (none or nil) gives
/// `fallback` and true; anything else that is not one of the names logs message 8 (expected
/// "one of 'a', 'b', ..." but got the value) and returns false with `out` untouched.
bool GetEnum(KOVALuaState& state, int idx, const KOVAEnumName* names, size_t count, int fallback, int& out);

template <size_t N, typename ENUM>
bool GetEnum(KOVALuaState& state, int idx, const KOVAEnumName (&names)[N], ENUM fallback, ENUM& out) {
	int value = 0;
	if (!GetEnum(state, idx, names, N, (int)fallback, value)) return false;
	out = (ENUM)value;
	return true;
}

} // namespace KOVABinding
