// KOVADesktopEnvironment.h: the desktop's answers to the environment keys the platform sets
// at start-up (connection, application names and folders, locale, device model, system and
// a per-device identifier), and the connection-type setter the network listener uses.
#pragma once
#include <platform/app/KOVAAppInfo.h>
#include <string>

class KOVAEnvironment;

class KOVADesktopEnvironment {
public:
	/// Where the machine's id is read from, in this order.
	static constexpr const char* MACHINE_ID_PATH = "/etc/machine-id";
	static constexpr const char* MACHINE_ID_FALLBACK_PATH = "/var/lib/dbus/machine-id";

	/// Sets every start-up key, in this order: connectionType (with the carrier keys first
	/// when cellular), appDisplayName, appID, appVersion, cacheDirectory, countryCode,
	/// devModel, documentDirectory, iosRetinaDisplay, languageCode, osBrand, osVersion,
	/// resourceDirectory, drevikId. A value the desktop does not have is set as nil.
	static void Fill(KOVAEnvironment& env, const KOVAAppInfo& app);

	/// "connectionType"; for cellular (2) the four carrier keys first. A desktop modem names
	/// no carrier, so those are nil.
	static void SetConnectionType(KOVAEnvironment& env, int connectionType);

	/// Language and country codes of a POSIX locale name ("de_AT.UTF-8@euro" gives "de" and
	/// "AT"); "C", "POSIX" and empty names give neither.
	static void ParseLocale(const char* locale, std::string& language, std::string& country);
	/// The locale of messages: LC_ALL, else LC_MESSAGES, else LANG.
	static const char* CurrentLocaleName();

	/// The machine's model as its firmware names it, else its architecture.
	static std::string DeviceModel();
	/// The kernel's release.
	static std::string OsVersion();
	/// HMAC-SHA256 under key of the machine id read from path, as 64 lower-case hex digits;
	/// empty when the file holds no id. The raw id never leaves this function.
	static std::string DeviceId(const std::string& key, const char* path);
	/// DeviceId from MACHINE_ID_PATH, else MACHINE_ID_FALLBACK_PATH.
	static std::string MachineDeviceId(const std::string& key);
};
