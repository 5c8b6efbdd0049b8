// AKUPlatform.cpp: the platform host API over the application singleton and the environment.
#include <aku/AKUPlatform.h>
#include <aku/AKU.h>
#include <core/lua/KOVAPublish.h>
#include <platform/KOVAEnvironment.h>
#include <platform/app/KOVAAppDirectories.h>
#include <platform/app/KOVAAppIOS.h>
#include <platform/device/KOVADesktopEnvironment.h>
#include <platform/games/KOVAGameCenterIOS.h>
#include <platform/notifications/KOVANotificationsIOS.h>
#include <platform/store/KOVABq58IOS.h>
#include <platform/store/KOVAHalmoIOS.h>
#include <platform/store/KOVAJQIOS.h>
#include <platform/store/KOVAVyIOS.h>
#include <platform/ui/KOVADialogIOS.h>
#include <platform/ui/KOVAKeyboardIOS.h>
#include <platform/ui/KOVAMoviePlayerIOS.h>
#include <platform/ui/KOVASafariIOS.h>
#include <platform/ui/KOVATwitterIOS.h>
#include <platform/ui/KOVAWebViewIOS.h>
#include <jansson.h>
#include <cstdio>
#include <string>

namespace {

// The platform classes, in the order scripts see them published. Classes that join the
// platform take their place in this list.
const std::pair<const char*, void (*)()> kPlatformClasses[] = {
	{"KOVAAppIOS", KOVAPublishSingleton<KOVAAppIOS>},
	{"KOVADialogIOS", KOVAPublishSingleton<KOVADialogIOS>},
	{"KOVAGameCenterIOS", KOVAPublishSingleton<KOVAGameCenterIOS>},
	{"KOVAKeyboardIOS", KOVAPublishSingleton<KOVAKeyboardIOS>},
	{"KOVAMoviePlayerIOS", KOVAPublishSingleton<KOVAMoviePlayerIOS>},
	{"KOVASafariIOS", KOVAPublishSingleton<KOVASafariIOS>},
	{"KOVAWebViewIOS", KOVAPublishFactory<KOVAWebViewIOS>},
	{"KOVATwitterIOS", KOVAPublishSingleton<KOVATwitterIOS>},
	{"KOVABq58IOS", KOVAPublishSingleton<KOVABq58IOS>},
	{"KOVAJQIOS", KOVAPublishSingleton<KOVAJQIOS>},
	{"KOVAVyIOS", KOVAPublishSingleton<KOVAVyIOS>},
	{"KOVAHalmoIOS", KOVAPublishSingleton<KOVAHalmoIOS>},
	{"KOVANotificationsIOS", KOVAPublishSingleton<KOVANotificationsIOS>},
};

} // namespace

// The steps depend on their order: the application singleton has its description before any class
// is published, and the classes go out in the order of kPlatformClasses. A folder that cannot be
// made is only reported on standard error, so the context still starts and the host gets no
// failure back.
void AKUIosInit(const KOVAAppInfo& app) {
	KOVAGlobals::AffirmGlobal<KOVAAppIOS>()->SetApp(app);
	for (const auto& entry : kPlatformClasses) entry.second();
	KOVAEnvironment* env = KOVAGlobals::AffirmGlobal<KOVAEnvironment>();
	KOVADesktopEnvironment::Fill(*env, app);
	// The folders the environment names for saves and caches exist before any script runs,
	// so a game's first write there succeeds.
	KOVAAppDirectories directories(app);
	for (const std::string& folder : {directories.GetDocuments(), directories.GetCaches()}) {
		// The error text is made afresh for each folder, so a failure on the documents folder
		// neither stops the attempt on the caches folder nor shows up in its message.
		std::string error;
		if (!KOVAAppDirectories::Affirm(folder, error)) {
			fprintf(stderr, "Error creating directory %s: %s\n", folder.c_str(), error.c_str());
		}
	}
}

// Forwards to AKUSetFrameBuffer, so the same order holds: call it before AKUProbeGfxContext.
void AKUIosSetDefaultFrameBuffer(uint32_t glName) {
	AKUSetFrameBuffer(glName);
}

void AKUIosSetHostBridge(KOVALuaHostBridge* bridge) {
	// AffirmGlobal below makes the application singleton when it is missing. This check keeps that
	// from happening in a context without a Lua runtime, where the call, even one with null, does
	// nothing.
	if (!KOVAGlobals::GetGlobal<KOVALuaRuntime>()) return;
	KOVAGlobals::AffirmGlobal<KOVAAppIOS>()->SetHostBridge(bridge);
}

// An empty result is ambiguous: it also comes back when the context has no application singleton,
// in which case the text reaches no listener.
std::string AKUIosCallLuaFromHost(const char* text) {
	KOVAAppIOS* app = KOVAGlobals::GetGlobal<KOVAAppIOS>();
	return app ? app->CallLuaFromHost(text) : std::string();
}

