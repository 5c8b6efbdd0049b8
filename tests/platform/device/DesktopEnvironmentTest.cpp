// DesktopEnvironmentTest.cpp: the desktop's environment values: the start-up fill and its
// order, the connection setter, locale codes, the keyed device identifier and the
// application's folders.
#include "EnvVar.h"
#include <aku/AKU.h>
#include <aku/AKUPlatform.h>
#include <platform/KOVAEnvironment.h>
#include <platform/app/KOVAAppDirectories.h>
#include <platform/device/KOVADesktopEnvironment.h>
#include <support/TestContext.h>
#include <support/TestTempDir.h>

namespace {

// Fixture for tests that watch environment changes from Lua. Record() must run before the code
// under test, because Changes() and Keys() read the Lua table that its listener fills.
struct EnvironmentTest : ContextTest {
	TestTempDir mTemp;
	// Starts a new log and installs the listener, so values set before this call do not appear.
	// tostring() lets a removed key be logged as "carrierName=nil"; concatenating nil itself would
	// raise a Lua error inside the listener.
	void Record() {
		Exec("changes = {}\n"
		     "KOVAEnvironment.setListener(KOVAEnvironment.EVENT_VALUE_CHANGED, function(k, v)\n"
		     "  changes[#changes + 1] = k .. '=' .. tostring(v) end)");
	}
	std::string Changes() { return String("table.concat(changes, ' ')"); }
	// Cuts each entry at its first '=', so "connectionType=2" becomes "connectionType". This lets
	// the order of the keys be compared without depending on values that differ between machines,
	// such as osVersion.
	std::string Keys() {
		return String("(function() local k = {} for i, c in ipairs(changes) do k[i] = c:match('^[^=]+') end "
		              "return table.concat(k, ' ') end)()");
	}
};

} // namespace

TEST_F(EnvironmentTest, StartUpFillsEveryKeyInItsOrder) {
	EnvVar data("XDG_DATA_HOME", (mTemp / "data").c_str());
	EnvVar cache("XDG_CACHE_HOME", (mTemp / "cache").c_str());
	EnvVar locale("LC_ALL", "pt_BR.UTF-8");
	EnvVar network("KOVA_NETWORK", "wwan");
	// The listener has to be in place before AKUIosInit, since the fill happens inside that call.
	Record();
	KOVAAppInfo app;
	app.mDisplayName = "Game";
	app.mIdentifier = "com.example.game";
	app.mResourceDirectory = "/games/game";
	app.mScreenScale = 2.0f;
	AKUIosInit(app);
	// Cellular: the carrier keys come first, as nil (a desktop modem names no carrier).
	EXPECT_EQ(Keys(),
	          "carrierISOCountryCode carrierMobileCountryCode carrierName carrierMobileNetworkCode connectionType "
	          "appDisplayName appID appVersion cacheDirectory countryCode devModel documentDirectory iosRetinaDisplay "
	          "languageCode osBrand osVersion resourceDirectory drevikId");
	// KOVA_NETWORK=wwan gives connection type 2, which is also what makes the carrier keys appear
	// in the order above.
	EXPECT_EQ(Number("KOVAEnvironment.connectionType"), 2.0);
	EXPECT_EQ(String("KOVAEnvironment.carrierName"), "<nil>");
	EXPECT_EQ(String("KOVAEnvironment.appDisplayName"), "Game");
	EXPECT_EQ(String("KOVAEnvironment.appVersion"), "<nil>");  // absent values remove the key
	// Both folders are the XDG base plus "kova" and the application identifier; documents get one
	// more level, "Documents".
	EXPECT_EQ(String("KOVAEnvironment.cacheDirectory"), mTemp / "cache/kova/com.example.game");
	EXPECT_EQ(String("KOVAEnvironment.documentDirectory"), mTemp / "data/kova/com.example.game/Documents");
	// LC_ALL "pt_BR.UTF-8" is split into "pt" and "BR", and the character set is dropped.
	EXPECT_EQ(String("KOVAEnvironment.languageCode") + "_" + String("KOVAEnvironment.countryCode"), "pt_BR");
	EXPECT_TRUE(Bool("KOVAEnvironment.iosRetinaDisplay == true"));
	EXPECT_EQ(String("KOVAEnvironment.osBrand"), "Linux");
	EXPECT_EQ(String("KOVAEnvironment.resourceDirectory"), "/games/game");
	EXPECT_EQ(String("KOVAAppIOS.getClassName()"), "KOVAAppIOS");
}

