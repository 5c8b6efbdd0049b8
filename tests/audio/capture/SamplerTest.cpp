// SamplerTest.cpp: the microphone sampler's ring as scripts read it: slot sizes, the four
// sample forms, unknown forms, pausing, a sampler never prepared, and reads racing captures.
// Captured bytes are fed straight into the ring; the (dummy) device stays paused.
#include <support/LuaRig.h>
#include <audio/capture/KOVAAudioSampler.h>

#include <atomic>
#include <thread>

using audiotest::LuaRig;

TEST(SamplerTest, DefaultSlotIsOneSecondOfStereo) {
	LuaRig rig;
	testing::internal::CaptureStderr();
	rig.Run("m = KOVAAudioSampler.new() m:setFrequency(44100) m:setNumChannels(2) m:prepareBuffer(1.0, 5)");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "bufsize:176400\n");
	KOVAAudioSampler* sampler = rig.Global<KOVAAudioSampler>("m");
	ASSERT_TRUE(sampler && sampler->IsPrepared());
	EXPECT_EQ(sampler->GetSlotCount(), 5u);
	EXPECT_EQ(rig.String("m:read()"), "nil");
}

TEST(SamplerTest, ReadsTheOldestSlotInEachForm) {
	LuaRig rig;
	testing::internal::CaptureStderr();
	rig.Run("m = KOVAAudioSampler.new() m:setFrequency(16) m:setNumChannels(1) m:prepareBuffer(0.25, 4)");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "bufsize:8\n");
	KOVAAudioSampler* sampler = rig.Global<KOVAAudioSampler>("m");
	ASSERT_TRUE(sampler && sampler->IsPrepared());
	sampler->Resume();
	// Big-endian samples -32768, 1, 32767, -256: one slot each time.
	const uint8_t bytes[] = {0x80, 0x00, 0x00, 0x01, 0x7F, 0xFF, 0xFF, 0x00};
	for (int i = 0; i < 4; ++i) sampler->Capture(bytes, sizeof(bytes));
	rig.Run(R"(
		function join(t, scale)
			local s = {}
			for i, v in ipairs(t) do s[i] = tostring(v * (scale or 1)) end
			return table.concat(s, " ")
		end
	)");
	EXPECT_EQ(rig.String("join(m:read(), 32768)"), "-32768 1 32767 -256");  // sample / 32768
	EXPECT_EQ(rig.String("m:read('double')"), "nil");  // unknown: consumes nothing
	EXPECT_EQ(rig.String("join(m:read('short'))"), "-32768 1 32767 -256");
	EXPECT_EQ(rig.String("join(m:read('char'))"), "-128 0 127 -1");
	rig.Run("raw = m:read('raw')");
	EXPECT_EQ(rig.String("#raw .. ' ' .. raw:byte(1) .. ' ' .. raw:byte(2) .. ' ' .. raw:byte(3)"), "8 0 128 1");
	EXPECT_EQ(rig.String("m:read('short')"), "nil");

	// A partial capture waits for the rest of its slot; paused captures are dropped.
	sampler->Capture(bytes, 4);
	EXPECT_EQ(rig.String("m:read('short')"), "nil");
	sampler->Capture(bytes + 4, 4);
	EXPECT_EQ(rig.String("join(m:read('short'))"), "-32768 1 32767 -256");
	rig.Run("m:pause()");
	sampler->Capture(bytes, sizeof(bytes));
	EXPECT_EQ(rig.String("m:read('short')"), "nil");
	rig.Run("m:resume()");
	sampler->Capture(bytes, sizeof(bytes));
	EXPECT_EQ(rig.String("join(m:read('short'))"), "-32768 1 32767 -256");
}

TEST(SamplerTest, UnpreparedSamplerReadsNothingAndCannotStart) {
	LuaRig rig;
	testing::internal::CaptureStdout();
	rig.Run("m = KOVAAudioSampler.new() assert(m:read() == nil) m:start() m:stop() m:pause() m:resume()");
	rig.Run("n = KOVAAudioSampler.new() n:prepareBuffer(1, 5)");  // no rate nor channels set
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "AudioQueueStart failed\nAudioQueueNewInput failed\n");
}

TEST(SamplerTest, ReadsNeverSeeASlotHalfWritten) {
	LuaRig rig;
	testing::internal::CaptureStderr();
	rig.Run("m = KOVAAudioSampler.new() m:setFrequency(8000) m:setNumChannels(2) m:prepareBuffer(0.5, 3)");
	testing::internal::GetCapturedStderr();
	KOVAAudioSampler* sampler = rig.Global<KOVAAudioSampler>("m");
	ASSERT_TRUE(sampler && sampler->IsPrepared());
	sampler->Resume();
	// The writer laps the reader constantly; every slot it writes holds one byte value.
	std::atomic<bool> running{true};
	std::thread writer([&] {
		std::vector<uint8_t> slot(sampler->GetSlotSize());
		for (uint8_t value = 0; running; ++value) {
			std::fill(slot.begin(), slot.end(), value);
			sampler->Capture(slot.data(), slot.size());
		}
	});
	rig.Run(R"(
		local reads = 0
		while reads < 200 do
			local raw = m:read('raw')
			if raw then
				reads = reads + 1
				assert(#raw == 16000)
				assert(raw == string.rep(raw:sub(1, 1), #raw), "torn slot")
			end
		end
	)");
	running = false;
	writer.join();
}
