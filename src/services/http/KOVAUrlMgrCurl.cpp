// KOVAUrlMgrCurl.cpp: the multi handle, the tasks in flight and the per-frame pump.
#include <services/http/KOVAUrlMgrCurl.h>
#include <services/http/KOVAHttpTaskCurl.h>
#include <services/ext/socket/LuaSocketPreload.h>
#include <core/tasks/USClock.h>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

/// Where the transfer is going, once it knows: 1 a server the game's script listens on, 0
/// another one, -1 not known yet (no address yet).
int ServedHere(CURL* easy) {
	char* ip = nullptr;
	long port = 0;
	if (curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &ip) != CURLE_OK || !ip || !*ip ||
	    curl_easy_getinfo(easy, CURLINFO_PRIMARY_PORT, &port) != CURLE_OK || port <= 0) {
		return -1;
	}
	return LuaSocketListensOn(ip, port) ? 1 : 0;
}

} // namespace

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
	const double ownDeadline = USClock::GetSeconds() + 0.25;  // a request to the game's own server is sent by then

	// Collect first: the callbacks below may start new transfers on this multi handle.
	std::vector<std::pair<CURL*, CURLcode>> done;
	std::vector<CURL*> elsewhere;  // waited for: their servers are not this process's
	int running = 0;
	for (;;) {
		while (curl_multi_perform(mMultiHandle, &running) == CURLM_CALL_MULTI_PERFORM) {}
		int queued = 0;
		while (CURLMsg* message = curl_multi_info_read(mMultiHandle, &queued)) {
			if (message->msg != CURLMSG_DONE) continue;
			done.emplace_back(message->easy_handle, message->data.result);
			waiting.erase(std::remove(waiting.begin(), waiting.end(), message->easy_handle), waiting.end());
		}
		// A transfer to the game's own server can only be answered once this frame has run:
		// waiting for it would stall the game for the whole time-out. It is waited for only
		// until its request is sent (at most a moment), so the game's server finds it there
		// in its next frame, every run.
		double now = USClock::GetSeconds();
		for (auto it = waiting.begin(); it != waiting.end();) {
			bool known = std::find(elsewhere.begin(), elsewhere.end(), *it) != elsewhere.end();
			int here = known ? 0 : ServedHere(*it);
			if (here == 0 && !known) elsewhere.push_back(*it);
			long sent = 0;
			if (here == 1 && now < ownDeadline && curl_easy_getinfo(*it, CURLINFO_REQUEST_SIZE, &sent) == CURLE_OK &&
			    sent == 0) {
				here = -1;
			}
			if (here == 1) {
				it = waiting.erase(it);
			} else {
				++it;
			}
		}
		double left = deadline - now;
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
