// KOVAUrlMgrCurl.h: the per-context manager of asynchronous HTTP transfers (no Lua class).
// Owns one libcurl multi handle and is pumped once per frame by the simulation's frame
// update; every transfer step and callback runs on the thread that runs the frame.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <services/http/USHttpRoute.h>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class KOVAHttpTaskCurl;
// libcurl's handle types, as its own headers declare them: this header stays free of curl.h.
typedef void CURL;
typedef void CURLM;

/// A server of the game's own is a server socket a script made with LuaSocket and polls in
/// its frames (LuaSocketListenerOn): it answers a transfer only once a frame has run. Each
/// transfer's route (its URL's server and the proxy in between, USHttpRoute) is known when it
/// starts, so the manager knows which transfers the game itself must answer before any of
/// them connects:
/// - a transfer whose connection goes to such a server waits, unstarted, while the server's
///   queue of connections not yet accepted is full: the system would drop its connection and
///   retry only a second or more later; it starts as the game accepts (and at the latest
///   after its connect time-out, so a server that never accepts fails it as any would);
/// - in lockstep, no pump waits for an answer from such a server (below).
class KOVAUrlMgrCurl : public KOVAGlobalClass<KOVAUrlMgrCurl, KOVAObjectBase> {
	/// One transfer in flight.
	struct Transfer {
		KOVAHttpTaskCurl* mTask = nullptr;  ///< holds one reference until the transfer finishes
		/// The addresses of the route's endpoints that may be the game's own servers (found
		/// when the transfer starts: a name is resolved only when a server of the game listens
		/// on its port); empty for an endpoint that is not.
		std::vector<STLString> mServerAddresses, mProxyAddresses;
		long mServerPort = 0, mProxyPort = 0;
		bool mProxied = false;  ///< the connection goes to the proxy
		/// The game's server socket the connection goes to, when it was started or found
		/// waiting (FirstHopListener then); -1 for another's.
		int mListener = -1;
		bool mStarted = false;  ///< in the multi handle; else waiting for room in its server's queue
		double mQueuedSince = 0.0;  ///< real time it began to wait for room
	};

	std::map<CURL*, Transfer> mTasks;  ///< in flight, started or waiting for room
	std::vector<CURL*> mWaitingForRoom;  ///< in the order they were asked to start
	CURLM* mMultiHandle = nullptr;       ///< owned
	bool mPending = false;               ///< the next pump has work
	uint32_t mPumpCount = 0;
	std::vector<CURL*> mAddedSincePump;  ///< what a lockstep pump waits for
	static bool sLockstep;

	/// The game's server socket the transfer's own connection goes to; -1 when another's.
	static int FirstHopListener(const Transfer& transfer);
	/// Whether the game itself answers the transfer: its server, or the proxy in between, is
	/// one of the game's, or its connection reached one (after a redirect too).
	static bool AnsweredByTheGame(CURL* easy, const Transfer& transfer);
	/// Connections the listener's queue takes now, less the started transfers still
	/// connecting to it; a large number when the system does not say.
	int RoomAt(int listener) const;
	/// Adds the transfer to the multi handle; false when libcurl refuses it.
	bool Start(CURL* easy, Transfer& transfer);
	/// Starts the transfers waiting for room that now have it, in order.
	void StartThoseWithRoom(std::vector<CURL*>& started);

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
	/// The per-frame pump: starts the transfers that now have room, runs the transfers and
	/// finishes the completed ones (their Lua callbacks run here). Costs one flag test when
	/// nothing is in flight.
	void Process();

	/// Deterministic runs (the host's headless frame clock) turn this on, before any context:
	/// each pump first waits, in real time, until every transfer started since the pump before
	/// has finished, each for at most its own time-out (DEFAULT_TIMEOUT when it has none) and
	/// a second more, so an answer comes in the first frame after its perform, every run. A
	/// transfer still running then is answered in the frame in which it finishes. A transfer
	/// the game itself answers (its server or its proxy is the game's own, see above) is
	/// waited for only until its request is sent, at most a quarter of a second: the game
	/// answers it in a later frame, so waiting would stall the game for the whole time-out,
	/// however many such transfers are in flight. Off (the default, windows and real-time
	/// runs): a pump takes only what has finished by then.
	static void SetLockstep(bool on) { sLockstep = on; }
	static bool IsLockstep() { return sLockstep; }

	/// Transfers in flight, those waiting for room in their server's queue included.
	size_t GetTaskCount() const { return mTasks.size(); }
	/// Calls of Process so far.
	uint32_t GetPumpCount() const { return mPumpCount; }
};
