// OrvoClassesTest.cpp: the audio Lua classes against the offline engine, where renders are
// exact: sounds from sample buffers the script dropped or refilled, files loaded by path in
// memory and streamed, files from a mounted archive, and the messages of paths that fail.
#include <support/AudioFixtures.h>
#include <support/LuaRig.h>
#include <support/TestTempDir.h>
#include <core/files/ZipTestWriter.h>
#include <audio/lua/KOVAOrvoSound.h>
#include <audio/sounds/Sound.h>
#include <audio/sources/BufferedAudioSource.h>

#include <sys/stat.h>
#include <unistd.h>
#include <climits>

using namespace audiotest;

TEST(OrvoClassesTest, SoundKeepsPlayingTheBufferTheScriptDropped) {
	Engine().setVolume(1.0f);
	LuaRig rig;
	rig.Run(R"(
		local buffer = KOVAOrvoSampleBuffer.new()
		buffer:prepareBuffer(2, 4, 44100)
		buffer:setData({1, 1, 1, 1, 1, 1, 1, 1}, 1)
		sound = KOVAOrvoSound.new()
		sound:load(buffer)
		sound:play()
		keep = buffer
	)");
	EXPECT_EQ(Render(1), (std::vector<int16_t>{23106, 23106}));
	// Refilled in place: heard at once.
	rig.Run("keep:setData({2, 2}, 3)");
	EXPECT_EQ(Render(1), (std::vector<int16_t>{27670, 27670}));
	// Replaced samples and a dropped buffer: the sound still reads the block it was made
	// with, which it keeps alive.
	rig.Run("keep:prepareBuffer(1, 1, 10) keep = nil collectgarbage() collectgarbage()");
	EXPECT_EQ(Render(3), (std::vector<int16_t>{23106, 23106, 23106, 23106, 0, 0}));
	EXPECT_EQ(rig.String("sound:isPlaying()"), "false");  // played to its end
	rig.Run("sound = nil collectgarbage() collectgarbage()");
	EXPECT_EQ(Engine().system().mixer().soundCount(), 0u);
}

TEST(OrvoClassesTest, FilesLoadByPathInMemoryOrStreamed) {
	Engine().setVolume(1.0f);
	TempFolder folder;
	WriteWav(folder.File("half.wav"), RATE, 1, std::vector<float>(RATE / 2, 0.5f));
	WriteOgg(folder.File("tones.ogg"), RATE, 2, StereoTones(RATE, 1.0));
	LuaRig rig;
	rig.Run("folder = '" + folder.File("") + "'");
	rig.Run(R"(
		wav = KOVAOrvoSound.new()
		wav:load(folder .. "half.wav")
		ogg = KOVAOrvoSound.new()
		ogg:load(folder .. "tones.ogg", false)
		buffer = KOVAOrvoSampleBuffer.new()
		buffer:load(folder .. "tones.ogg")
	)");
	EXPECT_EQ(rig.String("wav:getLength()"), "0.5");
	EXPECT_EQ(rig.String("math.floor(ogg:getLength() * 1000 + 0.5)"), "1000");
	EXPECT_EQ(rig.String("select(2, buffer:getInfo()) .. ' ' .. select(3, buffer:getInfo())"), "2 44100");
	KOVAOrvoSound* wav = rig.Global<KOVAOrvoSound>("wav");
	KOVAOrvoSound* ogg = rig.Global<KOVAOrvoSound>("ogg");
	ASSERT_TRUE(wav && wav->GetSound() && ogg && ogg->GetSound());
	EXPECT_TRUE(wav->GetSound()->source()->isInMemory());
	EXPECT_FALSE(ogg->GetSound()->source()->isInMemory());
	rig.Run("wav:play()");
	EXPECT_EQ(Render(1), (std::vector<int16_t>{16391, 16391}));
	rig.Run("wav:stop()");
}

