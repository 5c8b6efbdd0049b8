// AKUPlatform.cpp: the platform host API over the application singleton and the environment.
#include <core/aku/AKUPlatform.h>
#include <core/aku/AKU.h>
#include <core/lua/KOVAPublish.h>
#include <platform/KOVAEnvironment.h>
#include <platform/app/KOVAAppIOS.h>
#include <platform/device/KOVADesktopEnvironment.h>

namespace {

// The platform classes, in the order scripts see them published. Classes that join the
// platform take their place in this list.
const std::pair<const char*, void (*)()> kPlatformClasses[] = {
	{"KOVAAppIOS", KOVAPublishSingleton<KOVAAppIOS>},
};

} // namespace

void AKUIosInit(const KOVAAppInfo& app) {
	KOVAGlobals::AffirmGlobal<KOVAAppIOS>()->SetApp(app);
	for (const auto& entry : kPlatformClasses) entry.second();
	KOVAEnvironment* env = KOVAGlobals::AffirmGlobal<KOVAEnvironment>();
	KOVADesktopEnvironment::Fill(*env, app);
}

void AKUIosSetDefaultFrameBuffer(uint32_t glName) {
	AKUSetFrameBuffer(glName);
}

void AKUIosSetHostBridge(KOVALuaHostBridge* bridge) {
	if (!KOVAGlobals::GetGlobal<KOVALuaRuntime>()) return;
	KOVAGlobals::AffirmGlobal<KOVAAppIOS>()->SetHostBridge(bridge);
}

std::string AKUIosCallLuaFromHost(const char* text) {
	KOVAAppIOS* app = KOVAGlobals::GetGlobal<KOVAAppIOS>();
	return app ? app->CallLuaFromHost(text) : std::string();
}

void AKUIosSetConnectionType(int connectionType) {
	if (KOVAEnvironment* env = KOVAGlobals::GetGlobal<KOVAEnvironment>()) {
		KOVADesktopEnvironment::SetConnectionType(*env, connectionType);
	}
}

void AKUIosUpdate() {
	if (KOVAAppIOS* app = KOVAGlobals::GetGlobal<KOVAAppIOS>()) app->Update();
}
