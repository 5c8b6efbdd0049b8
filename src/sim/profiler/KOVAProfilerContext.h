// KOVAProfilerContext.h: the profiling state of one thread: its name, whether it records,
// the two frames the recorder alternates between (one written while the other is read) and
// the report the display reads under the context's report lock.
#pragma once
#include <sim/profiler/KOVAScopeTree.h>
#include <core/strings/USHashedString.h>
#include <core/tasks/USLock.h>
#include <cstdint>

class KOVAProfilerContext {
public:
	static constexpr const char* MAIN_NAME = "main";

	/// One recorded frame: its root scope and how many scopes were entered under it.
	struct Frame {
		KOVAScopeStat mRoot;
		uint32_t mEntryCount = 0;
	};

private:
	USHashedString mName;
	bool mRecording = false;   ///< set by a recorder; nothing in the engine records yet
	Frame mFrames[2];
	uint32_t mCurrentFrame = 0;
	KOVAScopeTree mReport;
	USLock mReportLock;
	bool mReportInUse = false;

	/// The main thread's context is only ever touched by the main thread: no lock.
	bool IsMain() const { return mName == USHashedString(MAIN_NAME); }

public:
	explicit KOVAProfilerContext(const char* name);
	~KOVAProfilerContext();

	const USHashedString& GetName() const { return mName; }
	bool IsRecording() const { return mRecording; }
	void SetRecording(bool recording) { mRecording = recording; }
	Frame& GetCurrentFrame() { return mFrames[mCurrentFrame]; }
	/// Swaps the frame being written with the one being read.
	void SwapFrames() { mCurrentFrame ^= 1; }
	bool IsReportInUse() const { return mReportInUse; }

	/// The report, or null unless the context records and its current frame has entries.
	/// For a context other than "main" the report lock is held until UnlockReport.
	KOVAScopeTree* LockReport();
	void UnlockReport();
};
