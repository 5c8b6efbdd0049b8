// KOVATweetComposer.h: a composer for short public messages with a text and a link, which
// reports whether the user sent or cancelled. One process-wide composer, installed by the
// host; the default is the desktop's: there is none, so nothing can be sent.
#pragma once
#include <platform/services/KOVAInstalledBackend.h>
#include <functional>
#include <string>

class KOVATweetComposer : public KOVAInstalledBackend<KOVATweetComposer> {
public:
	enum : int {
		RESULT_CANCELLED = 0,
		RESULT_DONE = 1,
	};
	using Done = std::function<void(int result)>;

	virtual ~KOVATweetComposer() = default;
	/// True when a composer exists and a message can be sent now.
	virtual bool CanTweet() = 0;
	/// Presents the composer; done gets the result once, on the main thread.
	virtual void Compose(const std::string& text, const std::string& url, Done done) = 0;

	/// The behaviour without an installed backend.
	static KOVATweetComposer& NullBackend();
};
