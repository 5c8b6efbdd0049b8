// KOVAUrlMgrCurl.cpp: the multi handle, the tasks in flight and the per-frame pump.
#include <services/http/KOVAUrlMgrCurl.h>
#include <services/http/KOVAHttpTaskCurl.h>
#include <core/tasks/USClock.h>
#include <algorithm>
#include <utility>
#include <vector>

bool KOVAUrlMgrCurl::sLockstep = false;

KOVAUrlMgrCurl::KOVAUrlMgrCurl() {
	RTTI_BEGIN(KOVAUrlMgrCurl)
		RTTI_EXTEND(KOVAObjectBase)
	RTTI_END
	mMultiHandle = curl_multi_init();
}

KOVAUrlMgrCurl::~KOVAUrlMgrCurl() {
	std::map<CURL*, KOVAHttpTaskCurl*> tasks;
	tasks.swap(mTasks);
	for (auto& entry : tasks) {
		if (mMultiHandle) curl_multi_remove_handle(mMultiHandle, entry.first);
		entry.second->mInFlight = false;
	}
	if (mMultiHandle) curl_multi_cleanup(mMultiHandle);
	mMultiHandle = nullptr;
	for (auto& entry : tasks) entry.second->DropRef();
}

void KOVAUrlMgrCurl::AddTask(KOVAHttpTaskCurl& task) {
	CURL* easy = task.GetEasyHandle();
	if (!easy || !mMultiHandle || task.mInFlight || mTasks.count(easy)) return;
	if (curl_multi_add_handle(mMultiHandle, easy) != CURLM_OK) return;
	task.AddRef();
	task.MakeUserdataRefStrong();
	task.mInFlight = true;
	mTasks[easy] = &task;
	if (sLockstep) mAddedSincePump.push_back(easy);
	mPending = true;
}

void KOVAUrlMgrCurl::Process() {
	++mPumpCount;
	if (!mPending) return;
	mPending = false;
	if (!mMultiHandle) return;

	// Lockstep: wait for the transfers added since the last pump, each within its own limit.
	std::vector<CURL*> waiting;
	waiting.swap(mAddedSincePump);
	double limit = 0.0;
	for (CURL* easy : waiting) {
		auto found = mTasks.find(easy);
		uint32_t timeout = found != mTasks.end() ? found->second->GetTimeout() : 0;
		limit = std::max(limit, (double)(timeout ? timeout : KOVAHttpTaskBase::DEFAULT_TIMEOUT) + 1.0);
	}
	double deadline = USClock::GetSeconds() + limit;

	// Collect first: the callbacks below may start new transfers on this multi handle.
	std::vector<std::pair<CURL*, CURLcode>> done;
	int running = 0;
	for (;;) {
		while (curl_multi_perform(mMultiHandle, &running) == CURLM_CALL_MULTI_PERFORM) {}
		int queued = 0;
		while (CURLMsg* message = curl_multi_info_read(mMultiHandle, &queued)) {
			if (message->msg != CURLMSG_DONE) continue;
			done.emplace_back(message->easy_handle, message->data.result);
			waiting.erase(std::remove(waiting.begin(), waiting.end(), message->easy_handle), waiting.end());
		}
		double left = deadline - USClock::GetSeconds();
		if (waiting.empty() || running == 0 || left <= 0.0) break;
		curl_multi_poll(mMultiHandle, nullptr, 0, (int)std::min(left * 1000.0 + 1.0, 100.0), nullptr);
	}

	for (const auto& [easy, result] : done) {
		auto found = mTasks.find(easy);
		if (found == mTasks.end()) continue;
		KOVAHttpTaskCurl* task = found->second;
		mTasks.erase(found);
		curl_multi_remove_handle(mMultiHandle, easy);
		task->mInFlight = false;
		task->FinishTransfer(result);
		task->DropRef();
	}

	if (running != 0) mPending = true;
}
