// KOVAPlatformSubsystem.cpp: the desktop platform's Lua classes.
#include <platform/KOVAPlatformSubsystem.h>
#include <core/lua/KOVAPublish.h>
#include <platform/KOVAEnvironment.h>

namespace {

// Runs as the subsystem's mInitContext hook and passes LinkRTTI whatever environment singleton the
// globals hold at that moment.
void InitContext() {
	KOVAEnvironment::LinkRTTI(KOVAGlobals::GetGlobal<KOVAEnvironment>());
}

} // namespace

const KOVASubsystem& KOVAPlatformSubsystem() {
	// Built once, on the first call; later calls return the same record.
	static const KOVASubsystem platform = [] {
		KOVASubsystem sub;
		sub.mName = "platform";
		sub.mClasses = {
			{26, "KOVAEnvironment", KOVAPublishSingleton<KOVAEnvironment>},
		};
		sub.mInitContext = InitContext;
		return sub;
	}();
	return platform;
}
