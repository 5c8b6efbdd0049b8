// RefillThread.h: the one streaming thread. It sleeps until woken (a new stream, a seek, or a
// pull that leaves a stream a second or less), then tops up every registered stream.
#pragma once
#include <audio/threads/RCriticalSection.h>
#include <audio/threads/RSyncEvent.h>
#include <audio/threads/RThread.h>
#include <vector>

namespace ORVO {

class BufferedAudioSource;

class RefillThread : public RThread {
	std::vector<BufferedAudioSource*> mSources;  ///< registered streams, in order; not owned
	RCriticalSection mListLock;                  ///< held for a whole refill pass
	RSyncEvent mWake;
	std::vector<float> mScratch;                 ///< decode space; only the thread touches it

	RefillThread() = default;

protected:
	/// Waits for a wake, refills every stream under the list lock, and again, until stopped.
	void run() override;

public:
	/// Stops and joins the thread.
	~RefillThread() override;

	/// The process's streaming thread, made on first use and never destroyed.
	static RefillThread& instance();

	/// Registers a stream (false when it already is) and wakes the thread, starting it with
	/// the first stream.
	bool add(BufferedAudioSource* source);
	/// Unregisters a stream. Takes the list lock, so it returns only once a running pass has
	/// finished with the stream.
	void remove(BufferedAudioSource* source);
	void wake() { mWake.signal(); }
	/// Registered streams.
	size_t count();
};

} // namespace ORVO
