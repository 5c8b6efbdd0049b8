// OrvoClassesTest.cpp: the audio Lua classes against the offline engine, where renders are
// exact: sounds from sample buffers the script dropped or refilled, files loaded by path in
// memory and streamed, and the messages of paths that fail.
#include <support/AudioFixtures.h>
#include <support/LuaRig.h>
#include <audio/lua/KOVAOrvoSound.h>
#include <audio/sounds/Sound.h>
#include <audio/sources/BufferedAudioSource.h>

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
