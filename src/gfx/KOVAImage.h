// KOVAImage.h: images. For now only the asynchronous loader's entry points that the
// simulation calls (start, stop, and the per-frame hand-back of finished loads).
#pragma once
#include <cstdint>

class KOVAImage {
public:
	/// Starts the loader's worker threads; the simulation's constructor.
	static void StartAsyncLoader();
	/// Stops and joins them; the simulation's destructor.
	static void StopAsyncLoader();
	/// Hands every finished load back; main thread, once per frame update after stepping.
	static void FinishAsyncLoads();
	static bool IsAsyncLoaderRunning();
};