TEST_F(EnvironmentTest, ConnectionChangesSetCarrierKeysOnlyForCellular) {
	// Set before Record(), so this assignment stays out of the log. The value serves as a marker:
	// types 1 and 0 must leave it alone, and type 2 must remove it.
	Exec("KOVAEnvironment.setValue('carrierName', 'earlier')");
	Record();
	AKUIosSetConnectionType(1);
	AKUIosSetConnectionType(0);
	EXPECT_EQ(Changes(), "connectionType=1 connectionType=0");
	EXPECT_EQ(String("KOVAEnvironment.carrierName"), "earlier");
	AKUIosSetConnectionType(2);
	EXPECT_EQ(Changes(),
	          "connectionType=1 connectionType=0 carrierISOCountryCode=nil carrierMobileCountryCode=nil carrierName=nil "
	          "carrierMobileNetworkCode=nil connectionType=2");
}

TEST_F(EnvironmentTest, AFailingListenerIsReportedAndTheValueStays) {
	Exec("KOVAEnvironment.setListener(KOVAEnvironment.EVENT_VALUE_CHANGED, function() error('listener fails') end)");
	// Errors are compared with this starting count, so the checks hold whatever was counted
	// before.
	uint32_t errors = ErrorCount();
	std::string out = RunCapture("KOVAEnvironment.setValue('kept', 'yes')");
	EXPECT_NE(out.find("listener fails"), std::string::npos) << out;
	EXPECT_EQ(ErrorCount(), errors + 1);
	EXPECT_EQ(String("KOVAEnvironment.kept"), "yes");
	// The same failing listener is now reached from C++ instead of from a script. The error must
	// be counted once more and the value must still be stored.
	KOVAGlobals::GetGlobal<KOVAEnvironment>()->SetValue("native", true);
	EXPECT_EQ(ErrorCount(), errors + 2);
	EXPECT_TRUE(Bool("KOVAEnvironment.native == true"));
	// An error message or value left on the Lua stack by the native path would show up here as a
	// non-zero top.
	EXPECT_EQ(lua_gettop(L()), 0);
}

TEST(DesktopEnvironmentTest, LocaleNamesGiveLanguageAndCountry) {
	const struct {
		const char* mLocale;
		const char* mLanguage;
		const char* mCountry;
	} cases[] = {
		{"de_AT.UTF-8@euro", "de", "AT"}, {"en_US", "en", "US"}, {"fr", "fr", ""},       {"zh_CN.GB2312", "zh", "CN"},
		{"C", "", ""},                    {"C.UTF-8", "", ""},    {"POSIX", "", ""},     {"", "", ""},
		{nullptr, "", ""},                {"sr_RS@latin", "sr", "RS"}, {"en_../x", "en", ""},
	};
	for (const auto& c : cases) {
		// Both outputs start with a wrong value, so a parser that returns early for null, "" or
		// "C" without clearing them fails. For "en_../x" the language is kept while the malformed
		// country becomes empty.
		std::string language = "stale", country = "stale";
		KOVADesktopEnvironment::ParseLocale(c.mLocale, language, country);
		// The name is replaced for the null case because streaming a null char pointer is
		// undefined behaviour.
		EXPECT_EQ(language, c.mLanguage) << (c.mLocale ? c.mLocale : "(null)");
		EXPECT_EQ(country, c.mCountry) << (c.mLocale ? c.mLocale : "(null)");
	}
}

