// KOVAUrlMgrCurl.h: the per-context manager of asynchronous HTTP transfers (no Lua class).
// Owns one libcurl multi handle and is pumped once per frame by the simulation's frame
// update; every transfer step and callback runs on the thread that runs the frame.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class KOVAHttpTaskCurl;
// libcurl's handle types, as its own headers declare them: this header stays free of curl.h.
typedef void CURL;
typedef void CURLM;

class KOVAUrlMgrCurl : public KOVAGlobalClass<KOVAUrlMgrCurl, KOVAObjectBase> {
	std::map<CURL*, KOVAHttpTaskCurl*> mTasks;  ///< in flight; each holds one reference
	CURLM* mMultiHandle = nullptr;              ///< owned
	bool mPending = false;                      ///< the next pump has work
	uint32_t mPumpCount = 0;
	std::vector<CURL*> mAddedSincePump;         ///< what a lockstep pump waits for
	static bool sLockstep;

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

	/// Deterministic runs (the host's headless frame clock) turn this on, before any context:
	/// each pump first waits, in real time, until every transfer added since the pump before
	/// has finished, each for at most its own time-out (DEFAULT_TIMEOUT when it has none) and
	/// a second more, so an answer comes in the first frame after its perform, every run. A
	/// transfer still running then is answered in the frame in which it finishes. A transfer
	/// to a server of the game's own (LuaSocketListensOn: a script's LuaSocket server socket
	/// listens on the address) is waited for only
	/// until its request is sent, at most a quarter of a second: the game answers it in a
	/// later frame, so waiting would stall the game for the whole time-out. Off (the
	/// default, windows and real-time runs): a pump takes only what has finished by then.
	static void SetLockstep(bool on) { sLockstep = on; }
	static bool IsLockstep() { return sLockstep; }

	size_t GetTaskCount() const { return mTasks.size(); }
	/// Calls of Process so far.
	uint32_t GetPumpCount() const { return mPumpCount; }
};
