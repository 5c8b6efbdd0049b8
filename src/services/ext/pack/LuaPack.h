// LuaPack.h: string.pack and string.unpack, which build and read binary records (network
// messages, file headers) from a format string.
#pragma once

struct lua_State;

/// Adds `pack` and `unpack` to the global `string` table; leaves that table on the stack.
int luaopen_pack(lua_State* L);
