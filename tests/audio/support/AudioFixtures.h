// AudioFixtures.h: sound files made by the tests themselves (WAV through libsndfile, Ogg Vorbis
// through libvorbisenc) in a fresh temporary folder, and the offline engine every in-process
// audio test renders with.
#pragma once
#include <audio/engine/AudioEngine.h>
#include <audio/sounds/Sound.h>
#include <audio/sources/BufferedAudioSource.h>
#include <support/TestWait.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace audiotest {

constexpr uint32_t RATE = 44100;
constexpr uint32_t BUFFER_FRAMES = 1024;

/// The process's engine: offline (no device), so only the tests render.
inline ORVO::AudioEngine& Engine() {
	return *ORVO::AudioEngine::createOffline(RATE, BUFFER_FRAMES);
}

/// Renders frames of interleaved stereo through the engine's render step.
inline std::vector<int16_t> Render(uint32_t frames) {
	std::vector<int16_t> out((size_t)frames * 2);
	Engine().system().renderOutput(out.data(), frames, 2);
	return out;
}

/// A folder of its own under the system's temporary folder, removed with its files.
class TempFolder {
	std::string mPath;

public:
	TempFolder() {
		char pattern[] = "/tmp/kova-audio-XXXXXX";
		const char* made = mkdtemp(pattern);
		mPath = made ? made : "/tmp";
	}
	~TempFolder() { std::system(("rm -rf '" + mPath + "'").c_str()); }
	std::string File(const std::string& name) const { return mPath + "/" + name; }
};

/// Writes interleaved samples as a WAV file (32-bit float samples unless format says otherwise).
inline void WriteWav(const std::string& path, int rate, int channels, const std::vector<float>& samples,
                     int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) {
	SF_INFO info = {};
	info.samplerate = rate;
	info.channels = channels;
	info.format = format;
	SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
	ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
	sf_writef_float(file, samples.data(), (sf_count_t)(samples.size() / channels));
	sf_close(file);
}

/// Writes interleaved samples as an Ogg Vorbis file (quality 0.5).
inline void WriteOgg(const std::string& path, int rate, int channels, const std::vector<float>& samples) {
	FILE* out = fopen(path.c_str(), "wb");
	ASSERT_NE(out, nullptr);
	vorbis_info info;
	vorbis_info_init(&info);
	ASSERT_EQ(vorbis_encode_init_vbr(&info, channels, rate, 0.5f), 0);
	vorbis_comment comment;
	vorbis_comment_init(&comment);
	vorbis_dsp_state dsp;
	vorbis_analysis_init(&dsp, &info);
	vorbis_block block;
	vorbis_block_init(&dsp, &block);
	ogg_stream_state stream;
	ogg_stream_init(&stream, 1);

	ogg_packet header, headerComment, headerCode;
	vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
	ogg_stream_packetin(&stream, &header);
	ogg_stream_packetin(&stream, &headerComment);
	ogg_stream_packetin(&stream, &headerCode);
	ogg_page page;
	auto writePage = [&] {
		fwrite(page.header, 1, page.header_len, out);
		fwrite(page.body, 1, page.body_len, out);
	};
	while (ogg_stream_flush(&stream, &page)) writePage();

	size_t frames = samples.size() / channels;
	const size_t chunk = 1024;
	for (size_t at = 0;; at += chunk) {
		size_t n = at < frames ? std::min(chunk, frames - at) : 0;
		if (n > 0) {
			float** buffer = vorbis_analysis_buffer(&dsp, (int)n);
			for (size_t f = 0; f < n; ++f) {
				for (int c = 0; c < channels; ++c) buffer[c][f] = samples[(at + f) * channels + c];
			}
		}
		vorbis_analysis_wrote(&dsp, (int)n);  // 0: the end of the stream
		while (vorbis_analysis_blockout(&dsp, &block) == 1) {
			vorbis_analysis(&block, nullptr);
			vorbis_bitrate_addblock(&block);
			ogg_packet packet;
			while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
				ogg_stream_packetin(&stream, &packet);
				while (ogg_stream_pageout(&stream, &page)) writePage();
			}
		}
		if (n == 0) break;
	}
	while (ogg_stream_flush(&stream, &page)) writePage();

	ogg_stream_clear(&stream);
	vorbis_block_clear(&block);
	vorbis_dsp_clear(&dsp);
	vorbis_comment_clear(&comment);
	vorbis_info_clear(&info);
	fclose(out);
}

/// A stereo test signal: a 440 Hz sine on the left, 660 Hz on the right, at half amplitude.
inline std::vector<float> StereoTones(int rate, double seconds) {
	size_t frames = (size_t)(rate * seconds);
	std::vector<float> samples(frames * 2);
	for (size_t f = 0; f < frames; ++f) {
		double t = (double)f / rate;
		samples[2 * f] = (float)(0.5 * std::sin(2.0 * M_PI * 440.0 * t));
		samples[2 * f + 1] = (float)(0.5 * std::sin(2.0 * M_PI * 660.0 * t));
	}
	return samples;
}

inline void WriteText(const std::string& path, const char* text) {
	FILE* out = fopen(path.c_str(), "wb");
	ASSERT_NE(out, nullptr);
	fputs(text, out);
	fclose(out);
}

/// Waits until the streaming thread has decoded at least frames of the sound; false when it
/// seems hung.
inline bool WaitForFrames(ORVO::Sound* sound, uint64_t frames) {
	return WaitUntil([&] { return sound->source()->storedFrames() >= frames; });
}

} // namespace audiotest
