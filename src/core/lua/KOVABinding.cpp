// KOVABinding.cpp: the binding prologue's type check, the stack guard and the enum reader.
#include <core/lua/KOVABinding.h>
#include <core/lua/KOVALuaObject.h>
#include <core/log/KOVALogMgr.h>
#include <core/log/KOVAMessageCatalog.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

// Decides whether a Lua call's arguments can be used, reading the switch from the log manager and
// checking as usual when the context has none. CheckSelf adds fetching the object at position 1 to
// the type check. GetEnum checks its argument whatever the switch says, and the stack guard
// compares heights at the two ends of a scope.
bool KOVABinding::CheckParams(KOVALuaState& state, const char* types) {
	KOVALogMgr* log = KOVAGlobals::GetGlobal<KOVALogMgr>();
	if (log && !log->IsTypeCheckOn()) return true;
	return state.VerifyParams(1, types, true);
}

// The first letter of types describes position start, not position 1.
bool KOVABinding::CheckParamsFrom(KOVALuaState& state, int start, const char* types) {
	KOVALogMgr* log = KOVAGlobals::GetGlobal<KOVALogMgr>();
	if (log && !log->IsTypeCheckOn()) return true;
	return state.VerifyParams(start, types, true);
}

RTTIBase* KOVABinding::CheckSelf(KOVALuaState& state, const char* types) {
	// Every method call of every script comes through here: one look at each argument.
	KOVALogMgr* log = KOVAGlobals::GetGlobal<KOVALogMgr>();
	bool checked = !log || log->IsTypeCheckOn();
	if (checked && !state.VerifyParams(1, types, true)) return nullptr;
	// The quicker fetch relies on the check having run; with checks off, position 1 may hold
	// anything.
	KOVALuaObject* object = checked && types && types[0] == 'U'
		? KOVALuaObject::GetEngineObject(state, 1)  // the check saw a full userdata there
		: state.GetUserdataPointer(1);
	return object ? static_cast<RTTIBase*>(object) : nullptr;
}

// Keeps the exception count at entry, so the destructor can tell a new unwinding from one already
// under way.
KOVALuaStackGuard::KOVALuaStackGuard(lua_State* L, int delta)
	: mL(L), mTop(lua_gettop(L)), mDelta(delta), mExceptions(std::uncaught_exceptions()) {}

bool KOVALuaStackGuard::IsBalanced() const {
	// A guard made at height 3 with delta 1 expects height 4.
	return lua_gettop(mL) == mTop + mDelta;
}

KOVALuaStackGuard::~KOVALuaStackGuard() noexcept(false) {
#ifdef KOVA_STACK_CHECKS
	// A Lua error unwinding through here leaves the stack to Lua: nothing to check.
	if (std::uncaught_exceptions() != mExceptions) return;
	if (!IsBalanced()) {
		fprintf(stderr, "kova: Lua stack imbalance: expected height %d, found %d\n", mTop + mDelta, lua_gettop(mL));
		abort();
	}
#endif
}

bool KOVABinding::GetEnum(KOVALuaState& state, int idx, const KOVAEnumName* names, size_t count, int fallback, int& out) {
	if (lua_isnoneornil(state, idx)) {
		out = fallback;
		return true;
	}
	// Tests the exact type because lua_tostring would accept a number and convert it in place on
	// the stack.
	if (lua_type(state, idx) == LUA_TSTRING) {
		const char* given = lua_tostring(state, idx);
		for (size_t i = 0; i < count; ++i) {
			if (strcmp(given, names[i].mName) == 0) {
				out = names[i].mValue;
				return true;
			}
		}
	}
	// The list is built only on failure; names a and b give "one of 'a', 'b'".
	std::string expected = "one of ";
	for (size_t i = 0; i < count; ++i) {
		if (i) expected += ", ";
		expected += "'";
		expected += names[i].mName;
		expected += "'";
	}
	// A string is quoted as given, so a misspelt name shows in the report; other values show their
	// type.
	std::string actual = lua_type(state, idx) == LUA_TSTRING
		? std::string("'") + lua_tostring(state, idx) + "'"
		: KOVALuaState::GetLuaTypeName(lua_type(state, idx));
	LogByMessageID(state, KOVA_ParamTypeMismatch_DSS, idx, expected.c_str(), actual.c_str());
	return false;
}
