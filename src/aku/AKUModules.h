// AKUModules.h: host entry points that open the Lua extension modules in the current
// context's main Lua state. A host calls them once, right after creating the context and
// before anything runs a script, in this order.
#pragma once

/// LuaSQL's SQLite 3 driver: the global `luasql` (luasql.sqlite3()).
void AKUOpenLuaSql();
/// The curl binding: the global `curl` and the metatable "curlT".
void AKUOpenLuaCurl();
/// The crypto module: `crypto`, `crypto.evp`, `crypto.hmac`, `crypto.rand`.
void AKUOpenLuaCrypto();
/// LuaSocket: loaders in package.preload for its C cores and its Lua modules; nothing loads
/// until a script requires it.
void AKUOpenLuaSocket();
/// string.pack and string.unpack first, then the character-set table `lc`.
void AKUOpenCharsetAndPack();
/// The sqlite3 module: the global `sqlite3` (also require "lsqlite3").
void AKUOpenSqlite();
