// KovaDesktopNotifications.cpp: libnotify over the session bus, the system log without one.
#include <host/services/KovaDesktopNotifications.h>
#include <host/app/KovaSystemLog.h>
#include <core/tasks/USTimeSource.h>
#include <libnotify/notify.h>
#include <cstdlib>

KovaDesktopNotifications::~KovaDesktopNotifications() {
	// mService is true only after notify_init succeeded, so a run that showed nothing has nothing
	// to undo here.
	if (mService) notify_uninit();
}

bool KovaDesktopNotifications::ScheduleLocal(int seconds, const std::string& message, const std::string&) {
	// The due time is on the engine's clock, so Update must be given that same clock; a delay of 0
	// or -5 is due at the next Update.
	double now = USTimeSource::Get().GetSeconds();
	mPending.push_back({now + (seconds > 0 ? seconds : 0), message});
	return true;
}

bool KovaDesktopNotifications::RegisterRemote(uint32_t) {
	KovaSystemLog("kova: remote notifications are not available on the desktop");
	return false;
}

void KovaDesktopNotifications::Update(double now) {
	if (mPending.empty()) return;
	std::vector<Pending> due;
	// Order is by scheduling, not due time: entries due at 10 and then 8 show in that order when
	// now is 12.
	for (auto it = mPending.begin(); it != mPending.end();) {
		if (it->mDue <= now) {
			due.push_back(std::move(*it));
			it = mPending.erase(it);
		} else {
			++it;
		}
	}
	for (const Pending& pending : due) Show(pending.mMessage);
}

void KovaDesktopNotifications::Show(const std::string& message) {
	// The service is tried once, at the first notification; if that fails, every later message
	// goes to the log.
	if (!mServiceTried) {
		mServiceTried = true;
		const char* bus = getenv("DBUS_SESSION_BUS_ADDRESS");
		mService = bus && *bus && notify_init(mAppName.c_str());
	}
	if (mService) {
		NotifyNotification* note = notify_notification_new(mAppName.c_str(), message.c_str(), nullptr);
		GError* error = nullptr;
		bool shown = note && notify_notification_show(note, &error);
		// This drops only our reference; the notification stays on screen.
		if (note) g_object_unref(G_OBJECT(note));
		if (shown) {
			KovaSystemLog("kova: notification shown: %s", message.c_str());
			return;
		}
		// A failed show falls through, so the message itself still reaches the log below.
		KovaSystemLog("kova: the desktop did not show the notification (%s)", error ? error->message : "no reason given");
		if (error) g_error_free(error);
	}
	KovaSystemLog("kova: notification: %s", message.c_str());
}
