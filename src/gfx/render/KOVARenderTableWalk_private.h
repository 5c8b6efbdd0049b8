// KOVARenderTableWalk_private.h: the walk shared by the render manager's buffer table and a
// frame buffer's render table. Internal to the render folder.
#pragma once
#include <core/lua/KOVALuaState.h>
#include <cstdint>

namespace KOVARenderTableWalk {

/// Tables nest at most this deep; deeper ones are not walked.
constexpr uint32_t MAX_DEPTH = 32;

template <typename TYPE, typename VISIT>
void WalkAt(KOVALuaState& state, int idx, VISIT& visit, const void** path, uint32_t depth) {
	lua_State* L = state;
	idx = state.AbsoluteIndex(idx);
	if (!lua_istable(L, idx) || depth >= MAX_DEPTH || !lua_checkstack(L, 2)) return;
	// A table that holds itself (directly or further down) is walked once, not forever.
	const void* table = lua_topointer(L, idx);
	for (uint32_t d = 0; d < depth; ++d) {
		if (path[d] == table) return;
	}
	path[depth] = table;

	for (int i = 1;; ++i) {
		lua_rawgeti(L, idx, i);
		int type = lua_type(L, -1);
		if (type == LUA_TTABLE) {
			WalkAt<TYPE>(state, -1, visit, path, depth + 1);
		} else if (type == LUA_TUSERDATA) {
			if (TYPE* object = state.GetLuaObject<TYPE>(-1, false)) visit(*object);
		} else {
			lua_pop(L, 1);
			return;
		}
		lua_pop(L, 1);
	}
}

/// Visits, depth first and in order, every TYPE in the list at idx: nested tables are
/// walked in place, userdata of other classes are skipped, and any other value ends the
/// walk of the table it is in. A value at idx that is not a table is not walked at all.
/// Each visited object's userdata stays on the stack while it is visited.
template <typename TYPE, typename VISIT>
void Walk(KOVALuaState& state, int idx, VISIT visit) {
	const void* path[MAX_DEPTH];
	WalkAt<TYPE>(state, idx, visit, path, 0);
}

} // namespace KOVARenderTableWalk
