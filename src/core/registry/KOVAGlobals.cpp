// KOVAGlobals.cpp: registry growth, ordered release and the context table.
#include <core/registry/KOVAGlobals.h>
#include <atomic>

KOVAGlobals* KOVAGlobals::sCurrent = nullptr;
std::set<KOVAGlobals*>* KOVAContextTable::sContexts = nullptr;
int KOVAContextTable::sDestroying = 0;
bool KOVAContextTable::sExitRequested = false;
int KOVAContextTable::sExitStatus = 0;

uint32_t KOVAGlobalIDBase::GetUniqueID() {
	static std::atomic<uint32_t> counter{0};
	return counter.fetch_add(1);
}

void KOVAGlobals::Store(uint32_t id, KOVAObjectBase* object, void* ptr) {
	// Grow in steps of 32: ids 0-30 need 32 slots, id 31 needs 64.
	uint32_t needed = ((id + 33) / 32) * 32;
	uint32_t oldSize = mGlobals.Size();
	if (oldSize < needed) {
		mGlobals.Resize(needed);
		for (uint32_t i = oldSize; i < needed; ++i) mGlobals[i] = KOVAGlobalPair();
	}
	mGlobals[id].mObject = object;
	mGlobals[id].mPtr = ptr;
}

KOVAGlobals::~KOVAGlobals() {
	for (KOVAContextWatcher* w = mWatchers; w; w = w->mNext) w->OnContextDestroyed();
	for (KOVAContextWatcher* w = mWatchers; w; ) {
		KOVAContextWatcher* next = w->mNext;
		w->mGlobals = nullptr;
		w->mNext = nullptr;
		w = next;
	}
	mWatchers = nullptr;

	// Highest id first: the reverse of first use, so the Lua runtime (id 0) goes last.
	// Each slot is cleared before its reference is dropped.
	for (uint32_t i = mGlobals.Size(); i-- > 0;) {
		KOVAObjectBase* object = mGlobals[i].mObject;
		mGlobals[i] = KOVAGlobalPair();
		if (object) object->DropRef();
	}
	mGlobals.Clear();
}

KOVAContextWatcher::KOVAContextWatcher() {
	KOVAGlobals* g = KOVAContextTable::Current();
	if (!g) return;
	mGlobals = g;
	mNext = g->mWatchers;
	g->mWatchers = this;
}

KOVAContextWatcher::~KOVAContextWatcher() {
	// Unlink from the registry we joined (cleared if it is already being destroyed).
	KOVAGlobals* g = mGlobals;
	if (!g) return;
	KOVAContextWatcher** cursor = &g->mWatchers;
	while (*cursor) {
		if (*cursor == this) {
			*cursor = mNext;
			break;
		}
		cursor = &(*cursor)->mNext;
	}
	mGlobals = nullptr;
}

KOVAGlobals* KOVAContextTable::CreateContext() {
	if (!sContexts) sContexts = new std::set<KOVAGlobals*>();
	KOVAGlobals* g = new KOVAGlobals();
	sContexts->insert(g);
	KOVAGlobals::sCurrent = g;
	return g;
}

void KOVAContextTable::Destroy(KOVAGlobals* g) {
	// Destructors look up singletons: the dying registry is current while it dies.
	KOVAGlobals* previous = KOVAGlobals::sCurrent;
	KOVAGlobals::sCurrent = g;
	++sDestroying;
	delete g;
	--sDestroying;
	KOVAGlobals::sCurrent = (previous == g) ? nullptr : previous;
}

void KOVAContextTable::RequestExit(int status) {
	if (sExitRequested) return;
	sExitRequested = true;
	sExitStatus = status;
}

bool KOVAContextTable::TakeExitRequest(int& status) {
	if (!sExitRequested) return false;
	sExitRequested = false;
	status = sExitStatus;
	return true;
}

void KOVAContextTable::DeleteContext(KOVAGlobals* g) {
	if (sContexts && sContexts->count(g)) {
		sContexts->erase(g);
		Destroy(g);
	}
	if (KOVAGlobals::sCurrent == g) KOVAGlobals::sCurrent = nullptr;
}

void KOVAContextTable::FinalizeAll() {
	if (!sContexts) return;
	std::set<KOVAGlobals*> contexts;
	contexts.swap(*sContexts);
	for (KOVAGlobals* g : contexts) Destroy(g);
	delete sContexts;
	sContexts = nullptr;
	KOVAGlobals::sCurrent = nullptr;
}
