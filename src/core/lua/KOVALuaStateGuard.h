// KOVALuaStateGuard.h: a KOVALuaState that puts the stack top back when it goes out of
// scope. Native code calling into Lua from outside a Lua call (listeners, callbacks, the
// host API) always works through one, usually from KOVALuaRuntime::AcquireState.
#pragma once
#include <core/lua/KOVALuaState.h>

class KOVALuaStateGuard : public KOVALuaState {
	int mRestoreTop = 0;

public:
	KOVALuaStateGuard() = default;
	explicit KOVALuaStateGuard(lua_State* L);
	explicit KOVALuaStateGuard(const KOVALuaState& state) : KOVALuaStateGuard(state.Get()) {}
	/// Moving hands the restore duty to the new guard; the source restores nothing.
	KOVALuaStateGuard(KOVALuaStateGuard&& other) noexcept;
	KOVALuaStateGuard& operator=(KOVALuaStateGuard&& other) noexcept;
	KOVALuaStateGuard(const KOVALuaStateGuard&) = delete;
	KOVALuaStateGuard& operator=(const KOVALuaStateGuard&) = delete;
	/// Sets the top back to the remembered value when it differs.
	~KOVALuaStateGuard() override;

	int GetRestoreTop() const { return mRestoreTop; }
};
