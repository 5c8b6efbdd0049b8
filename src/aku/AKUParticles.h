// AKUParticles.h: host entry points for particle presets: a host wraps two plain functions
// into a particle plugin and publishes it to scripts as a field of a global Lua table.
#pragma once
#include <particles-physics/particles/AKUParticleSprite.h>

struct lua_State;

/// Stores a new callback plugin (init may be null) as field key of the global table named
/// table in the current context's main Lua state, creating the table when the global is
/// nil; a plugin already stored under key is replaced. A global of that name that is not a
/// table is left alone and the preset is refused (a log line). The Lua stack is left as it
/// was. Main thread, after the context's Lua state exists; a new context needs its own call.
void AKUSetParticlePreset(const char* table, const char* key, AKUParticleInitFunc init,
                          AKUParticleRenderFunc render, int size);
/// Pushes a new callback plugin with the two functions and size plugin registers.
void PushParticlePresetPlugin(lua_State* L, AKUParticleInitFunc init, AKUParticleRenderFunc render, int size);
