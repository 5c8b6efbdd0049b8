// KovaMoviePlayback.cpp: the decoding thread, its picture queue and the sound's ring.
#include <host/movie/KovaMoviePlayback.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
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

double KovaMovieSoundSource::GetHeldSeconds() {
	std::lock_guard<std::mutex> guard(mRingLock);
	return (double)mFrames / mRate;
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

KovaMoviePlayback::KovaMoviePlayback(const std::string& path, uint32_t soundRate, bool soundPaced)
	: mPath(path), mSoundRate(soundRate), mSoundPaced(soundPaced && soundRate != 0) {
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

bool KovaMoviePlayback::SoundWantsMore() {
	return mSoundPaced && mSound->GetHeldSeconds() < SOUND_LEAD_SECONDS;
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
	{
		std::lock_guard<std::mutex> guard(mLock);
		mOpened = true;
		mHasPicture = mDecoder.HasPicture();
		mChanged.notify_all();
	}
	double pictureDuration = mDecoder.GetFrameDuration();
	// A movie plays no more than MAX_GAP_SECONDS past the length its file states (an edit list
	// repeating its content without end would otherwise run for as long).
	double stated = mDecoder.GetStatedLength();
	double lengthBound = stated > 0.0 ? stated + MAX_GAP_SECONDS : 0.0;
	auto overruns = [lengthBound](double time) { return lengthBound > 0.0 && time > lengthBound; };
	auto overrun = [&] {
		char text[160];
		snprintf(text, sizeof(text), "it runs on past the %.2f s its file states; the movie ends %g s after that", stated,
		         MAX_GAP_SECONDS);
		finish(text);
	};
	uint64_t soundFrames = 0;
	Picture picture;
	std::vector<float> sound;
	for (;;) {
		KovaMovieDecoder::Step step = mDecoder.Next(picture, sound);
		if (!sound.empty()) {
			soundFrames += sound.size() / 2;
			if (mSound) mSound->Push(sound.data(), sound.size() / 2);
			sound.clear();
			std::unique_lock<std::mutex> lock(mLock);
			if (overruns((double)soundFrames / mSoundRate)) {
				lock.unlock();
				overrun();
				return;
			}
			mEndTime = std::max(mEndTime, (double)soundFrames / mSoundRate);
			mGotSound = true;
			// Paced by the sound: with plenty held, decoding waits, unless the pictures need it
			// to go on. The main thread's every move wakes it to look again.
			if (mSoundPaced) {
				mChanged.wait(lock, [this] {
					return mStop || mSound->GetHeldSeconds() < SOUND_CEILING_SECONDS ||
					       (mHasPicture && mQueue.size() < QUEUE_PICTURES);
				});
			}
			if (mStop) break;
		}
		if (step == KovaMovieDecoder::PICTURE) {
			std::unique_lock<std::mutex> lock(mLock);
			mChanged.wait(lock, [this] {
				return mStop || mQueue.size() < QUEUE_PICTURES || (mQueueBytes < QUEUE_BYTES && SoundWantsMore());
			});
			if (mStop) break;
			// A picture stamped far past everything before it (a damaged or runaway time
			// stamp) would hold the movie on its last picture for as long: it ends there.
			if (picture.mTime > mEndTime + MAX_GAP_SECONDS) {
				char text[200];
				snprintf(text, sizeof(text),
				         "its next picture is stamped %.6g s, more than %g s after the end of what came before it "
				         "(%.2f s); the movie ends there",
				         picture.mTime, MAX_GAP_SECONDS, mEndTime);
				lock.unlock();
				finish(text);
				return;
			}
			if (overruns(picture.mTime)) {
				lock.unlock();
				overrun();
				return;
			}
			mEndTime = std::max(mEndTime, picture.mTime + pictureDuration);
			// Out-of-order times (a damaged file) join at the end: the queue stays in order.
			if (!mQueue.empty()) picture.mTime = std::max(picture.mTime, mQueue.back().mTime);
			mQueueBytes += picture.mRGBA.size();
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
	auto popFront = [this] {
		mQueueBytes -= mQueue.front().mRGBA.size();
		Recycle(std::move(mQueue.front()));
		mQueue.pop_front();
	};
	for (;;) {
		// Pictures whose successor is due too are passed over.
		while (mQueue.size() >= 2 && mQueue[1].mTime <= time) {
			popFront();
			++mDropped;
		}
		if (!mQueue.empty() && mQueue.front().mTime <= time) {
			std::swap(mShowing, mQueue.front());
			popFront();
			++mShowingSerial;
			++mShown;
		}
		// Every move wakes the decoder: a picture taken, or the sound played on, may be what
		// it waits for.
		mChanged.notify_all();
		// Once the queue holds a picture, every picture it holds is due after time; a movie
		// without pictures has none to wait for.
		auto nothingToWaitFor = [this] { return mDone || !mQueue.empty() || (mOpened && !mHasPicture); };
		if (!wait || nothingToWaitFor()) return;
		// A decoder that stops giving anything for this long is not waited for again.
		if (!mChanged.wait_for(lock, std::chrono::seconds(10), nothingToWaitFor)) return;
	}
}

bool KovaMoviePlayback::IsReady() {
	std::lock_guard<std::mutex> guard(mLock);
	return mDone || !mQueue.empty() || mShowingSerial != 0;
}

bool KovaMoviePlayback::IsFinished(double time) {
	std::lock_guard<std::mutex> guard(mLock);
	// Whatever ended the decoding, what it gave plays to its end: the end frame is the same
	// in every lockstep run, however fast the decoder found the end.
	if (mDone) return mQueue.empty() && time >= mEndTime;
	if (time <= mEndTime + MAX_GAP_SECONDS) return false;
	if (mError.empty()) {
		char text[160];
		snprintf(text, sizeof(text), "it gave no new picture or sound for %g s after %.2f s; the movie ends there",
		         MAX_GAP_SECONDS, mEndTime);
		mError = text;
	}
	return true;
}

bool KovaMoviePlayback::GotSound() {
	std::lock_guard<std::mutex> guard(mLock);
	return mGotSound;
}

std::string KovaMoviePlayback::TakeError() {
	std::lock_guard<std::mutex> guard(mLock);
	if (mErrorTaken || mError.empty()) return std::string();
	mErrorTaken = true;
	return mError;
}
