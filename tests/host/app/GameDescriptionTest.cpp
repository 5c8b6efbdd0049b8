// GameDescriptionTest.cpp: game.json: what it names, and how a bad one is reported.
#include <host/app/KovaGameDescription.h>
#include <support/TestTempDir.h>
#include <gtest/gtest.h>

TEST(GameDescriptionTest, MembersFillTheApplicationAndFaultsAreNamed) {
	TestTempDir temp;
	const struct {
		const char* mFile;  ///< null: no file
		bool mOk;
		const char* mNames;  ///< name|id|version|key after reading
		const char* mError;  ///< a part of the message
	} cases[] = {
		{nullptr, true, "|||kova-device-id", ""},
		{"{\"CFBundleDisplayName\": \"G\", \"CFBundleIdentifier\": \"g.id\", \"CFBundleShortVersionString\": \"2\", "
		 "\"deviceIdKey\": \"k\", \"other\": 1}",
		 true, "G|g.id|2|k", ""},
		{"{\"CFBundleDisplayName\": 5, \"CFBundleIdentifier\": \"kept\"}", false, "|kept||kova-device-id",
		 "game.json: \"CFBundleDisplayName\" is not a string"},
		{"{\n\"CFBundleDisplayName\": }", false, "|||kova-device-id", "game.json: line 2: "},
		{"[\"a list\"]", false, "|||kova-device-id", "is not a JSON object"},
	};
	for (const auto& c : cases) {
		std::string path = temp / "game.json";
		remove(path.c_str());
		if (c.mFile) WriteFile(path, c.mFile);
		KOVAAppInfo app;
		std::string error;
		EXPECT_EQ(KovaGameDescription::Read(path, app, error), c.mOk) << (c.mFile ? c.mFile : "(none)");
		EXPECT_EQ(app.mDisplayName + "|" + app.mIdentifier + "|" + app.mVersion + "|" + app.mDeviceIdKey, c.mNames);
		EXPECT_NE(error.find(c.mError), std::string::npos) << error;
	}
}

TEST(GameDescriptionTest, WindowSettingsReadVsyncAndNameFaults) {
	TestTempDir temp;
	const struct {
		const char* mFile;  ///< null: no file
		bool mOk;
		bool mVsync;        ///< after reading, starting from true
		const char* mError; ///< a part of the message
	} cases[] = {
		{nullptr, true, true, ""},
		{"{\"CFBundleDisplayName\": \"G\"}", true, true, ""},
		{"{\"window\": {\"vsync\": false}}", true, false, ""},
		{"{\"window\": {\"vsync\": true, \"other\": 1}}", true, true, ""},
		{"{\"window\": {\"vsync\": 0}}", false, true, "game.json: \"window.vsync\" is not true or false"},
		{"{\"window\": false}", false, true, "game.json: \"window\" is not an object"},
		{"{\"window\": ", false, true, "game.json: line 1: "},
	};
	for (const auto& c : cases) {
		std::string path = temp / "game.json";
		remove(path.c_str());
		if (c.mFile) WriteFile(path, c.mFile);
		KovaWindowSettings window;
		std::string error;
		EXPECT_EQ(KovaGameDescription::ReadWindow(path, window, error), c.mOk) << (c.mFile ? c.mFile : "(none)");
		EXPECT_EQ(window.mVsync, c.mVsync) << (c.mFile ? c.mFile : "(none)");
		EXPECT_NE(error.find(c.mError), std::string::npos) << error;
	}
}
