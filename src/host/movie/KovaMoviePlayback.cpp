// KovaMoviePlayback.cpp: the decoding thread, its picture queue and the sound's ring.
#include <host/movie/KovaMoviePlayback.h>
#include <algorithm>
#include <chrono>
#include <cstring>

//----------------------------------------------------------------//
// The sound

KovaMovieSoundSource::KovaMovieSoundSource(uint32_t rate) : mRate(rate) {
	mRing.resize((size_t)(CAPACITY_SECONDS * rate) * 2);
}

double KovaMovieSoundSource::Now() {
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void KovaMovieSoundSource::Push(const float* frames, size_t count) {
	std::lock_guard<std::mutex> guard(mRingLock);
	size_t capacity = mRing.size() / 2;
	if (capacity == 0) return;
	if (count > capacity) {
		mDropped += count - capacity;
		frames += (count - capacity) * 2;
		count = capacity;
	}
	if (mFrames + count > capacity) {
		size_t drop = mFrames + count - capacity;
		mHead = (mHead + drop) % capacity;
		mFrames -= drop;
		mDropped += drop;
	}
	for (size_t i = 0; i < count; ++i) {
		size_t at = (mHead + mFrames + i) % capacity;
		mRing[at * 2] = frames[i * 2];
		mRing[at * 2 + 1] = frames[i * 2 + 1];
	}
	mFrames += count;
}

KovaMovieSoundSource::Progress KovaMovieSoundSource::GetProgress() {
	std::lock_guard<std::mutex> guard(mRingLock);
	return mProgress;
}

int64_t KovaMovieSoundSource::pullFrames(float* out, uint32_t channels, uint32_t frames, ORVO::PlayPosition& position) {
	std::lock_guard<std::mutex> guard(mRingLock);
	size_t n = std::min<size_t>(frames, mFrames);
	if (n == 0) return mEndOfData.load() ? 0 : -1;
	size_t capacity = mRing.size() / 2;
	// Planar out: channel c's n frames at c × n; channels past the two repeat them.
	for (uint32_t c = 0; c < channels; ++c) {
		float* dst = out + (size_t)c * n;
		for (size_t i = 0; i < n; ++i) dst[i] = mRing[((mHead + i) % capacity) * 2 + (c & 1)];
	}
	mHead = (mHead + n) % capacity;
	mFrames -= n;
	position.mFrame += n;
	mProgress.mBefore = mProgress.mAfter;
	mProgress.mAfter += n;
	mProgress.mPullTime = Now();
	return (int64_t)n;
}

//----------------------------------------------------------------//
// The playback

KovaMoviePlayback::KovaMoviePlayback(const std::string& path, uint32_t soundRate)
	: mPath(path), mSoundRate(soundRate) {
	if (soundRate) mSound = std::make_shared<KovaMovieSoundSource>(soundRate);
	mThread = std::thread([this] { Run(); });
}

KovaMoviePlayback::~KovaMoviePlayback() {
	{
		std::lock_guard<std::mutex> guard(mLock);
		mStop = true;
	}
	mDecoder.Interrupt();
	mChanged.notify_all();
	mThread.join();
}

void KovaMoviePlayback::Run() {
	auto finish = [this](const std::string& error) {
		if (mSound) mSound->Finish();
		std::lock_guard<std::mutex> guard(mLock);
		mError = error;
		mDone = true;
		mChanged.notify_all();
	};
	if (!mDecoder.Open(mPath, mSoundRate)) {
		finish(mDecoder.GetError());
		return;
	}
	double pictureDuration = mDecoder.GetFrameDuration();
	uint64_t soundFrames = 0;
	Picture picture;
	std::vector<float> sound;
	for (;;) {
		KovaMovieDecoder::Step step = mDecoder.Next(picture, sound);
		if (!sound.empty()) {
			soundFrames += sound.size() / 2;
			if (mSound) mSound->Push(sound.data(), sound.size() / 2);
			sound.clear();
			std::lock_guard<std::mutex> guard(mLock);
			mEndTime = std::max(mEndTime, (double)soundFrames / mSoundRate);
		}
		if (step == KovaMovieDecoder::PICTURE) {
			std::unique_lock<std::mutex> lock(mLock);
			mChanged.wait(lock, [this] { return mStop || mQueue.size() < QUEUE_PICTURES; });
			if (mStop) break;
			mEndTime = std::max(mEndTime, picture.mTime + pictureDuration);
			// Out-of-order times (a damaged file) join at the end: the queue stays in order.
			if (!mQueue.empty()) picture.mTime = std::max(picture.mTime, mQueue.back().mTime);
			mQueue.push_back(std::move(picture));
			picture = Picture();
			if (!mSpare.empty()) {
				picture = std::move(mSpare.back());
				mSpare.pop_back();
			}
			mChanged.notify_all();
		} else if (step == KovaMovieDecoder::END) {
			finish(mDecoder.GetShortfall());
			return;
		} else if (step == KovaMovieDecoder::FAILED) {
			std::unique_lock<std::mutex> lock(mLock);
			bool stopped = mStop;
			lock.unlock();
			finish(stopped ? "" : mDecoder.GetError());
			return;
		}
		std::lock_guard<std::mutex> guard(mLock);
		if (mStop) break;
	}
	finish("");
}

void KovaMoviePlayback::Recycle(Picture&& picture) {
	if (mSpare.size() < QUEUE_PICTURES) mSpare.push_back(std::move(picture));
}

void KovaMoviePlayback::Advance(double time, bool wait) {
	std::unique_lock<std::mutex> lock(mLock);
	for (;;) {
		bool took = false;
		// Pictures whose successor is due too are passed over.
		while (mQueue.size() >= 2 && mQueue[1].mTime <= time) {
			Recycle(std::move(mQueue.front()));
			mQueue.pop_front();
			++mDropped;
			took = true;
		}
		if (!mQueue.empty() && mQueue.front().mTime <= time) {
			std::swap(mShowing, mQueue.front());
			Recycle(std::move(mQueue.front()));
			mQueue.pop_front();
			++mShowingSerial;
			++mShown;
			took = true;
		}
		if (took) mChanged.notify_all();
		// Once the queue holds a picture, every picture it holds is due after time.
		if (!wait || mDone || !mQueue.empty()) return;
		// A decoder that stops giving anything for this long is not waited for again.
		if (!mChanged.wait_for(lock, std::chrono::seconds(10), [this] { return mDone || !mQueue.empty(); })) return;
	}
}

bool KovaMoviePlayback::IsReady() {
	std::lock_guard<std::mutex> guard(mLock);
	return mDone || !mQueue.empty() || mShowingSerial != 0;
}

bool KovaMoviePlayback::IsFinished(double time) {
	std::lock_guard<std::mutex> guard(mLock);
	return mDone && mQueue.empty() && (!mError.empty() || time >= mEndTime);
}

std::string KovaMoviePlayback::TakeError() {
	std::lock_guard<std::mutex> guard(mLock);
	if (mErrorTaken || mError.empty()) return std::string();
	mErrorTaken = true;
	return mError;
}
