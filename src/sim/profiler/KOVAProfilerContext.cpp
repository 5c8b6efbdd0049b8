// KOVAProfilerContext.cpp: a profiling thread's frames and the locking of its report.
#include <sim/profiler/KOVAProfilerContext.h>

// Lends out one thread's report, holding its lock from LockReport to UnlockReport unless the
// context is the main one.
KOVAProfilerContext::KOVAProfilerContext(const char* name) : mName(name), mReport(name) {
	for (Frame& frame : mFrames) frame.mRoot.mName = USHashedString("_root");
}

KOVAProfilerContext::~KOVAProfilerContext() {}

KOVAScopeTree* KOVAProfilerContext::LockReport() {
	if (!mRecording || GetCurrentFrame().mEntryCount == 0) return nullptr;
	if (!IsMain()) mReportLock.Lock();
	mReportInUse = true;
	return &mReport;
}

void KOVAProfilerContext::UnlockReport() {
	// Without a lent report there is no lock to give back, so an unmatched call ends here.
	if (!mReportInUse) return;
	mReportInUse = false;
	if (!IsMain()) mReportLock.Unlock();
}
