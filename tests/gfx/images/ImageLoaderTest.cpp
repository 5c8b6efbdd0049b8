// ImageLoaderTest.cpp: background loads from scripts: the listener on the main thread after a
// bounded pump of frame updates, missing files, repeated calls, refused calls while loading (a
// load chained from the listener included), garbage collection during a load, images released,
// cleared or dropped while a worker decodes, stopping with jobs pending, one loader per context
// and paths fixed when the load is queued.
#include "ImageFixtures.h"
#include <aku/AKU.h>
#include <core/files/USFileUtil.h>
#include <core/lua/KOVALuaState.h>
#include <core/registry/KOVAGlobals.h>
#include <gfx/images/KOVAImageLoader.h>
#include <gfx/textures/KOVAImageTexture.h>

#include <gtest/gtest.h>
#include <lua.hpp>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

struct ImageLoaderTest : ::testing::Test {
	std::string mDir;
	std::string mSavedCwd;
	int mContext = 0;

	void SetUp() override {
		char cwd[4096];
		mSavedCwd = getcwd(cwd, sizeof(cwd)) ? cwd : "/";
		char path[] = "/tmp/kova_images_XXXXXX";
		mDir = std::string(mkdtemp(path)) + "/";
		fixtures::PNGFixture fixture;
		fixture.mWidth = 100;
		fixture.mHeight = 60;
		std::ofstream(mDir + "picture.png", std::ios::binary) << fixtures::EncodePNG(fixture);
		mContext = AKUNewContext();
		Run("picture = '" + mDir + "picture.png'");
	}

	void TearDown() override {
		AKUShutdown();
		if (chdir(mSavedCwd.c_str()) != 0) ADD_FAILURE() << "cannot return to " << mSavedCwd;
		std::string command = "rm -rf '" + mDir + "'";
		(void)system(command.c_str());
	}

	static void Run(const std::string& code) {
		ASSERT_EQ(AKURunMemoryChunk(code.data(), (int)code.size()), 0) << code;
	}

	static double Number(const char* name) {
		lua_State* L = AKUGetMainLuaState();
		lua_getglobal(L, name);
		double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : -1.0;
		lua_pop(L, 1);
		return value;
	}

	/// Runs frame updates until the Lua global is true (5 s at most); false on time-out.
	static bool PumpUntil(const char* global) {
		auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
		for (;;) {
			AKUUpdate();
			lua_State* L = AKUGetMainLuaState();
			lua_getglobal(L, global);
			bool set = lua_toboolean(L, -1) != 0;
			lua_pop(L, 1);
			if (set) return true;
			if (std::chrono::steady_clock::now() > end) return false;
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
	}

	static uint32_t JobCount() {
		KOVAImageLoader* loader = KOVAGlobals::GetGlobal<KOVAImageLoader>();
		return loader ? loader->GetJobCount() : 0;
	}
};

} // namespace

TEST_F(ImageLoaderTest, TheListenerGetsTheLoadedImageOnTheMainThread) {
	Run(R"(
		calls = 0
		function onLoad(image)
			calls = calls + 1
			width, height = image:getSize()
			sameImage = image == target
			done = true
		end
		target = KOVAImage.new()
		target:setListener(KOVAImage.EVENT_LOAD_END, onLoad)
		target:loadAsync(picture, KOVAImage.POW_TWO)
	)");
	ASSERT_TRUE(PumpUntil("done"));
	EXPECT_EQ(Number("width"), 128);
	EXPECT_EQ(Number("height"), 64);
	Run("assert(sameImage) assert(target:getFormat() == KOVAImage.COLOR_FMT_RGBA_8888)");

	// From a data buffer, likewise; the same image can load again once it came back. The
	// buffer's bytes as they were when the load was queued are decoded, even while the main
	// thread holds the buffer open through a stream.
	Run(R"(
		done = false
		local buffer = KOVADataBuffer.new()
		buffer:load(picture)
		stream = KOVADataBufferStream.new()
		assert(stream:open(buffer))
		target:loadFromBufferAsync(buffer, KOVAImage.QUANTIZE)
		buffer = nil
		collectgarbage('collect')
	)");
	ASSERT_TRUE(PumpUntil("done"));
	Run("stream:close()");
	EXPECT_EQ(Number("width"), 100);
	EXPECT_EQ(Number("calls"), 2);
	Run("assert(target:getFormat() == KOVAImage.COLOR_FMT_RGBA_4444)");
	EXPECT_EQ(JobCount(), 0u);
}

TEST_F(ImageLoaderTest, ImagesLoadingAtOnceAreEachHandedBackOnce) {
	Run(R"(
		heard = {}
		images = {}
		for i = 1, 6 do
			local image = KOVAImage.new()
			image:setListener(KOVAImage.EVENT_LOAD_END, function(image)
				assert(image == images[i])
				heard[i] = (heard[i] or 0) + 1
				local count = 0
				for _, n in pairs(heard) do count = count + n end
				done = count == 6
			end)
			image:loadAsync(picture)
			images[i] = image
		end
	)");
	ASSERT_TRUE(PumpUntil("done"));
	for (int i = 0; i < 10; ++i) AKUUpdate();
	Run("for i = 1, 6 do assert(heard[i] == 1, 'image ' .. i) assert(images[i]:getSize() == 100) end");
}

