// KovaDesktopNotifications.h: local notifications on the desktop. Each waits for its moment on
// the engine's clock and is then shown by the desktop's notification service (libnotify)
// when a session bus exists, or written to the system log when none does. The desktop has no
// remote notifications: registering fails at once, with a log line. Main thread only; pending
// notifications end with the process.
#pragma once
#include <platform/services/KOVANotificationBackend.h>
#include <string>
#include <vector>

class KovaDesktopNotifications : public KOVANotificationBackend {
	struct Pending {
		double mDue;
		std::string mMessage;
	};
	std::vector<Pending> mPending;   ///< in the order scheduled
	std::string mAppName = "kova";
	bool mServiceTried = false;
	bool mService = false;           ///< libnotify is initialised and a session bus is named

	void Show(const std::string& message);

public:
	KovaDesktopNotifications() = default;
	~KovaDesktopNotifications() override;
	KovaDesktopNotifications(const KovaDesktopNotifications&) = delete;
	KovaDesktopNotifications& operator=(const KovaDesktopNotifications&) = delete;

	/// The name notifications come from (the game's display name).
	void SetAppName(const std::string& name) { if (!name.empty()) mAppName = name; }
	/// Shows every notification due at now (engine seconds), in the order scheduled.
	void Update(double now);

	bool ScheduleLocal(int seconds, const std::string& message, const std::string& userInfo) override;
	bool RegisterRemote(uint32_t types) override;
	void UnregisterRemote() override {}
};