TEST(DesktopEnvironmentTest, TheDeviceIdentifierIsAKeyedHashOfTheMachineId) {
	TestTempDir temp;
	const std::string id = "0123456789abcdef0123456789abcdef";
	WriteFile(temp / "machine-id", id + "\n");
	std::string device = KOVADesktopEnvironment::DeviceId("kova-device-id", (temp / "machine-id").c_str());
	// HMAC-SHA256 (RFC 2104, FIPS 180-4) of the id under the key, in hex.
	EXPECT_EQ(device, "aa1265ca3a34f5e2e5f4ce6828127b934ece2b4065910b182fe90ca7b56f53e8");
	// The raw machine id must not be readable in the value handed to the application.
	EXPECT_EQ(device.find(id), std::string::npos);
	// The same machine under another key gives an unrelated identifier, so identifiers made with
	// different keys cannot be matched by comparing them.
	EXPECT_EQ(KOVADesktopEnvironment::DeviceId("other key", (temp / "machine-id").c_str()),
	          "5998188ca1d500abe081d9670c0da7edbd6d837971271ce8d413cc8cda512a2a");
	EXPECT_EQ(KOVADesktopEnvironment::DeviceId("kova-device-id", (temp / "missing").c_str()), "");
	// A file with nothing but a line end counts as having no id. The result is empty, as for a
	// missing file, and not the hash of an empty text.
	WriteFile(temp / "empty", "\n");
	EXPECT_EQ(KOVADesktopEnvironment::DeviceId("kova-device-id", (temp / "empty").c_str()), "");
}

TEST(DesktopEnvironmentTest, ApplicationFoldersAreNamedSafely) {
	const struct {
		const char* mIdentifier;
		const char* mFolder;
		const char* mName;
	} cases[] = {
		{"com.example.game", "/games/x", "com.example.game"},
		{"../../etc", "/games/my-game", "my-game"},
		{"..", "/games/my-game/", "my-game"},
		{"a/b", "/", "kova-game"},
		{"", "/games/spaces in name", "kova-game"},
		{"", "/games/ok_name", "ok_name"},
	};
	// An identifier that could leave the base folder, such as "../../etc", ".." or "a/b", is
	// refused and the last part of the resource directory is used. A trailing slash is ignored
	// there. If that part is missing ("/") or has spaces, the fixed name "kova-game" remains.
	for (const auto& c : cases) {
		KOVAAppInfo app;
		app.mIdentifier = c.mIdentifier;
		app.mResourceDirectory = c.mFolder;
		EXPECT_EQ(KOVAAppDirectories::FolderName(app), c.mName) << c.mIdentifier;
	}
}

TEST(DesktopEnvironmentTest, FoldersFollowTheBaseDirectoryRules) {
	TestTempDir temp;
	KOVAAppInfo app;
	app.mIdentifier = "game";
	{
		EnvVar home("HOME", temp.Path().c_str());
		// The XDG rules require absolute paths, so this value is passed over and the default under
		// HOME, ".local/share", applies.
		EnvVar data("XDG_DATA_HOME", "relative/is/ignored");
		EnvVar cache("XDG_CACHE_HOME", nullptr);
		KOVAAppDirectories folders(app);
		EXPECT_EQ(folders.GetDocuments(), temp / ".local/share/kova/game/Documents");
		EXPECT_EQ(folders.GetAppSupport(), temp / ".local/share/kova/game/Application Support");
		EXPECT_EQ(folders.GetCaches(), temp / ".cache/kova/game");
		EXPECT_EQ(folders.ForDomain(KOVAAppDirectories::DOMAIN_CACHES), folders.GetCaches());
		// 0 and 5 lie outside the known domains and give an empty path, not a fallback folder.
		EXPECT_EQ(folders.ForDomain(0), "");
		EXPECT_EQ(folders.ForDomain(5), "");
		std::string error;
		// None of the parent folders exist yet under the temporary directory, so Affirm has to
		// create the whole chain. The repeat call below shows that an existing folder counts as
		// success.
		EXPECT_TRUE(KOVAAppDirectories::Affirm(folders.GetDocuments(), error)) << error;
		EXPECT_TRUE(IsDirectory(folders.GetDocuments()));
		EXPECT_TRUE(KOVAAppDirectories::Affirm(folders.GetDocuments(), error));  // already there
	}
	WriteFile(temp / "file", "x");
	std::string error;
	// "file" is a regular file, so no folder can be made below it; the failure must come with a
	// message.
	EXPECT_FALSE(KOVAAppDirectories::Affirm(temp / "file/below", error));
	EXPECT_FALSE(error.empty());
	// A relative path would depend on the current working directory, so it is refused.
	EXPECT_FALSE(KOVAAppDirectories::Affirm("relative", error));
}
