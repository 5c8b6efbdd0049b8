// KOVAMovieBackend.cpp: the installed backend and the default, whose movies end when played.
#include <platform/services/KOVAMovieBackend.h>

namespace {

class NullKOVAMovieBackend : public KOVAMovieBackend {
	Ended mEnded;

public:
	void Open(const std::string&, uint32_t, Ended ended) override { mEnded = std::move(ended); }
	void SetControlStyle(uint32_t) override {}
	void Play() override {
		Ended ended = std::move(mEnded);
		mEnded = nullptr;
		if (ended) ended();
	}
	void Pause() override {}
	void Close() override { mEnded = nullptr; }
};

} // namespace

KOVAMovieBackend& KOVAMovieBackend::NullBackend() {
	static NullKOVAMovieBackend sNull;
	return sNull;
}
