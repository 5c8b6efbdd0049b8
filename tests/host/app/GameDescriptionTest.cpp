// GameDescriptionTest.cpp: game.json, read once: what it names for the application, the store
// channel and the window, and how a bad one is reported.
#include <host/app/KovaGameDescription.h>
#include <support/TestTempDir.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>
#include <fstream>

namespace {

const char* const kKey = "0123456789abcdef0123456789abcdef";

std::string Summary(const KovaGameDescription& d) {
	const KOVAAppInfo& app = d.mApp;
	const KovaWindowSettings& window = d.mWindow;
	return app.mDisplayName + "|" + app.mIdentifier + "|" + app.mVersion + "|" + app.mDeviceIdKey + "|" +
	       std::to_string(window.mWidth) + "x" + std::to_string(window.mHeight) + "@" +
	       std::to_string(window.mHeadlessDpi);
}

} // namespace

TEST(GameDescriptionTest, MembersFillTheDescriptionAndFaultsAreNamed) {
	using D = KovaGameDescription;
	TestTempDir temp;
	const struct {
		const char* mFile;  ///< null: no file
		D::Outcome mOutcome;
		const char* mRead;   ///< name|id|version|key|WxH@dpi after reading
		const char* mError;  ///< a part of the message
	} cases[] = {
		{nullptr, D::READ, "|||kova-device-id|320x480@96", ""},
		{"{\"CFBundleDisplayName\": \"G\", \"CFBundleIdentifier\": \"g.id\", \"CFBundleShortVersionString\": \"2\", "
		 "\"deviceIdKey\": \"k\", \"other\": 1, \"window\": {\"width\": 1024, \"height\": 768, \"headlessDpi\": 160}}",
		 D::READ, "G|g.id|2|k|1024x768@160", ""},
		{"{\"CFBundleDisplayName\": 5, \"CFBundleIdentifier\": \"kept\"}", D::SKIPPED, "|kept||kova-device-id|320x480@96",
		 "game.json: \"CFBundleDisplayName\" is not a string"},
		// Out of range or of the wrong type: named, skipped, the rest applies.
		{"{\"window\": {\"width\": 0, \"height\": 600, \"headlessDpi\": 1.5}}", D::SKIPPED,
		 "|||kova-device-id|320x600@96", "game.json: window \"width\" is not a whole number from 1 to 8192; "},
		{"{\"window\": {\"width\": 9000}}", D::SKIPPED, "|||kova-device-id|320x480@96", "\"width\" is not a whole number"},
		{"{\"window\": {\"headlessDpi\": \"high\"}}", D::SKIPPED, "|||kova-device-id|320x480@96",
		 "window \"headlessDpi\" is not a whole number from 1 to 9999"},
		{"{\"window\": [640, 480], \"CFBundleIdentifier\": \"kept\"}", D::SKIPPED, "|kept||kova-device-id|320x480@96",
		 "game.json: \"window\" is not an object"},
		// A file that does not parse stops the start, naming the line and column; a trailing
		// comma or a number past a double's range is no exception.
		{"{\n\"CFBundleDisplayName\": }", D::STOP, "|||kova-device-id|320x480@96",
		 "game.json: line 2, column 24: unexpected token"},
		{"{\"CFBundleIdentifier\": \"g.id\",\n}", D::STOP, "|||kova-device-id|320x480@96",
		 "game.json: line 2, column 1: string or '}' expected"},
		{"{\"CFBundleIdentifier\": \"g.id\", \"window\": {\"width\": 1e999}}", D::STOP,
		 "|||kova-device-id|320x480@96", "game.json: line 1, column 56: real number overflow"},
		{"[\"a list\"]", D::STOP, "|||kova-device-id|320x480@96", "is not a JSON object"},
		// An identifier that cannot name the save folder stops the start too, alone in the
		// message, rather than sending the saves to the game folder's name.
		{"{\"CFBundleIdentifier\": \"my game\", \"window\": {\"width\": 0}}", D::STOP, "|||kova-device-id|320x480@96",
		 "game.json: \"CFBundleIdentifier\" cannot name the game's save folder"},
		{"{\"CFBundleIdentifier\": \"..\"}", D::STOP, "|||kova-device-id|320x480@96", "cannot name the game's save folder"},
		{"{\"CFBundleIdentifier\": 42}", D::STOP, "|||kova-device-id|320x480@96",
		 "game.json: \"CFBundleIdentifier\" is not a string"},
		// Regression: a UTF-8 byte order mark stopped the start with "'[' or '{' expected" at
		// line 1, column 1. It is skipped; anything else before the object still stops.
		{"\xEF\xBB\xBF{\"CFBundleDisplayName\": \"G\", \"window\": {\"width\": 640}}", D::READ,
		 "G|||kova-device-id|640x480@96", ""},
		{"\xEF\xBB\xBF{\n\"CFBundleDisplayName\": }", D::STOP, "|||kova-device-id|320x480@96",
		 "game.json: line 2, column 24: unexpected token"},
		{"\xEF\xBB\xBF\xEF\xBB\xBF{}", D::STOP, "|||kova-device-id|320x480@96", "game.json: line 1, column "},
		{"\xEF\xBB{}", D::STOP, "|||kova-device-id|320x480@96", "game.json: line 1, column "},
	};
	for (const auto& c : cases) {
		std::string path = temp / "game.json";
		remove(path.c_str());
		if (c.mFile) WriteFile(path, c.mFile);
		KovaGameDescription description;
		std::string error;
		D::Outcome outcome = KovaGameDescription::Read(path, description, error);
		EXPECT_EQ(outcome, c.mOutcome) << (c.mFile ? c.mFile : "(none)");
		if (outcome != D::STOP) {
			EXPECT_EQ(Summary(description), c.mRead) << (c.mFile ? c.mFile : "(none)");
		}
		EXPECT_NE(error.find(c.mError), std::string::npos) << error;
		if (c.mOutcome == D::STOP) {
			EXPECT_EQ(error.find("width"), std::string::npos) << "only the reason to stop: " << error;
		}
	}
}

