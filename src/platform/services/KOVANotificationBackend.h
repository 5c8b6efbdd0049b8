// KOVANotificationBackend.h: the system's notifications: local notifications scheduled for
// a later moment, and registration for remote (push) notifications, whose outcome the
// backend reports through AKUIosNotifyRemoteRegistration. One process-wide backend,
// installed by the host; the default is the desktop's: nothing is scheduled and
// registration fails at once.
#pragma once
#include <platform/services/KOVAInstalledBackend.h>
#include <cstdint>
#include <string>

class KOVANotificationBackend : public KOVAInstalledBackend<KOVANotificationBackend> {
public:
	virtual ~KOVANotificationBackend() = default;
	/// Schedules a message to show after seconds; userInfo is JSON text ("" for none).
	/// False when the system cannot schedule it.
	virtual bool ScheduleLocal(int seconds, const std::string& message, const std::string& userInfo) = 0;
	/// Asks for remote notifications of the type bits. True when the request went out (the
	/// outcome follows later); false when registration is not possible here.
	virtual bool RegisterRemote(uint32_t types) = 0;
	virtual void UnregisterRemote() = 0;

	/// The behaviour without an installed backend.
	static KOVANotificationBackend& NullBackend();
};
