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
