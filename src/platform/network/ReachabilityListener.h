// ReachabilityListener.h: keeps the environment's "connectionType" current. It listens to
// the kernel's routing notifications (links, addresses and routes coming and going) on a
// non-blocking socket that the application singleton polls once a frame on the main
// thread; when the probed connection type differs from the last one it sets it.
#pragma once
#include <platform/network/KOVANetworkProbe.h>

class ReachabilityListener {
public:
	/// Where a changed connection type goes (the environment, unless a test installs another).
	typedef void (*ChangeFunc)(int connectionType);

	explicit ReachabilityListener(ChangeFunc onChange = nullptr);
	~ReachabilityListener();
	ReachabilityListener(const ReachabilityListener&) = delete;
	ReachabilityListener& operator=(const ReachabilityListener&) = delete;

	/// Opens the notification socket and takes the current type as the starting point. With
	/// the KOVA_NETWORK override the type never changes and no socket is opened.
	void Start();
	/// Closes the socket.
	void Stop();
	bool IsListening() const { return mSocket >= 0; }

	/// Drains pending notifications; when there were any, probes again and reports a change.
	/// Returns true when a change was reported. Never blocks.
	bool Poll();
	/// Probes now and reports the type when it changed (what a notification leads to).
	bool Recheck();

	KOVANetworkProbe::Status GetStatus() const { return mStatus; }

	/// The environment's setter: "connectionType" and, for cellular, the carrier keys.
	static void SetEnvironmentConnectionType(int connectionType);

private:
	ChangeFunc mOnChange;
	int mSocket = -1;
	KOVANetworkProbe::Status mStatus = KOVANetworkProbe::NONE;
};