void AKUIosSetConnectionType(int connectionType) {
	// Without an environment the value is dropped, not kept for later, so the host has to send it
	// again once one exists.
	if (KOVAEnvironment* env = KOVAGlobals::GetGlobal<KOVAEnvironment>()) {
		KOVADesktopEnvironment::SetConnectionType(*env, connectionType);
	}
}

// Each singleton is looked up just before its own update, so a missing one does not hold back the
// others, and no pointer is kept across an earlier update.
void AKUIosUpdate() {
	if (KOVAAppIOS* app = KOVAGlobals::GetGlobal<KOVAAppIOS>()) app->Update();
	if (KOVAKeyboardIOS* keyboard = KOVAGlobals::GetGlobal<KOVAKeyboardIOS>()) keyboard->Update();
	if (KOVADialogIOS* dialogs = KOVAGlobals::GetGlobal<KOVADialogIOS>()) dialogs->Update();
	if (KOVAMoviePlayerIOS* movies = KOVAGlobals::GetGlobal<KOVAMoviePlayerIOS>()) movies->Update();
}

void AKUIosNotifyRemoteNotification(const char* payloadJson) {
	KOVANotificationsIOS* notifications = KOVAGlobals::GetGlobal<KOVANotificationsIOS>();
	if (!notifications || !payloadJson) return;
	// With flags 0 Jansson accepts only an object or an array at the top level: "42" gives null,
	// while "[1]" parses but fails the object test below. json_is_object and json_decref both
	// accept null, so malformed text needs no branch of its own.
	json_t* payload = json_loads(payloadJson, 0, nullptr);
	if (json_is_object(payload)) notifications->NotifyRemoteNotification(payload);
	// Drops the reference json_loads gave us; a receiver that keeps the payload after the call
	// must hold its own reference.
	json_decref(payload);
}

// A null token is passed on unchecked because it carries meaning: it tells the listener that
// registration failed.
void AKUIosNotifyRemoteRegistration(const void* token, size_t size) {
	if (KOVANotificationsIOS* notifications = KOVAGlobals::GetGlobal<KOVANotificationsIOS>()) {
		notifications->NotifyRemoteRegistration(token, size);
	}
}

void AKUIosHideKeyboardField() {
	if (KOVAKeyboardIOS* keyboard = KOVAGlobals::GetGlobal<KOVAKeyboardIOS>()) keyboard->HideField();
}

void AKUIosRaiseKeyboardReturn() {
	if (KOVAKeyboardIOS* keyboard = KOVAGlobals::GetGlobal<KOVAKeyboardIOS>()) keyboard->RaiseReturn();
}

// As in the other typing calls below, false also covers a context without a keyboard singleton,
// since the test stops before the call.
bool AKUIosKeyboardInsertText(const char* utf8) {
	KOVAKeyboardIOS* keyboard = KOVAGlobals::GetGlobal<KOVAKeyboardIOS>();
	return keyboard && keyboard->InsertText(utf8);
}

bool AKUIosKeyboardDeleteBackward() {
	KOVAKeyboardIOS* keyboard = KOVAGlobals::GetGlobal<KOVAKeyboardIOS>();
	return keyboard && keyboard->DeleteBackward();
}

bool AKUIosKeyboardDeleteForward() {
	KOVAKeyboardIOS* keyboard = KOVAGlobals::GetGlobal<KOVAKeyboardIOS>();
	return keyboard && keyboard->DeleteForward();
}

bool AKUIosKeyboardMoveCaret(int characters) {
	KOVAKeyboardIOS* keyboard = KOVAGlobals::GetGlobal<KOVAKeyboardIOS>();
	return keyboard && keyboard->MoveCaret(characters);
}

// The offset counts UTF-16 units, not characters or UTF-8 bytes: the position after "a" and a
// character stored as a surrogate pair is 1 + 2 = 3.
bool AKUIosKeyboardSetCaret(uint32_t at) {
	KOVAKeyboardIOS* keyboard = KOVAGlobals::GetGlobal<KOVAKeyboardIOS>();
	return keyboard && keyboard->SetCaret(at);
}

bool AKUIosKeyboardSetComposition(const char* utf8) {
	KOVAKeyboardIOS* keyboard = KOVAGlobals::GetGlobal<KOVAKeyboardIOS>();
	return keyboard && keyboard->SetComposition(utf8);
}

// Unlike AKUIosRaiseKeyboardReturn, which returns nothing, this reports whether the key was taken.
bool AKUIosKeyboardPressReturn() {
	KOVAKeyboardIOS* keyboard = KOVAGlobals::GetGlobal<KOVAKeyboardIOS>();
	return keyboard && keyboard->PressReturn();
}
