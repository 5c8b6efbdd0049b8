// KOVAUrlMgrCurl.h: the per-context manager of asynchronous HTTP transfers (no Lua class).
// Owns one libcurl multi handle and is pumped once per frame by the simulation's frame
// update; every transfer step and callback runs on the thread that runs the frame.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <cstddef>
#include <cstdint>
#include <map>

class KOVAHttpTaskCurl;
// libcurl's handle types, as its own headers declare them: this header stays free of curl.h.
typedef void CURL;
typedef void CURLM;

class KOVAUrlMgrCurl : public KOVAGlobalClass<KOVAUrlMgrCurl, KOVAObjectBase> {
	std::map<CURL*, KOVAHttpTaskCurl*> mTasks;  ///< in flight; each holds one reference
	CURLM* mMultiHandle = nullptr;              ///< owned
	bool mPending = false;                      ///< the next pump has work
	uint32_t mPumpCount = 0;

public:
	KOVAUrlMgrCurl();
	/// Takes the transfers still running out of the multi handle and lets the tasks go
	/// without finishing them (no callback runs).
	~KOVAUrlMgrCurl() override;
	const char* GetClassName() const override { return "KOVAUrlMgrCurl"; }

	/// Starts a prepared task's transfer: holds the task (and its userdata, so Lua cannot
	/// collect it) until it finishes. A task without an easy handle, or already in flight, is
	/// ignored.
	void AddTask(KOVAHttpTaskCurl& task);
	/// The per-frame pump: runs the transfers and finishes the completed ones (their Lua
	/// callbacks run here). Costs one flag test when nothing is in flight.
	void Process();

	size_t GetTaskCount() const { return mTasks.size(); }
	/// Calls of Process so far.
	uint32_t GetPumpCount() const { return mPumpCount; }
};
