// KOVADesktopEnvironment.cpp: locale from the POSIX variables, model from the firmware
// tables, version from uname, the device identifier through OpenSSL's HMAC.
#include <platform/device/KOVADesktopEnvironment.h>
#include <platform/KOVAEnvironment.h>
#include <platform/app/KOVAAppDirectories.h>
#include <platform/network/KOVANetworkProbe.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/utsname.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// A file that cannot be opened gives the same empty string as an empty first line, so callers need
// just one test. Trailing blanks are cut because the text is hashed or shown as it stands.
std::string FirstLine(const char* path) {
	std::ifstream in(path);
	std::string line;
	if (in) std::getline(in, line);
	while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
	return line;
}

// The result points into text. Passing a temporary, as Fill does with DeviceModel(), works because
// the temporary lives until the end of the full SetValue call; the pointer must not be kept beyond
// that.
const char* OrNull(const std::string& text) {
	return text.empty() ? nullptr : text.c_str();
}

} // namespace

void KOVADesktopEnvironment::Fill(KOVAEnvironment& env, const KOVAAppInfo& app) {
	KOVADesktopEnvironment::SetConnectionType(env, KOVANetworkProbe::Probe());
	env.SetValue("appDisplayName", OrNull(app.mDisplayName));
	env.SetValue("appID", OrNull(app.mIdentifier));
	env.SetValue("appVersion", OrNull(app.mVersion));
	KOVAAppDirectories directories(app);
	env.SetValue("cacheDirectory", directories.GetCaches());
	std::string language, country;
	ParseLocale(CurrentLocaleName(), language, country);
	env.SetValue("countryCode", OrNull(country));
	env.SetValue("devModel", OrNull(DeviceModel()));
	env.SetValue("documentDirectory", directories.GetDocuments());
	// The comparison yields a bool, which selects the boolean overload of SetValue; a scale of 1.0
	// stores false.
	env.SetValue("iosRetinaDisplay", std::fabs(app.mScreenScale - 2.0f) < 1e-6f);
	env.SetValue("languageCode", OrNull(language));
	env.SetValue("osBrand", "Linux");
	env.SetValue("osVersion", OrNull(OsVersion()));
	env.SetValue("resourceDirectory", OrNull(app.mResourceDirectory));
	env.SetValue("drevikId", OrNull(MachineDeviceId(app.mDeviceIdKey)));
}

void KOVADesktopEnvironment::SetConnectionType(KOVAEnvironment& env, int connectionType) {
	if (connectionType == KOVAEnvironment::CONNECTION_TYPE_WWAN) {
		// The typed null selects the string overload, which stores nil. A bare nullptr would match
		// the number template instead, whose cast to double does not compile.
		const char* none = nullptr;
		env.SetValue("carrierISOCountryCode", none);
		env.SetValue("carrierMobileCountryCode", none);
		env.SetValue("carrierName", none);
		env.SetValue("carrierMobileNetworkCode", none);
	}
	// Set last, so a listener told of the new connection type already finds the carrier keys
	// cleared.
	env.SetValue<int>("connectionType", connectionType);
}

void KOVADesktopEnvironment::ParseLocale(const char* locale, std::string& language, std::string& country) {
	language.clear();
	country.clear();
	if (!locale || !*locale || strcmp(locale, "C") == 0 || strcmp(locale, "POSIX") == 0) return;
	std::string name(locale);
	// Cuts the encoding and modifier, so "C.UTF-8" becomes "C" and is caught by the second check,
	// which the first one misses.
	name = name.substr(0, name.find_first_of(".@"));
	if (name == "C" || name == "POSIX") return;
	size_t underscore = name.find('_');
	language = name.substr(0, underscore);
	if (underscore != std::string::npos) country = name.substr(underscore + 1);
	auto letters = [](const std::string& text) {
		// Accepts one to eight ASCII letters. Each part is judged alone: "es_419" keeps the
		// language "es" but loses its country.
		if (text.empty() || text.size() > 8) return false;
		for (char c : text) {
			if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
		}
		return true;
	};
	if (!letters(language)) language.clear();
	if (!letters(country)) country.clear();
}

const char* KOVADesktopEnvironment::CurrentLocaleName() {
	const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
	for (const char* variable : names) {
		const char* value = getenv(variable);
		// A variable set to an empty string counts as unset, and the next one is tried.
		if (value && *value) return value;
	}
	return nullptr;
}

std::string KOVADesktopEnvironment::DeviceModel() {
	std::string model = FirstLine("/sys/class/dmi/id/product_name");
	if (!model.empty()) return model;
	struct utsname names;
	if (uname(&names) == 0) return names.machine;
	return std::string();
}

std::string KOVADesktopEnvironment::OsVersion() {
	struct utsname names;
	if (uname(&names) == 0) return names.release;
	return std::string();
}

std::string KOVADesktopEnvironment::DeviceId(const std::string& key, const char* path) {
	std::string id = FirstLine(path);
	// Hashing an empty id would give every machine without one the same identifier. The empty
	// result also tells MachineDeviceId to try the fallback path.
	if (id.empty()) return std::string();
	unsigned char digest[EVP_MAX_MD_SIZE];
	unsigned int size = 0;
	unsigned char* done = HMAC(EVP_sha256(), key.data(), (int)key.size(), (const unsigned char*)id.data(), id.size(),
	                           digest, &size);
	// Wipes the raw id before the result is tested, so the failure path clears it as well. Taking
	// id[0] is valid because empty ids have already returned.
	OPENSSL_cleanse(&id[0], id.size());
	if (!done) return std::string();
	static const char hex[] = "0123456789abcdef";
	std::string text;
	text.reserve(size * 2);
	for (unsigned int i = 0; i < size; ++i) {
		// High four bits first: the byte 0xa7 becomes "a7", and the 32 bytes of SHA-256 become 64
		// digits.
		text += hex[digest[i] >> 4];
		text += hex[digest[i] & 15];
	}
	return text;
}

std::string KOVADesktopEnvironment::MachineDeviceId(const std::string& key) {
	std::string id = DeviceId(key, MACHINE_ID_PATH);
	if (id.empty()) id = DeviceId(key, MACHINE_ID_FALLBACK_PATH);
	return id;
}
