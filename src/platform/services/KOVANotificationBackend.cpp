// KOVANotificationBackend.cpp: the installed backend and the default, which has no notifications.
#include <platform/services/KOVANotificationBackend.h>

namespace {

class NullKOVANotificationBackend : public KOVANotificationBackend {
public:
	bool ScheduleLocal(int, const std::string&, const std::string&) override { return false; }
	bool RegisterRemote(uint32_t) override { return false; }
	void UnregisterRemote() override {}
};

} // namespace

KOVANotificationBackend& KOVANotificationBackend::NullBackend() {
	static NullKOVANotificationBackend sNull;
	return sNull;
}