TEST_F(ImageLoaderTest, AMissingFileIsReportedOnTheMainThread) {
	Run(R"(
		local image = KOVAImage.new()
		image:setListener(KOVAImage.EVENT_LOAD_END, function(image)
			width, height = image:getSize()
			done = true
		end)
		image:loadAsync('no/such/picture.png')
	)");
	testing::internal::CaptureStdout();
	bool done = PumpUntil("done");
	std::string out = testing::internal::GetCapturedStdout();
	ASSERT_TRUE(done);
	EXPECT_NE(out.find("Couldn't open file: 'no/such/picture.png'"), std::string::npos) << out;
	EXPECT_EQ(Number("width"), 0);
	EXPECT_EQ(Number("height"), 0);
}

TEST_F(ImageLoaderTest, RepeatedAndEmptyCallsQueueNothingMore) {
	Run(R"(
		calls = 0
		image = KOVAImage.new()
		image:setListener(KOVAImage.EVENT_LOAD_END, function() calls = calls + 1 done = true end)
		image:loadFromBufferAsync(nil)
	)");
	EXPECT_EQ(JobCount(), 0u) << "no buffer: nothing queued";
	Run("image:loadAsync(picture) image:loadAsync(picture) image:loadFromBufferAsync(KOVADataBuffer.new())");
	EXPECT_EQ(JobCount(), 1u) << "the load under way stands";
	ASSERT_TRUE(PumpUntil("done"));
	for (int i = 0; i < 20; ++i) AKUUpdate();
	EXPECT_EQ(Number("calls"), 1);
}

TEST_F(ImageLoaderTest, CallsOnALoadingImageAreRefused) {
	Run(R"(
		image = KOVAImage.new()
		image:init(4, 4)
		image:setListener(KOVAImage.EVENT_LOAD_END, function() done = true end)
		image:loadAsync(picture)
		other = KOVAImage.new()
		other:init(4, 4)
	)");
	testing::internal::CaptureStdout();
	Run(R"(
		assert(select('#', image:getSize()) == 0, 'getSize answers while loading')
		assert(select('#', image:copy()) == 0)
		image:init(8, 8)
		image:fillRect(0, 0, 4, 4, 1, 1, 1, 1)
		image:load(picture)
		other:copyBits(image, 0, 0, 0, 0, 4, 4)
		assert(select('#', other:compare(image)) == 0)
	)");
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("loading in the background"), std::string::npos) << out;
	ASSERT_TRUE(PumpUntil("done"));
	Run("local w, h = image:getSize() assert(w == 100 and h == 60, 'the load was not disturbed')");
}

// A load started by the listener of the load before it used to lose its mark as that job
// was freed: the image answered while loading, took a third load, and a texture released
// meanwhile still got its pixels.
TEST_F(ImageLoaderTest, ALoadStartedByTheListenerKeepsItsMark) {
	Run(R"(
		calls = 0
		image = KOVAImageTexture.new()
		image:setListener(KOVAImage.EVENT_LOAD_END, function(image)
			calls = calls + 1
			if calls == 1 then
				image:loadAsync(picture)
				chained = true
			else
				done = true
			end
		end)
		image:loadAsync(picture)
	)");
	ASSERT_TRUE(PumpUntil("chained"));
	EXPECT_EQ(JobCount(), 1u);
	testing::internal::CaptureStdout();
	Run("sizes = select('#', image:getSize())");
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(Number("sizes"), 0) << "getSize answered while the chained load runs";
	EXPECT_NE(out.find("loading in the background"), std::string::npos) << out;
	Run("image:loadAsync(picture)");
	EXPECT_EQ(JobCount(), 1u) << "the load under way stands";
	Run("image:release()");
	ASSERT_TRUE(PumpUntil("done"));
	for (int i = 0; i < 10; ++i) AKUUpdate();
	EXPECT_EQ(Number("calls"), 2);
	Run("local w, h = image:getSize() assert(w == 0 and h == 0, 'the released texture got pixels: ' .. w)");
	EXPECT_EQ(JobCount(), 0u);
}

TEST_F(ImageLoaderTest, AnImageNobodyReferencesStaysAliveUntilItsLoadComesBack) {
	Run(R"(
		do
			local image = KOVAImage.new()
			image:setListener(KOVAImage.EVENT_LOAD_END, function(image)
				width = image:getSize()
				done = true
			end)
			image:loadAsync(picture)
		end
		collectgarbage('collect')
		collectgarbage('collect')
	)");
	ASSERT_TRUE(PumpUntil("done"));
	EXPECT_EQ(Number("width"), 100);
	Run("collectgarbage('collect')");
}

