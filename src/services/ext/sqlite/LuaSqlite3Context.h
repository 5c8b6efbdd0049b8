// LuaSqlite3Context.h: the context handed to SQL functions written in Lua (metatable
// "sqlite3.context"): it sets the function's result and keeps an aggregate's data between
// rows. A context is valid only during the call it was made for.
#pragma once
#include <sqlite3.h>

struct lua_State;
struct LuaSqlite3Function;

class LuaSqlite3Context {
public:
	sqlite3_context* mContext = nullptr;  ///< null once the call has returned
	LuaSqlite3Function* mFunction = nullptr;

	/// Registers the metatable "sqlite3.context".
	static void Register(lua_State* L);
	/// Pushes a context for one call of the function.
	static LuaSqlite3Context* Push(lua_State* L, sqlite3_context* context, LuaSqlite3Function* function);
	/// Drops the aggregate data kept for an aggregate's context (after its final call).
	static void ReleaseAggregateData(lua_State* L, sqlite3_context* context);

	/// Ends the context's validity.
	void Expire() { mContext = nullptr; }
};
