// BufferedAudioSource.cpp: pulling frames for the mixer, looping, seeking, loading whole files
// and the streaming refill. Lock order: source lock, then decoder lock; the streaming thread
// decodes with only the decoder lock held and drops what a seek made stale.
#include <audio/sources/BufferedAudioSource.h>
#include <audio/streaming/RefillThread.h>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ORVO {

namespace {

/// The frame at seconds (rounded through a 32-bit float, as loop points are), never negative
/// and saturating instead of overflowing for absurd lengths or rates.
uint64_t FrameAt(double seconds, double rate) {
	double frame = (double)(float)seconds * rate;
	if (!(frame > 0.0)) return 0;
	if (frame >= 9.2e18) return (uint64_t)9.2e18;
	return (uint64_t)frame;
}

} // namespace

//----------------------------------------------------------------//
// Opening

void BufferedAudioSource::finishDecoder() {
	RLockGuard guard(mDecoderLock);
	closeDecoder();
}

void BufferedAudioSource::detachStream() {
	if (mStreaming.exchange(false)) RefillThread::instance().remove(this);
	finishDecoder();
}

bool BufferedAudioSource::openBuffersBase(const char* path, bool inMemory) {
	uint32_t channels = channelCount();
	double rate = frameRate();
	if (channels == 0 || channels > MAX_CHANNELS || !(rate >= 1.0 && rate <= MAX_FRAME_RATE)) {
		fprintf(stderr, "Unsupported sound format in %s\n", path);
		finishDecoder();
		return false;
	}

	if (inMemory) {
		double total = std::floor(rate * durationSeconds());
		if (!(total >= 0.0) || total * channels > (double)MAX_MEMORY_SAMPLES) {
			fprintf(stderr, "Cannot load %s into memory: too long\n", path);
			finishDecoder();
			return false;
		}
		uint64_t frames = (uint64_t)total;
		{
			RLockGuard guard(mLock);
			if (mBuffer.owns()) mBuffer.makeZeroed(channels, (uint32_t)frames);
		}
		frames = std::min<uint64_t>(frames, mBuffer.sampleCount() / channels);
		// The source is not in the mixer yet: nothing else reads the buffer while it fills.
		float* data = mBuffer.data();
		uint64_t chunk = std::max<uint64_t>(1, (uint64_t)rate);
		uint64_t written = 0;
		while (written < frames) {
			uint32_t ask = (uint32_t)std::min(chunk, frames - written);
			int64_t n = decodeMore(data + written * channels, ask);
			if (n <= 0) break;
			written += std::min<uint64_t>((uint64_t)n, ask);
		}
		mEndOfData = true;
		mInMemory = true;
		finishDecoder();
		return true;
	}

	{
		RLockGuard guard(mLock);
		mBuffer.makeOwned(channels, (uint32_t)(2.0 * rate));
		mEndOfData = false;
		mPendingSeek = -1;
		mDecodeFrame = 0;
		mWraps.clear();
		mWraps.reserve(8);
		mStreaming = true;
	}
	RefillThread::instance().add(this);
	return true;
}

//----------------------------------------------------------------//
// The render thread's side

int64_t BufferedAudioSource::pullFrames(float* out, uint32_t channels, uint32_t frames, PlayPosition& position) {
	RLockGuard guard(mLock);
	uint32_t sourceChannels = channelCount();
	double rate = frameRate();
	if (sourceChannels == 0 || !(rate > 0.0) || frames == 0) return 0;
	bool inMemory = mInMemory;

	// A stream's refill looped back here: what follows starts at the loop start.
	while (!inMemory && !mWraps.empty() && mWraps.front().mOffset == 0) {
		position.mFrame = mWraps.front().mFrame;
		mWraps.erase(mWraps.begin());
	}

	// At most two rounds: a wrap to the loop start, then the copy from there, so a sound held in
	// memory loops without a gap.
	for (int round = 0; round < 2; ++round) {
		uint64_t stored = mBuffer.sampleCount() / sourceChannels;
		uint64_t available = inMemory ? (position.mFrame < stored ? stored - position.mFrame : 0) : stored;
		uint64_t loopEnd = FrameAt(position.mLoopEnd, rate);

		// Streams loop inside their refill; one that had ended before it was told to loop
		// seeks back here.
		bool wrap = false;
		if (position.mLooping && round == 0) {
			wrap = (available == 0 && mEndOfData) || (inMemory && loopEnd > 0 && position.mFrame >= loopEnd);
		}
		if (wrap) {
			seekLocked(position.mLoopStart);
			position.mFrame = FrameAt(position.mLoopStart, rate);
			// A stream has just dropped its frames and refills from the loop start.
			if (!inMemory) return -1;
			continue;
		}
		if (available == 0) break;

		uint64_t n = std::min<uint64_t>(available, frames);
		// A loop ends exactly at its end point.
		if (inMemory && position.mLooping && loopEnd > position.mFrame) n = std::min<uint64_t>(n, loopEnd - position.mFrame);
		if (!inMemory && !mWraps.empty()) n = std::min<uint64_t>(n, mWraps.front().mOffset);
		const float* data = mBuffer.data() + (inMemory ? position.mFrame * sourceChannels : 0);
		for (uint32_t c = 0; c < channels; ++c) {
			// A mono source feeds every output channel; extra source channels are not heard.
			const float* in = data + (sourceChannels == 1 ? 0 : std::min(c, sourceChannels - 1));
			float* dst = out + (size_t)c * n;
			for (uint64_t k = 0; k < n; ++k) dst[k] = in[k * sourceChannels];
		}
		position.mFrame += n;
		if (!inMemory) {
			mBuffer.erase(n);
			for (StreamWrap& w : mWraps) w.mOffset -= n;
			if (mBuffer.sampleCount() / sourceChannels <= (uint64_t)rate) RefillThread::instance().wake();
		}
		return (int64_t)n;
	}

	// Nothing to copy. Data held in memory, or a stream whose decoder has ended, is finished;
	// a stream still decoding is only waiting for its refill.
	if (mEndOfData) return 0;
	RefillThread::instance().wake();
	return -1;
}

