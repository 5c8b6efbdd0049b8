// KOVAProfiler.cpp: the profiler's enable count and its context slots.
#include <sim/profiler/KOVAProfiler.h>

// Keeps up to eight per-thread contexts in slots and lends out their reports while the enable
// count is positive. Slots fill from the front and are emptied only by the destructor, so a number
// passed to LockReport still means the same context in UnlockReport. The slot lock is dropped
// before a context's own report lock is taken.
KOVAProfiler::KOVAProfiler() {
	RTTI_BEGIN(KOVAProfiler)
		RTTI_EXTEND(RTTIBase)
	RTTI_END
	mContexts[0] = new KOVAProfilerContext(KOVAProfilerContext::MAIN_NAME);
}

KOVAProfiler::~KOVAProfiler() {
	USLockGuard guard(mLock);
	for (KOVAProfilerContext*& context : mContexts) {
		delete context;
		context = nullptr;
	}
}

void KOVAProfiler::Enable(bool on) {
	if (on) {
		if (mEnableCount < INT16_MAX) ++mEnableCount;
	} else if (mEnableCount > 0) {
		--mEnableCount;
	}
}

KOVAProfilerContext* KOVAProfiler::AddContext(const char* name) {
	USLockGuard guard(mLock);
	for (KOVAProfilerContext*& context : mContexts) {
		if (context) continue;
		context = new KOVAProfilerContext(name);
		return context;
	}
	return nullptr;
}

// With slots 0 and 1 filled, n = 1 passes slot 0, drops to 0 and returns 1; n = 2 finds no match
// and returns 8.
uint32_t KOVAProfiler::FilledSlot(uint32_t n) const {
	for (uint32_t i = 0; i < MAX_CONTEXTS; ++i) {
		if (!mContexts[i]) continue;
		if (n == 0) return i;
		--n;
	}
	return MAX_CONTEXTS;
}

uint32_t KOVAProfiler::ContextCount() {
	if (!IsEnabled()) return 0;
	USLockGuard guard(mLock);
	uint32_t count = 0;
	for (KOVAProfilerContext* context : mContexts) count += context ? 1 : 0;
	return count;
}

KOVAScopeTree* KOVAProfiler::LockReport(uint32_t n) {
	if (!IsEnabled()) return nullptr;
	KOVAProfilerContext* context = nullptr;
	{
		USLockGuard guard(mLock);
		uint32_t slot = FilledSlot(n);
		if (slot < MAX_CONTEXTS) context = mContexts[slot];
	}
	return context ? context->LockReport() : nullptr;
}

// Does not ask IsEnabled, so a report locked before profiling was turned off can still be
// released.
void KOVAProfiler::UnlockReport(uint32_t n) {
	KOVAProfilerContext* context = nullptr;
	{
		USLockGuard guard(mLock);
		uint32_t slot = FilledSlot(n);
		if (slot < MAX_CONTEXTS) context = mContexts[slot];
	}
	if (context) context->UnlockReport();
}
