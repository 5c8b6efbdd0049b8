// LuaCharset.h: the global table `lc`, which converts strings between UTF-8, GBK and wide
// strings (UCS-2 code units, low byte first) and dumps bytes as hex for debugging.
#pragma once

struct lua_State;

/// Registers the global table `lc`; leaves it on the stack.
int luaopen_lc(lua_State* L);
