// KOVALuaRuntime.h: the context's owner of the Lua state: panic and traceback handling,
// the engine module "kova", the two reference stores, the live-object count and the
// diagnostics (forced collection, class histogram, leak report). Native code calls into
// Lua through AcquireState and KOVALuaState::ProtectedCall.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaRef.h>
#include <core/lua/KOVALuaRefStore.h>
#include <core/lua/KOVALuaStateGuard.h>
#include <core/lua/KOVALuaBindingCell.h>
#include <core/lua/KOVALuaBlockSet.h>
#include <core/strings/STLString.h>
#include <core/files/vfs.h>
#include <cstdint>
#include <map>
#include <set>

class KOVALuaObject;

class KOVALuaRuntime : public KOVAGlobalClass<KOVALuaRuntime, KOVAObjectBase> {
	friend class KOVALuaRef;

	bool mObjectTracking = false;
	std::set<KOVALuaObject*> mTrackedObjects;
	bool mTraceTracking = false;
	std::map<KOVALuaObject*, STLString> mCreationTraces;

	KOVALuaRefStore mWeakStore;
	KOVALuaRefStore mStrongStore;
	KOVALuaRef mTracebackRef;
	KOVALuaRef mCustomTracebackRef;
	KOVALuaState mMainState;
	/// The cells of the state's userdata blocks; reclaimed once the state has closed.
	KOVALuaCellPool mCells;
	/// The state's live object blocks: each is added as it is made (KOVALuaObject::
	/// BindToNewUserdata) and removed as Lua frees it (AllocWatchingBlocks sees every free,
	/// with or without the engine's finalizer); emptied as the state closes.
	KOVALuaBlockSet mBlocks;
	/// The allocator the state came with, which AllocWatchingBlocks calls for every request
	/// and which is put back before the state closes (LuaJIT then frees its own arena).
	lua_Alloc mLuaAlloc = nullptr;
	void* mLuaAllocData = nullptr;
	/// The state's allocator while it is open (ud: this runtime).
	static void* AllocWatchingBlocks(void* ud, void* ptr, size_t osize, size_t nsize);
	/// Puts the state's own allocator back and closes it.
	void CloseState(lua_State* L);

	uint32_t mMemoryCounter = 0;
	uint32_t mObjectCount = 0;
	bool mAllocLogEnabled = false;

	uint32_t mErrorCount = 0;
	static inline uint32_t sProcessErrorCount = 0;
	bool mInTraceback = false;

	static int _debugCall(lua_State* L);
	static int _deleteLuaData(lua_State* L);
	static int _dump(lua_State* L);
	static int _dumpStack(lua_State* L);
	static int _traceback(lua_State* L);
	static int _loadEngineModule(lua_State* L);
	/// os.exit in every state the runtime opens (see the .cpp).
	static int _osExit(lua_State* L);
	/// Runs CollectGarbage with the rounds and steps of the record given as light userdata.
	static int _collect(lua_State* L);

	/// What _collect runs. Lifetime: the frame of the caller, for the protected call it makes.
	struct CollectRecord {
		KOVALuaRuntime* mRuntime;
		int mRounds;
		int mSteps;
	};

	// The close (KOVALuaRuntimeClose.cpp). True while the destructor closes the state: the
	// sentinel acts only then.
	bool mClosing = false;
	/// The bytes the state held as the close began.
	size_t mClosingHeap = 0;
	/// Makes the state's first userdata, the close's sentinel: kept by the registry, its
	/// native finalizer is the last of the close's first round.
	void PrepareCloseSentinel(lua_State* L);
	/// Closes L, each pending finalizer run once by the state's close, the Lua ones' errors
	/// reported under the traceback and counted: a full collection, then the finalizers of
	/// what is still reachable wrapped in place, then the close.
	void CloseReporting(lua_State* L);
	/// Full collections under the traceback as message handler, each finalizer error counted,
	/// until one completes (or too many failed).
	void CollectReporting(lua_State* L);
	/// Gives every userdata reachable in L whose metatable's "__gc" is a Lua function the
	/// state's wrapper of finalizers in its place (_reportingFinalizer), keeping the function
	/// in the wrapper's table under the metatable, which stays the same.
	void WrapReachableFinalizers(lua_State* L);
	static int _collectFully(lua_State* L);
	static int _wrapReachableFinalizers(lua_State* L);
	/// The wrapper of finalizers: calls the finalizer its table (upvalue 1) keeps under the
	/// metatable of its argument, under the traceback (upvalue 3), counting its error on the
	/// runtime of upvalue 2 (a light userdata: the wrapper goes with the state, in its close).
	static int _reportingFinalizer(lua_State* L);
	/// The sentinel's finalizer: at the close, collects under the traceback what the close's
	/// first round made and dropped, and wraps the finalizers of what it made and kept.
	static int _closeSentinel(lua_State* L);

