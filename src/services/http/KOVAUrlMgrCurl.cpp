// KOVAUrlMgrCurl.cpp: the multi handle, the tasks in flight and the per-frame pump.
#include <services/http/KOVAUrlMgrCurl.h>
#include <services/http/KOVAHttpTaskCurl.h>
#include <services/ext/socket/LuaSocketPreload.h>
#include <core/tasks/USClock.h>
#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace {

/// The game's server socket that takes connections to one of the addresses at the port; -1
/// when there is none.
int ListenerAt(const std::vector<STLString>& addresses, long port) {
	for (const STLString& address : addresses) {
		int listener = LuaSocketListenerOn(address.c_str(), port);
		if (listener >= 0) return listener;
	}
	return -1;
}

/// The endpoint's addresses when a server of the game's listens on its port, else none: a
/// name is resolved only then.
std::vector<STLString> AddressesIfTheGamesPort(const USHttpEndpoint& endpoint) {
	if (!endpoint.IsKnown() || !LuaSocketListensOnPort(endpoint.mPort)) return {};
	return endpoint.Addresses();
}

/// Whether the transfer's connection is made (libcurl knows its peer once connected).
bool Connected(CURL* easy) {
	long port = 0;
	return curl_easy_getinfo(easy, CURLINFO_PRIMARY_PORT, &port) == CURLE_OK && port > 0;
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
	std::map<CURL*, Transfer> tasks;
	tasks.swap(mTasks);
	mWaitingForRoom.clear();
	for (auto& entry : tasks) {
		if (mMultiHandle && entry.second.mStarted) curl_multi_remove_handle(mMultiHandle, entry.first);
		entry.second.mTask->mInFlight = false;
	}
	if (mMultiHandle) curl_multi_cleanup(mMultiHandle);
	mMultiHandle = nullptr;
	for (auto& entry : tasks) entry.second.mTask->DropRef();
}

int KOVAUrlMgrCurl::FirstHopListener(const Transfer& transfer) {
	return transfer.mProxied ? ListenerAt(transfer.mProxyAddresses, transfer.mProxyPort)
	                         : ListenerAt(transfer.mServerAddresses, transfer.mServerPort);
}

bool KOVAUrlMgrCurl::AnsweredByTheGame(CURL* easy, const Transfer& transfer) {
	if (ListenerAt(transfer.mServerAddresses, transfer.mServerPort) >= 0) return true;
	if (transfer.mProxied && ListenerAt(transfer.mProxyAddresses, transfer.mProxyPort) >= 0) return true;
	char* ip = nullptr;
	long port = 0;
	return curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip && *ip &&
	       curl_easy_getinfo(easy, CURLINFO_PRIMARY_PORT, &port) == CURLE_OK && port > 0 &&
	       LuaSocketListenerOn(ip, port) >= 0;
}

int KOVAUrlMgrCurl::RoomAt(int listener) const {
	int room = LuaSocketAcceptRoom(listener);
	if (room < 0) return INT_MAX;
	// A connection on its way (started, not yet connected) takes its place in the queue too.
	for (const auto& [easy, transfer] : mTasks) {
		if (transfer.mStarted && transfer.mListener == listener && !Connected(easy)) --room;
	}
	return room;
}

bool KOVAUrlMgrCurl::Start(CURL* easy, Transfer& transfer) {
	if (curl_multi_add_handle(mMultiHandle, easy) != CURLM_OK) return false;
	transfer.mStarted = true;
	return true;
}

void KOVAUrlMgrCurl::AddTask(KOVAHttpTaskCurl& task) {
	CURL* easy = task.GetEasyHandle();
	if (!easy || !mMultiHandle || task.mInFlight || mTasks.count(easy)) return;

	Transfer transfer;
	transfer.mTask = &task;
	USHttpRoute route = USHttpRoute::ForUrl(task.GetUrl().c_str());
	transfer.mServerAddresses = AddressesIfTheGamesPort(route.mServer);
	transfer.mServerPort = route.mServer.mPort;
	transfer.mProxied = route.mProxy.IsKnown();
	transfer.mProxyAddresses = AddressesIfTheGamesPort(route.mProxy);
	transfer.mProxyPort = route.mProxy.mPort;

	// A connection to a game's server whose queue is full would be dropped by the system and
	// retried a second or more later: it waits here instead, behind those already waiting.
	int listener = FirstHopListener(transfer);
	transfer.mListener = listener;
	bool waitForRoom = false;
	if (listener >= 0) {
		for (CURL* other : mWaitingForRoom) {
			auto found = mTasks.find(other);
			waitForRoom = waitForRoom || (found != mTasks.end() && found->second.mListener == listener);
		}
		waitForRoom = waitForRoom || RoomAt(listener) <= 0;
	}
	if (waitForRoom) {
		transfer.mQueuedSince = USClock::GetSeconds();
		mWaitingForRoom.push_back(easy);
	} else {
		if (!Start(easy, transfer)) return;
		if (sLockstep) mAddedSincePump.push_back(easy);
	}
	task.AddRef();
	task.MakeUserdataRefStrong();
	task.mInFlight = true;
	mTasks[easy] = std::move(transfer);
	mPending = true;
}