TEST(GameDescriptionTest, AFileThatCannotBeReadStopsTheStart) {
	TestTempDir temp;
	std::string path = temp / "game.json";
	ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
	KovaGameDescription description;
	std::string error;
	EXPECT_EQ(KovaGameDescription::Read(path, description, error), KovaGameDescription::STOP);
	EXPECT_EQ(error, path + ": cannot be read");
}

// The parse error never carries the file's text: the store channel's token lives there.
TEST(GameDescriptionTest, ParseErrorsQuoteNothingOfTheFile) {
	TestTempDir temp;
	const char* const files[] = {
		"{\"store\": {\"loginToken\": \"s3cr3t-t0ken-ABCDEF\" \"appId\": 1}}",
		"{\"store\": {\"loginToken\" \"s3cr3t-t0ken-ABCDEF\"}}",
		"{\"store\": {\"loginToken\": s3cr3t-t0ken-ABCDEF}}",
		"{\"store\": {\"loginToken\": \"s3cr3t-t0ken-ABCDEF\\uD800\"}}",
		"{\"store\": {\"loginToken\": \"s3cr3t-t0ken-ABCDEF\\q\"}}",
		"{\"store\": {\"loginToken\": \"s3cr3t-t0ken-ABCDEF",
	};
	for (const char* file : files) {
		std::string path = temp / "game.json";
		WriteFile(path, file);
		KovaGameDescription description;
		std::string error;
		EXPECT_EQ(KovaGameDescription::Read(path, description, error), KovaGameDescription::STOP) << file;
		EXPECT_NE(error.find("game.json: line 1, column "), std::string::npos) << error;
		EXPECT_EQ(error.find("s3cr3t"), std::string::npos) << error;
		EXPECT_EQ(error.find("ABCDEF"), std::string::npos) << error;
		EXPECT_EQ(error.find("near"), std::string::npos) << error;
	}
}

TEST(GameDescriptionTest, WindowVsyncIsTrueOrFalse) {
	TestTempDir temp;
	const struct {
		const char* mFile;
		bool mOk;
		bool mVsync;         ///< after reading
		const char* mError;  ///< a part of the message
	} cases[] = {
		{"{}", true, true, ""},
		{"{\"window\": {\"vsync\": false}}", true, false, ""},
		{"{\"window\": {\"vsync\": true, \"width\": 640}}", true, true, ""},
		{"{\"window\": {\"vsync\": 0, \"width\": 640}}", false, true, "game.json: window \"vsync\" is not true or false"},
	};
	for (const auto& c : cases) {
		std::string path = temp / "game.json";
		WriteFile(path, c.mFile);
		KovaGameDescription description;
		std::string error;
		EXPECT_EQ(KovaGameDescription::Read(path, description, error) == KovaGameDescription::READ, c.mOk) << c.mFile;
		EXPECT_EQ(description.mWindow.mVsync, c.mVsync) << c.mFile;
		EXPECT_NE(error.find(c.mError), std::string::npos) << error;
	}
}

TEST(StoreSettingsTest, FromTheDescriptionAndTheEnvironment) {
	TestTempDir dir;
	std::string path = dir.Path() + "/game.json";
	std::ofstream(path) << "{\"store\":{\"appId\":4825,\"appKey\":\"" << kKey
	                    << "\",\"sessionService\":\"http://s:8080/index\",\"validationEndpoint\":\"http://g/v?channel\","
	                       "\"channel\":999001,\"timeoutSeconds\":5}}";
	unsetenv(KovaStoreSettings::APP_KEY_VARIABLE);
	KovaGameDescription description;
	const KovaStoreSettings& settings = description.mStore;
	std::string error, why;
	EXPECT_EQ(KovaGameDescription::Read(path, description, error), KovaGameDescription::READ) << error;
	EXPECT_EQ(settings.mAppId, 4825);
	EXPECT_EQ(settings.mChannel, "999001");
	EXPECT_EQ(settings.mTimeoutSeconds, 5);
	EXPECT_TRUE(settings.CanCheckLogins(why)) << why;
	// The environment's key wins; a malformed key is refused without being repeated.
	setenv(KovaStoreSettings::APP_KEY_VARIABLE, "SECRET-but-wrong", 1);
	EXPECT_EQ(KovaGameDescription::Read(path, description, error), KovaGameDescription::READ);
	unsetenv(KovaStoreSettings::APP_KEY_VARIABLE);
	EXPECT_EQ(settings.mAppKey, "SECRET-but-wrong");
	EXPECT_FALSE(settings.CanCheckLogins(why));
	EXPECT_EQ(why.find("SECRET"), std::string::npos);
	// Members of the wrong type are named.
	std::ofstream(path) << "{\"store\":{\"appId\":\"x\",\"appKey\":5}}";
	EXPECT_EQ(KovaGameDescription::Read(path, description, error), KovaGameDescription::SKIPPED);
	EXPECT_NE(error.find("\"appId\" is not an integer"), std::string::npos) << error;
	EXPECT_NE(error.find("\"appKey\" is not a string"), std::string::npos) << error;
}
