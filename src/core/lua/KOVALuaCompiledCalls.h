// KOVALuaCompiledCalls.h: the methods a game calls for every object of every frame, compiled
// into the calling script's own trace: a Lua function over an FFI call of a native entry,
// with the method's C API version behind it for everything the entry leaves to it.
#pragma once
#include <core/lua/KOVABinding.h>
#include <core/lua/KOVALuaRuntime.h>
#include <cstddef>

/// One method's compiled call. The entry is a plain function of the C type signature that
/// takes self's block (a void *: what the FFI makes of a userdata) first and returns 0 when
/// it did the work, anything else when it leaves the call to the C API version (self no live
/// object of its class, the short cuts off, an argument it does not take). It may not call
/// into Lua, raise or yield: it runs inside compiled code. The shape names the wrapper made
/// in compiled_calls.lua, which settles the arguments as the C API version reads them:
/// "set3" (three numbers, each its default), "set3xy" (the same, the second defaulting to
/// the first), "set4" (four numbers), "get3" (three numbers back, written by the entry into a
/// float[3] it is given) and "numbers" (one to four numbers after their count, any other
/// value 0).
struct KOVACompiledMethod {
	const char* mName;
	const char* mShape;
	const char* mSignature;
	void* mEntry;  ///< the entry (a function pointer, as the FFI casts it)
	double mDefaults[4];
};

namespace KOVALuaCompiledCalls {

/// Replaces each method's C API version in the interface table on top (registered under the
/// same name just before) with its compiled call while the state's JIT is on, and keeps the
/// table switched with the JIT from then on. Where the FFI or the JIT is missing, or the
/// userdata layout is not the one KOVALuaArgs knows, the C API versions stay.
void Install(KOVALuaState& state, const KOVACompiledMethod* methods, size_t count);

template <size_t N>
void Install(KOVALuaState& state, const KOVACompiledMethod (&methods)[N]) {
	Install(state, methods, N);
}

/// A copy of an interface table (an extended class's) at idx: switched with the JIT too.
void Track(KOVALuaState& state, int idx);

/// Wraps jit.on and jit.off of a new state so that turning the whole JIT off puts the C API
/// versions back and turning it on the compiled calls (a function's own switch leaves them).
void PrepareState(KOVALuaState& state);

/// True while the state's interface tables hold the compiled calls (tests).
bool AreOn(KOVALuaState& state);

/// The entry's self: the TYPE part of the live engine object whose block the FFI handed over,
/// or null (and the call left to the C API version) for anything else, or while the short cuts
/// are off. The pointer is looked up in the runtime's set of live object blocks before
/// anything is read at it: whatever the script passed (a foreign or forged userdata, dressed
/// in an object's tables through the debug library or not), only a live block is ever read.
/// With also, self's ALSO part too, as KOVABinding::Setup gives it.
template <typename TYPE, typename ALSO = TYPE>
inline TYPE* Self(const void* block, ALSO** also = nullptr) {
	if (!KOVAShortCuts::On()) return nullptr;
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime) return nullptr;
	RTTIBase* self = KOVALuaObject::GetEngineTypeOfBlock(runtime->Blocks(), block);
	if (!self) return nullptr;
	TYPE* result = KOVABinding::KeptCast<TYPE>(self);
	if (result && also) *also = KOVABinding::KeptCast<ALSO>(self);
	return result;
}

} // namespace KOVALuaCompiledCalls
