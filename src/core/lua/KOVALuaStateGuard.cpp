// KOVALuaStateGuard.cpp: stack-top restore on scope exit.
#include <core/lua/KOVALuaStateGuard.h>

KOVALuaStateGuard::KOVALuaStateGuard(lua_State* L) : KOVALuaState(L) {
	// Without a state the top stays 0 and is not used, since the destructor tests mState first.
	if (L) mRestoreTop = lua_gettop(L);
}

KOVALuaStateGuard::KOVALuaStateGuard(KOVALuaStateGuard&& other) noexcept
	: KOVALuaState(other.mState), mRestoreTop(other.mRestoreTop) {
	other.mState = nullptr;
}

KOVALuaStateGuard& KOVALuaStateGuard::operator=(KOVALuaStateGuard&& other) noexcept {
	if (this != &other) {
		// The state held so far is restored first, because its remembered top is overwritten next
		// and the duty would be lost.
		if (mState && lua_gettop(mState) != mRestoreTop) lua_settop(mState, mRestoreTop);
		mState = other.mState;
		mRestoreTop = other.mRestoreTop;
		other.mState = nullptr;
	}
	return *this;
}

KOVALuaStateGuard::~KOVALuaStateGuard() {
	if (mState && lua_gettop(mState) != mRestoreTop) lua_settop(mState, mRestoreTop);
}
