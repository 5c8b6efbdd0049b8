// KOVAHostCallbacks.cpp: per-context host callbacks and the default error traceback.
#include <core/registry/KOVAHostCallbacks.h>
#include <core/registry/KOVAGlobals.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/lua/KOVALuaState.h>
#include <cstdio>

// Looks up the current context's callbacks afresh for each report and hands the error to the
// host's function or the printer here, so an error raised with no context current still reaches
// standard output.
KOVAHostCallbacks* KOVAHostCallbacks::Current() {
	KOVAGlobals* globals = KOVAContextTable::Current();
	return globals ? &globals->GetHostCallbacks() : nullptr;
}

void KOVAHostCallbacks::ReportError(const char* message, lua_State* L, int level) {
	KOVAHostCallbacks* callbacks = Current();
	auto report = (callbacks && callbacks->mErrorTraceback) ? callbacks->mErrorTraceback : PrintErrorTraceback;
	report(message, L, level);
}

void KOVAHostCallbacks::PrintErrorTraceback(const char* message, lua_State* L, int level) {
	printf("%s\n", message ? message : "");
	if (L) KOVALuaState(L).WriteStackTrace(stdout, level);
	fflush(stdout);
	// Counted here and not in ReportError, so a host callback that replaces this printer skips the
	// count unless it calls it.
	if (KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>()) runtime->CountError();
}
