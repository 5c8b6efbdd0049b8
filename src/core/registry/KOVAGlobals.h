// KOVAGlobals.h: the per-context registry of engine singletons and the process-wide
// context table. Lookups are one array index: there are thousands of call sites.
#pragma once
#include <core/registry/KOVAObjectBase.h>
#include <core/containers/USLeanArray.h>
#include <core/registry/KOVAFrameHooks.h>
#include <core/registry/KOVAHostCallbacks.h>
#include <cstdint>
#include <set>

class KOVAGlobals;

/// Hands out type ids 0, 1, 2, ... in order of first use, across all singleton types.
class KOVAGlobalIDBase {
protected:
	static uint32_t GetUniqueID();
};

template <typename TYPE>
class KOVAGlobalID : public KOVAGlobalIDBase {
public:
	static uint32_t GetID() {
		static const uint32_t id = GetUniqueID();
		return id;
	}
};

/// One registry slot: the object-base part (to release it) and the singleton as TYPE.
struct KOVAGlobalPair {
	KOVAObjectBase* mObject = nullptr;
	void* mPtr = nullptr;
};

/// Told when its registry is being destroyed. Registers with the registry current at construction.
class KOVAContextWatcher {
	friend class KOVAGlobals;
	KOVAContextWatcher* mNext = nullptr;
	KOVAGlobals* mGlobals = nullptr;

public:
	KOVAContextWatcher();
	virtual void OnContextDestroyed() {}
	virtual void OnContextHook1() {}
	virtual void OnContextHook2() {}
	virtual ~KOVAContextWatcher();
	KOVAContextWatcher(const KOVAContextWatcher&) = delete;
	KOVAContextWatcher& operator=(const KOVAContextWatcher&) = delete;
};

class KOVAGlobals {
	friend class KOVAContextTable;
	friend class KOVAContextWatcher;

	USLeanArray<KOVAGlobalPair> mGlobals;
	KOVAContextWatcher* mWatchers = nullptr;
	KOVAFrameHooks mFrameHooks;
	KOVAHostCallbacks mHostCallbacks;

	KOVAGlobals() = default;
	~KOVAGlobals();
	KOVAGlobals(const KOVAGlobals&) = delete;
	KOVAGlobals& operator=(const KOVAGlobals&) = delete;

	void Store(uint32_t id, KOVAObjectBase* object, void* ptr);

	static KOVAGlobals* sCurrent;

public:
	uint32_t SlotCount() const { return mGlobals.Size(); }
	KOVAFrameHooks& GetFrameHooks() { return mFrameHooks; }
	KOVAHostCallbacks& GetHostCallbacks() { return mHostCallbacks; }

	template <typename TYPE>
	static TYPE* GetGlobal() {
		uint32_t id = KOVAGlobalID<TYPE>::GetID();
		KOVAGlobals* g = sCurrent;
		if (!g || id >= g->mGlobals.Size()) return nullptr;
		return static_cast<TYPE*>(g->mGlobals[id].mPtr);
	}

	template <typename TYPE>
	static bool IsValid() {
		return GetGlobal<TYPE>() != nullptr;
	}

	template <typename TYPE>
	static TYPE* AffirmGlobal() {
		if (TYPE* existing = GetGlobal<TYPE>()) return existing;
		uint32_t id = KOVAGlobalID<TYPE>::GetID();
		// The constructor may itself affirm other singletons (and grow the slots).
		TYPE* obj = new TYPE();
		KOVAObjectBase* base = static_cast<KOVAObjectBase*>(obj);
		base->AddRef();
		sCurrent->Store(id, base, static_cast<void*>(obj));
		return obj;
	}
};

/// Every registry of the process and the one that is current.
class KOVAContextTable {
	static std::set<KOVAGlobals*>* sContexts;
	static int sDestroying;
	static bool sExitRequested;
	static int sExitStatus;
	static void Destroy(KOVAGlobals* globals);

public:
	/// A new empty registry, entered in the table and made current.
	static KOVAGlobals* CreateContext();
	/// Destroys the registry (made current while it dies) if it is in the table;
	/// clears the current pointer when it pointed at it.
	static void DeleteContext(KOVAGlobals* globals);
	/// Destroys every registry and the table itself.
	static void FinalizeAll();
	static void SetCurrent(KOVAGlobals* globals) { KOVAGlobals::sCurrent = globals; }
	static KOVAGlobals* Current() { return KOVAGlobals::sCurrent; }

	/// True while a registry is being destroyed (its watchers told, its singletons released:
	/// its Lua state closing among them).
	static bool IsDestroying() { return sDestroying > 0; }
	/// An end of the process asked for while a registry is destroyed (os.exit from its
	/// finalize listener or a finalizer): the process ends with the status once it is gone,
	/// whoever destroys it (the host API) seeing to that. The first status asked wins.
	static void RequestExit(int status);
	/// Whether an end was asked for, and its status; the request is forgotten.
	static bool TakeExitRequest(int& status);
};