// What the main thread does to an image while a worker decodes its load touches nothing the
// worker writes (ThreadSanitizer checks): releasing an image texture or clearing an image
// cancels the load (the listener still hears of it, and finds the image empty); an image or a
// texture that Lua dropped gets its pixels. Each round acts at another point of the decode.
TEST_F(ImageLoaderTest, ImagesReleasedClearedOrDroppedWhileLoadingRaceWithNothing) {
	fixtures::PNGFixture fixture;  // decoding it takes a while
	fixture.mWidth = 1024;
	fixture.mHeight = 512;
	std::ofstream(mDir + "large.png", std::ios::binary) << fixtures::EncodePNG(fixture);
	Run("large = '" + mDir + "large.png'");
	Run(R"(
		heard, count = {}, 0
		function start(class, name)
			local image = class.new()
			image:setListener(KOVAImage.EVENT_LOAD_END, function(image)
				local w, h = image:getSize()
				heard[name] = (heard[name] or '') .. w .. 'x' .. h .. ' '
				count = count + 1
				done = count == expected
			end)
			image:loadAsync(large)
			return image
		end
	)");
	const int rounds = 6;
	Run("expected = " + std::to_string(rounds * 5));
	for (int round = 0; round < rounds; ++round) {
		const std::string r = std::to_string(round);
		Run("released = start(KOVAImageTexture, 'released" + r + "') cleared = start(KOVAImage, 'cleared" + r + "')\n"
		    "start(KOVAImageTexture, 'droppedTexture" + r + "') start(KOVAImage, 'dropped" + r + "')\n"
		    "kept" + r + " = start(KOVAImage, 'kept" + r + "')");
		std::this_thread::sleep_for(std::chrono::milliseconds(4 * round));
		Run("released:release() collectgarbage('collect') collectgarbage('collect')");
		lua_State* L = AKUGetMainLuaState();
		lua_getglobal(L, "cleared");
		KOVAImage* cleared = KOVALuaState(L).GetLuaObject<KOVAImage>(-1, false);
		lua_pop(L, 1);
		ASSERT_NE(cleared, nullptr);
		cleared->Clear();
		EXPECT_TRUE(cleared->IsLoading()) << "the hand-back still comes";
	}
	ASSERT_TRUE(PumpUntil("done"));
	for (int round = 0; round < rounds; ++round) {
		const std::string r = std::to_string(round);
		Run("local function check(name, size) assert(heard[name] == size, name .. ': ' .. tostring(heard[name])) end\n"
		    "check('released" + r + "', '0x0 ') check('cleared" + r + "', '0x0 ')\n"
		    "check('droppedTexture" + r + "', '1024x512 ') check('dropped" + r + "', '1024x512 ')\n"
		    "check('kept" + r + "', '1024x512 ') assert(kept" + r + ":getRGBA(5, 5))");
	}
	// A released texture loads again.
	Run("done = false expected = count + 1 released:loadAsync(large)");
	ASSERT_TRUE(PumpUntil("done"));
	Run("assert(released:getSize() == 1024)");
	EXPECT_EQ(JobCount(), 0u);
}

TEST_F(ImageLoaderTest, StoppingWithJobsPendingDropsThem) {
	// Many loads, some from buffers, none handed back: removing the context must join the
	// workers and release every image and buffer (the sanitizer builds check the leaks).
	Run(R"(
		local buffer = KOVADataBuffer.new()
		buffer:load(picture)
		for i = 1, 40 do
			local image = KOVAImage.new()
			image:setListener(KOVAImage.EVENT_LOAD_END, function() error('handed back after stop') end)
			if i % 2 == 0 then image:loadAsync(picture, KOVAImage.PREMULTIPLY_ALPHA) else image:loadFromBufferAsync(buffer) end
		end
		collectgarbage('collect')
	)");
	EXPECT_GT(JobCount(), 0u);
	AKURemoveContext(mContext);
	EXPECT_FALSE(KOVAImage::IsAsyncLoaderRunning());
}

TEST_F(ImageLoaderTest, EachContextGetsOnlyItsOwnLoads) {
	Run(R"(
		image = KOVAImage.new()
		image:setListener(KOVAImage.EVENT_LOAD_END, function() done = true end)
		image:loadAsync(picture)
	)");
	int first = mContext;
	int second = AKUNewContext();
	Run("done = false");
	// Give the first context's load every chance to finish while the second one runs frames.
	for (int i = 0; i < 50; ++i) {
		AKUUpdate();
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	Run("assert(not done)");
	AKUSelectContext(first);
	EXPECT_EQ(JobCount(), 1u);
	ASSERT_TRUE(PumpUntil("done"));
	AKURemoveContext(second);
}

TEST_F(ImageLoaderTest, RelativePathsAreFixedWhenTheLoadIsQueued) {
	ASSERT_TRUE(USFileUtil::SetWorkingDirectory(mDir.c_str()));
	Run(R"(
		image = KOVAImage.new()
		image:setListener(KOVAImage.EVENT_LOAD_END, function(image) width = image:getSize() done = true end)
		image:loadAsync('picture.png')
	)");
	ASSERT_TRUE(USFileUtil::SetWorkingDirectory("/"));
	ASSERT_TRUE(PumpUntil("done"));
	EXPECT_EQ(Number("width"), 100);
}
