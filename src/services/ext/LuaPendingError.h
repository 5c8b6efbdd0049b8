// LuaPendingError.h: holds an error raised by a Lua callback that ran inside a C library's
// call (libcurl, SQLite), so the binding can raise it once that call has returned: no Lua
// error may unwind through the library's own frames.
#pragma once

struct lua_State;

class LuaPendingError {
	int mRef = -2;  ///< registry reference of the error value; -2 (LUA_NOREF) when none

public:
	bool IsSet() const { return mRef != -2; }
	/// Pops the value at the top of the stack and keeps it, unless an error is kept already
	/// (the first error wins; later ones are dropped).
	void Capture(lua_State* L);
	/// Forgets the kept error.
	void Clear(lua_State* L);
	/// Raises the kept error (and forgets it); returns only when none is kept.
	void RaiseIfSet(lua_State* L);
};
