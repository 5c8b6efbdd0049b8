// KOVAProfiler.h: the engine global that collects per-thread trees of timing scopes for
// display. Slot 0 holds the main thread's context from construction on; up to seven more
// threads may add theirs. Profiling is on while the enable count is above 0.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/tasks/USLock.h>
#include <sim/profiler/KOVAProfilerContext.h>
#include <cstdint>

class KOVAProfiler : public KOVAGlobalClass<KOVAProfiler, KOVAObjectBase> {
public:
	static constexpr uint32_t MAX_CONTEXTS = 8;

private:
	int16_t mEnableCount = 0;
	KOVAProfilerContext* mContexts[MAX_CONTEXTS] = {};
	USLock mLock;  ///< guards the slots

	/// The n-th filled slot's index, or MAX_CONTEXTS. Called under the lock.
	uint32_t FilledSlot(uint32_t n) const;

public:
	KOVAProfiler();
	~KOVAProfiler() override;
	const char* GetClassName() const override { return "KOVAProfiler"; }

	/// On raises the enable count by 1; off lowers it by 1, never below 0.
	void Enable(bool on);
	bool IsEnabled() const { return mEnableCount > 0; }
	int16_t GetEnableCount() const { return mEnableCount; }

	/// A context for another thread in the first empty slot; null when all are taken.
	KOVAProfilerContext* AddContext(const char* name);
	/// The filled slots while profiling is on, else 0.
	uint32_t ContextCount();
	/// The report of the n-th filled slot (none while profiling is off, or when that context
	/// has nothing recorded); pair each non-null result with UnlockReport(n).
	KOVAScopeTree* LockReport(uint32_t n);
	void UnlockReport(uint32_t n);
};