void BufferedAudioSource::seekFrame(double seconds) {
	RLockGuard guard(mLock);
	seekLocked(seconds);
}

void BufferedAudioSource::seekLocked(double seconds) {
	double duration = durationSeconds();
	if (!(seconds > 0.0)) seconds = 0.0;
	if (seconds > duration) seconds = duration;
	if (mInMemory) return;  // a sound's position lives in its own play position
	seekFrameLocked((uint64_t)(seconds * frameRate()));
}

void BufferedAudioSource::seekFrameLocked(uint64_t frame) {
	double rate = frameRate();
	double end = durationSeconds() * rate;
	if ((double)frame > end) frame = (uint64_t)end;
	mBuffer.clear();
	mWraps.clear();
	mPendingSeek = (int64_t)frame;
	++mGeneration;
	if ((double)frame < end) mEndOfData = false;
	if (mStreaming) RefillThread::instance().wake();
}

void BufferedAudioSource::setStreamLoop(const PlayPosition& loop, uint64_t frame) {
	RLockGuard guard(mLock);
	if (mInMemory) return;
	bool same = loop.mLooping == mStreamLoop.mLooping && loop.mLoopStart == mStreamLoop.mLoopStart &&
	            loop.mLoopEnd == mStreamLoop.mLoopEnd;
	if (same) return;
	mStreamLoop.mLooping = loop.mLooping;
	mStreamLoop.mLoopStart = loop.mLoopStart;
	mStreamLoop.mLoopEnd = loop.mLoopEnd;
	if (mStreaming) seekFrameLocked(frame);
}

uint64_t BufferedAudioSource::storedFrames() {
	RLockGuard guard(mLock);
	uint32_t channels = channelCount();
	return channels ? mBuffer.sampleCount() / channels : 0;
}

void BufferedAudioSource::copyStored(std::vector<float>& out) {
	RLockGuard guard(mLock);
	const float* data = mBuffer.data();
	out.assign(data, data + mBuffer.sampleCount());
}

//----------------------------------------------------------------//
// The streaming thread's side

void BufferedAudioSource::refill(std::vector<float>& scratch) {
	uint32_t channels;
	uint64_t need;
	uint64_t generation;
	int64_t seekTo;
	uint64_t decodeFrame;
	bool looping;
	uint64_t loopStart;
	uint64_t loopEnd;  // 0: the end of the data
	{
		RLockGuard guard(mLock);
		channels = channelCount();
		if (channels == 0 || mInMemory) return;
		double rate = frameRate();
		uint64_t target = (uint64_t)(2.0 * rate);
		uint64_t half = target / 2;
		uint64_t stored = mBuffer.sampleCount() / channels;
		seekTo = mPendingSeek;
		mPendingSeek = -1;
		generation = mGeneration;
		if (seekTo < 0 && (stored >= half || mEndOfData)) return;
		need = stored < target ? target - stored : 0;
		decodeFrame = seekTo >= 0 ? (uint64_t)seekTo : mDecodeFrame;
		looping = mStreamLoop.mLooping;
		loopStart = FrameAt(mStreamLoop.mLoopStart, rate);
		loopEnd = FrameAt(mStreamLoop.mLoopEnd, rate);
	}

	if (seekTo >= 0) seekDecoder((uint64_t)seekTo);
	if (scratch.size() < channels * need) scratch.resize(channels * need);
	std::vector<StreamWrap> wraps;
	uint64_t remaining = need;
	bool ended = false;
	int emptyWraps = 0;  // wraps in a row that decoded nothing: the loop cannot be decoded
	while (remaining > 0) {
		uint64_t done = need - remaining;
		bool atLoopEnd = looping && loopEnd > 0 && decodeFrame >= loopEnd;
		if (!atLoopEnd) {
			uint64_t ask = remaining;
			if (looping && loopEnd > 0) ask = std::min(ask, loopEnd - decodeFrame);
			int64_t n = decodeMore(scratch.data() + done * channels, (uint32_t)ask);
			if (n > 0) {
				uint64_t got = std::min<uint64_t>((uint64_t)n, ask);
				remaining -= got;
				decodeFrame += got;
				emptyWraps = 0;
				continue;
			}
		}
		// The end of the data or of the loop. A loop goes on from its start right here, so the
		// frames after the wrap follow the last ones before it without a gap.
		if (!looping || ++emptyWraps > 1) {
			ended = true;
			break;
		}
		seekDecoder(loopStart);
		decodeFrame = loopStart;
		wraps.push_back({done, loopStart});
	}
	uint64_t decoded = need - remaining;

	RLockGuard guard(mLock);
	// A seek while this pass decoded made its frames stale; the seek's own pass follows.
	if (generation != mGeneration) return;
	uint64_t stored = mBuffer.sampleCount() / channels;
	if (decoded > 0) mBuffer.putData(scratch.data(), channels * decoded);
	for (StreamWrap wrap : wraps) {
		wrap.mOffset += stored;
		mWraps.push_back(wrap);
	}
	mDecodeFrame = decodeFrame;
	if (ended) mEndOfData = true;
}

} // namespace ORVO