// Regression: the loaders' file check asked the system, so a sound, an XML file and grammar
// files in a zip mounted as a folder were "File not found", though textures and listings
// found them. A game's assets packed in one archive: each loads from it, and the sound plays
// from it, decoded whole and streamed (stored and deflated entries).
TEST(OrvoClassesTest, ASoundAnXmlFileAndGrammarFilesLoadFromAMountedArchive) {
	Engine().setVolume(1.0f);
	TempFolder folder;
	WriteWav(folder.File("tone.wav"), RATE, 1, std::vector<float>(RATE / 2, 0.5f));
	WriteOgg(folder.File("tones.ogg"), RATE, 2, StereoTones(RATE, 1.0));
	WriteFile(folder.File("assets.zip"), BuildTestZip({
		{"sfx/tone.wav", ReadFile(folder.File("tone.wav"))},
		{"sfx/packed.wav", ReadFile(folder.File("tone.wav")), true},
		{"music/tones.ogg", ReadFile(folder.File("tones.ogg")), true},
		{"data/level.xml", "<level name='one'><wave count='3'/><wave count='5'/></level>", true},
		{"grammar/pair.tables", ReadFile(KOVA_TEST_DATA_DIR "/grammar/pair.tables")},
		{"grammar/input.txt", "abc def"},
	}));
	LuaRig rig;
	rig.Run("folder = '" + folder.File("") + "' home = KOVAFileSystem.getWorkingDirectory()");
	rig.Run(R"(
		assert(KOVAFileSystem.mountVirtualDirectory(folder .. "pack", folder .. "assets.zip"))
		-- Paths relative to a working directory inside the mount, as a game sets it.
		assert(KOVAFileSystem.setWorkingDirectory(folder .. "pack"))
		whole = KOVAOrvoSound.new()
		whole:load("sfx/tone.wav")
		streamed = KOVAOrvoSound.new()
		streamed:load("sfx/packed.wav", false)
		music = KOVAOrvoSound.new()
		music:load(folder .. "pack/music/tones.ogg", false)
		level = KOVAXmlParser.parseFile("data/level.xml")
		assert(level.attributes.name == "one" and level.children.wave[2].attributes.count == "5")
		words = {}
		parser = KOVAParser.new()
		parser:loadRules("grammar/pair.tables")
		parser:loadFile("grammar/input.txt")
		parser:setCallbacks(nil, nil, function(_, _, text) words[#words + 1] = text end)
		parser:traverse()
		assert(table.concat(words, " ") == "abc def", table.concat(words, " "))
	)");
	EXPECT_EQ(rig.String("whole:getLength()"), "0.5");
	EXPECT_EQ(rig.String("streamed:getLength()"), "0.5");
	EXPECT_EQ(rig.String("math.floor(music:getLength() * 1000 + 0.5)"), "1000");
	KOVAOrvoSound* whole = rig.Global<KOVAOrvoSound>("whole");
	KOVAOrvoSound* streamed = rig.Global<KOVAOrvoSound>("streamed");
	KOVAOrvoSound* music = rig.Global<KOVAOrvoSound>("music");
	ASSERT_TRUE(whole && whole->GetSound() && streamed && streamed->GetSound() && music && music->GetSound());
	EXPECT_TRUE(whole->GetSound()->source()->isInMemory());
	EXPECT_FALSE(streamed->GetSound()->source()->isInMemory());
	EXPECT_FALSE(music->GetSound()->source()->isInMemory());
	rig.Run("whole:play()");
	EXPECT_EQ(Render(1), (std::vector<int16_t>{16391, 16391}));
	rig.Run("whole:stop() streamed:play()");
	ASSERT_TRUE(WaitForFrames(streamed->GetSound(), RATE / 4));
	EXPECT_EQ(Render(1), (std::vector<int16_t>{16391, 16391}));
	rig.Run("streamed:stop() music:play()");
	ASSERT_TRUE(WaitForFrames(music->GetSound(), RATE / 4));
	std::vector<int16_t> tones = Render(RATE / 8);
	EXPECT_GT(*std::max_element(tones.begin(), tones.end()), 8000);
	rig.Run("music:stop()");
	rig.Run("KOVAFileSystem.setWorkingDirectory(home) KOVAFileSystem.mountVirtualDirectory(folder .. 'pack')");
}

// Regression: the mixer shares a decoded sound among loads of one path, and compared the
// paths as the script wrote them: "s.wav" loaded from a second working directory played the
// first folder's file.
TEST(OrvoClassesTest, OneRelativePathInTwoWorkingDirectoriesIsTwoSounds) {
	Engine();
	TempFolder folder;
	ASSERT_EQ(mkdir(folder.File("a").c_str(), 0700), 0);
	ASSERT_EQ(mkdir(folder.File("b").c_str(), 0700), 0);
	WriteWav(folder.File("a/s.wav"), RATE, 1, std::vector<float>(RATE / 2, 0.5f));
	WriteWav(folder.File("b/s.wav"), RATE, 1, std::vector<float>(RATE / 4, 0.5f));
	LuaRig rig;
	rig.Run("folder = '" + folder.File("") + "' home = KOVAFileSystem.getWorkingDirectory()");
	rig.Run(R"(
		first, second = KOVAOrvoSound.new(), KOVAOrvoSound.new()
		KOVAFileSystem.setWorkingDirectory(folder .. "a")
		first:load("s.wav")
		KOVAFileSystem.setWorkingDirectory(folder .. "b")
		second:load("s.wav")
		KOVAFileSystem.setWorkingDirectory(home)
	)");
	EXPECT_EQ(rig.String("first:getLength() .. ' ' .. second:getLength()"), "0.5 0.25");
}

// Regression: a sound decoded whole was shared by its path alone, so a file written again, or
// a folder remounted from another archive, loaded as the 1 s sound its 3 s file replaced.
TEST(OrvoClassesTest, ARewrittenOrRemountedFileIsDecodedAnew) {
	Engine();
	TempFolder folder;
	WriteWav(folder.File("s.wav"), RATE, 1, std::vector<float>(RATE, 0.25f));
	WriteFile(folder.File("one.zip"), BuildTestZip({{"s.wav", ReadFile(folder.File("s.wav"))}}));
	LuaRig rig;
	rig.Run("folder = '" + folder.File("") + "'");
	auto load = [&rig](const char* name, const char* path) {
		rig.Run(std::string(name) + " = KOVAOrvoSound.new() " + name + ":load(folder .. '" + path + "')");
		KOVAOrvoSound* sound = rig.Global<KOVAOrvoSound>(name);
		return sound && sound->GetSound() ? sound->GetSound()->source() : nullptr;
	};
	ORVO::BufferedAudioSource* before = load("before", "s.wav");
	WriteWav(folder.File("s.wav"), RATE, 1, std::vector<float>(3 * RATE, 0.25f));
	WriteFile(folder.File("three.zip"), BuildTestZip({{"s.wav", ReadFile(folder.File("s.wav"))}}));
	ORVO::BufferedAudioSource* after = load("after", "s.wav");
	ORVO::BufferedAudioSource* again = load("again", "s.wav");
	EXPECT_EQ(rig.String("before:getLength() .. ' ' .. after:getLength() .. ' ' .. again:getLength()"), "1 3 3");
	EXPECT_NE(before, after);
	EXPECT_EQ(after, again);  // the same file is still decoded once

	rig.Run("KOVAFileSystem.mountVirtualDirectory(folder .. 'pack', folder .. 'one.zip')");
	before = load("before", "pack/s.wav");
	rig.Run("KOVAFileSystem.mountVirtualDirectory(folder .. 'pack', folder .. 'three.zip')");
	after = load("after", "pack/s.wav");
	again = load("again", "pack/s.wav");
	EXPECT_EQ(rig.String("before:getLength() .. ' ' .. after:getLength() .. ' ' .. again:getLength()"), "1 3 3");
	EXPECT_NE(before, after);
	EXPECT_EQ(after, again);
	rig.Run("KOVAFileSystem.mountVirtualDirectory(folder .. 'pack')");
}

TEST(OrvoClassesTest, PathsThatFailReportAndLeaveTheSoundEmpty) {
	Engine();
	TempFolder folder;
	WriteText(folder.File("bad.ogg"), "not an ogg file");
	LuaRig rig;
	char cwd[PATH_MAX];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);

	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	rig.Run("s = KOVAOrvoSound.new() s:load('missing-sound.wav')");
	rig.Run("assert(select('#', s:isPlaying()) == 0)");
	rig.Run("s:load('" + folder.File("bad.ogg") + "')");
	rig.Run("assert(select('#', s:isPlaying()) == 0)");
	rig.Run("b = KOVAOrvoSampleBuffer.new() b:load('missing-sound.wav')");
	std::string out = testing::internal::GetCapturedStdout();
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(out.find(std::string("File not found: ") + cwd + "/missing-sound.wav"), std::string::npos) << out;
	EXPECT_NE(out.find("error creating sample buffer\n"), std::string::npos) << out;
	EXPECT_NE(err.find("Error opening " + folder.File("bad.ogg") + " for decoding...\n"), std::string::npos) << err;
}

// A sound referred to only by a local is collected and falls silent, as specified; the log
// names its file so the game's author finds why the music stopped. Stopped sounds, and sounds
// still playing when the context closes, go quietly.
TEST(OrvoClassesTest, APlayingSoundCollectedFallsSilentAndLogsOneLineNamingItsFile) {
	Engine().setVolume(1.0f);
	TempFolder folder;
	WriteWav(folder.File("music.wav"), RATE, 1, std::vector<float>(RATE / 2, 0.5f));
	WriteWav(folder.File("quiet.wav"), RATE, 1, std::vector<float>(RATE / 2, 0.5f));
	const std::string line = "a playing sound was collected and stopped: ";
	{
		LuaRig rig;
		rig.Run("folder = '" + folder.File("") + "'");
		rig.Run(R"(
			local music = KOVAOrvoSound.new()
			music:load(folder .. "music.wav")
			music:play()
			local quiet = KOVAOrvoSound.new()
			quiet:load(folder .. "quiet.wav")
			quiet:play()
			quiet:stop()
		)");
		EXPECT_EQ(Render(1), (std::vector<int16_t>{16391, 16391}));
		testing::internal::CaptureStdout();
		rig.Run("collectgarbage() collectgarbage()");
		std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(Engine().system().mixer().soundCount(), 0u);
		EXPECT_EQ(Render(1), (std::vector<int16_t>{0, 0}));
		EXPECT_NE(out.find(line + folder.File("music.wav") + " (keep a reference to a sound while it plays)\n"),
		          std::string::npos) << out;
		EXPECT_EQ(out.find(line), out.rfind(line)) << "one line: " << out;
		EXPECT_EQ(out.find("quiet.wav"), std::string::npos) << out;

		rig.Run("kept = KOVAOrvoSound.new() kept:load(folder .. 'music.wav') kept:play()");
		testing::internal::CaptureStdout();
	}
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(out.find(line), std::string::npos) << "closing the context is no collection: " << out;
	EXPECT_EQ(Engine().system().mixer().soundCount(), 0u);
}