void KOVAUrlMgrCurl::StartThoseWithRoom(std::vector<CURL*>& started) {
	if (mWaitingForRoom.empty()) return;
	const double now = USClock::GetSeconds();
	std::map<int, int> rooms;  // listener -> connections its queue still takes
	std::vector<CURL*> refused;
	for (auto it = mWaitingForRoom.begin(); it != mWaitingForRoom.end();) {
		auto found = mTasks.find(*it);
		if (found == mTasks.end()) {
			it = mWaitingForRoom.erase(it);
			continue;
		}
		Transfer& transfer = found->second;
		int listener = FirstHopListener(transfer);  // -1: the game closed it, the transfer fails at once
		transfer.mListener = listener;
		bool start = listener < 0;
		if (!start) {
			auto room = rooms.find(listener);
			if (room == rooms.end()) room = rooms.emplace(listener, RoomAt(listener)).first;
			// A server that accepts nothing fails the transfer as any server would: after the
			// connect time-out, counted from the perform.
			uint32_t limit = transfer.mTask->mConnectTimeout ? transfer.mTask->mConnectTimeout
			                                                 : KOVAHttpTaskCurl::DEFAULT_CONNECT_TIMEOUT;
			start = room->second > 0 || now - transfer.mQueuedSince >= (double)limit;
			if (start) --room->second;
		}
		if (!start) {
			++it;
			continue;
		}
		(Start(*it, transfer) ? started : refused).push_back(*it);
		it = mWaitingForRoom.erase(it);
	}
	// libcurl refused the handle (out of memory): the transfer ends as a failed one.
	for (CURL* easy : refused) {
		auto found = mTasks.find(easy);
		if (found == mTasks.end()) continue;
		KOVAHttpTaskCurl* task = found->second.mTask;
		mTasks.erase(found);
		task->mInFlight = false;
		task->FinishTransfer(CURLE_OUT_OF_MEMORY);
		task->DropRef();
	}
}

void KOVAUrlMgrCurl::Process() {
	++mPumpCount;
	if (!mPending) return;
	mPending = false;
	if (!mMultiHandle) return;

	// Lockstep: wait for the transfers started since the last pump, each within its own limit.
	std::vector<CURL*> waiting;
	waiting.swap(mAddedSincePump);
	std::vector<CURL*> started;
	StartThoseWithRoom(started);
	if (sLockstep) waiting.insert(waiting.end(), started.begin(), started.end());
	double limit = 0.0;
	for (CURL* easy : waiting) {
		auto found = mTasks.find(easy);
		uint32_t timeout = found != mTasks.end() ? found->second.mTask->GetTimeout() : 0;
		limit = std::max(limit, (double)(timeout ? timeout : KOVAHttpTaskBase::DEFAULT_TIMEOUT) + 1.0);
	}
	double deadline = USClock::GetSeconds() + limit;
	const double ownDeadline = USClock::GetSeconds() + 0.25;  // a request to the game's own server is sent by then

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
		// A transfer the game itself answers can only be answered once this frame has run:
		// waiting for it would stall the game for the whole time-out. It is waited for only
		// until its request is sent (at most a moment), so the game's server finds it there
		// in its next frame, every run.
		double now = USClock::GetSeconds();
		for (auto it = waiting.begin(); it != waiting.end();) {
			auto found = mTasks.find(*it);
			bool answeredHere = found == mTasks.end() || AnsweredByTheGame(*it, found->second);
			long sent = 0;
			if (answeredHere && now < ownDeadline && curl_easy_getinfo(*it, CURLINFO_REQUEST_SIZE, &sent) == CURLE_OK &&
			    sent == 0) {
				answeredHere = false;
			}
			if (answeredHere) {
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
		KOVAHttpTaskCurl* task = found->second.mTask;
		mTasks.erase(found);
		curl_multi_remove_handle(mMultiHandle, easy);
		task->mInFlight = false;
		task->FinishTransfer(result);
		task->DropRef();
	}

	if (running != 0 || !mWaitingForRoom.empty()) mPending = true;
}