	void FindLuaPaths(int visitedIdx, const STLString& path, VfsFile* file,
	                  const std::set<KOVALuaObject*>& objects, int depth);

public:
	static constexpr const char* ENGINE_MODULE_NAME = "kova";

	KOVALuaRuntime();
	~KOVALuaRuntime() override;
	const char* GetClassName() const override { return "KOVALuaRuntime"; }

	/// Destroys an existing state, then opens a new one with the panic handler and both
	/// reference stores. The guard may be dropped at once.
	KOVALuaStateGuard CreateState();
	/// Closes the weak store and the state.
	void DestroyState();
	/// Opens the standard libraries and preloads and autoloads the engine module under
	/// name; keeps its "traceback" as the message handler of every protected call.
	void PublishEngineModule(const char* name);

	/// A guard on the main state: the usual way for native code to call into Lua.
	KOVALuaStateGuard AcquireState() { return KOVALuaStateGuard(mMainState.Get()); }
	KOVALuaState& RootState() { return mMainState; }
	lua_State* GetMainState() const { return mMainState.Get(); }
	bool IsOpen() const { return mMainState.Get() != nullptr; }
	/// The process's runtime (the global) while it is open; nullptr when there is none or it
	/// is closed.
	static KOVALuaRuntime* GetOpen() {
		KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
		return runtime && runtime->IsOpen() ? runtime : nullptr;
	}

	KOVALuaRefStore& GetStore(bool weak) { return weak ? mWeakStore : mStrongStore; }
	KOVALuaCellPool& Cells() { return mCells; }
	KOVALuaBlockSet& Blocks() { return mBlocks; }
	KOVALuaRef& TracebackRef() { return mTracebackRef; }
	/// Installed by the simulation's "setTraceback"; empty by default.
	KOVALuaRef& CustomTracebackRef() { return mCustomTracebackRef; }
	uint32_t MemoryCounter() const { return mMemoryCounter; }
	uint32_t GetObjectCount() const { return mObjectCount; }
	void SetAllocLogEnabled(bool enabled) { mAllocLogEnabled = enabled; }
	bool IsAllocLogEnabled() const { return mAllocLogEnabled; }

	/// Lua errors that reached native code through a protected call (or the host's
	/// error-traceback callback) since the runtime was made.
	void CountError() { ++mErrorCount; ++sProcessErrorCount; }
	uint32_t GetErrorCount() const { return mErrorCount; }
	/// Errors counted by every runtime of the process, including ones already destroyed.
	static uint32_t GetProcessErrorCount() { return sProcessErrorCount; }

	// Live objects (called by KOVALuaObject's constructor and destructor).
	void TrackObject(KOVALuaObject* object) {
		++mObjectCount;
		if (mObjectTracking) mTrackedObjects.insert(object);
	}
	void UntrackObject(KOVALuaObject* object) {
		if (mObjectCount > 0) --mObjectCount;
		if (mObjectTracking) mTrackedObjects.erase(object);
	}
	/// "setHistogramEnabled": off empties the tracking set.
	void SetObjectTracking(bool enabled);
	bool IsObjectTracking() const { return mObjectTracking; }
	/// "setLeakTrackingEnabled".
	void SetTraceTracking(bool enabled) { mTraceTracking = enabled; }
	bool IsTraceTracking() const { return mTraceTracking; }
	void RecordCreationTrace(KOVALuaObject* object);
	void ForgetCreationTrace(KOVALuaObject* object) {
		if (!mCreationTraces.empty()) mCreationTraces.erase(object);
	}
	void ClearCreationTraces() { mCreationTraces.clear(); }
	bool HasCreationTrace(KOVALuaObject* object) const { return mCreationTraces.count(object) != 0; }

	/// "forceGarbageCollection": rounds below 1 means until nothing changes; steps below
	/// 1 runs full collections, otherwise that many incremental steps per round (fewer when
	/// a step completes the collection cycle). A finalizer's error is raised to the caller.
	void CollectGarbage(int rounds, int steps);
	/// The same for native code that runs outside any Lua call (the frame's collection): a
	/// finalizer's error there meets no protected call, so it is the panic (OnLuaPanic), told
	/// where it was raised, with the finalizer's stack trace.
	void CollectGarbageOutsideLua(int rounds, int steps);
	void CountObjectsByClass(std::map<STLString, uint32_t>& counts);
	/// "getHistogram": nil when object tracking is off.
	void PushClassHistogram(KOVALuaState& state);
	/// "reportHistogram" (to the log file; null means the file layer's standard output).
	void PrintClassHistogram(VfsFile* file);
	/// "reportLeaks" (same).
	void PrintLeakReport(VfsFile* file);

	/// The panic function (also the message handler of CollectGarbageOutsideLua): stack trace
	/// to standard output, the error to standard error, then the end of the process, status
	/// 1, at once: the exit handlers would run Lua again (finalize listeners, the runtime's
	/// last collection), after an error that nothing was there to catch.
	static int OnLuaPanic(lua_State* L);
};
