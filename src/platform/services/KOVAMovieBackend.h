// KOVAMovieBackend.h: plays one movie at a time over the game. One process-wide backend,
// installed by the host; the default is the desktop's, which has no player: every movie
// ends as soon as it is played, so games go on past their films.
#pragma once
#include <platform/services/KOVAInstalledBackend.h>
#include <cstdint>
#include <functional>
#include <string>

class KOVAMovieBackend : public KOVAInstalledBackend<KOVAMovieBackend> {
public:
	/// Called once when the movie played to its end (not after Stop), on the main thread.
	using Ended = std::function<void()>;

	virtual ~KOVAMovieBackend() = default;
	/// Prepares the movie at url, replacing any other; ended follows its end.
	virtual void Open(const std::string& url, uint32_t controlStyle, Ended ended) = 0;
	virtual void SetControlStyle(uint32_t controlStyle) = 0;
	virtual void Play() = 0;
	virtual void Pause() = 0;
	/// Stops and closes the movie; its end is not reported.
	virtual void Close() = 0;

	/// The behaviour without an installed backend.
	static KOVAMovieBackend& NullBackend();
};
