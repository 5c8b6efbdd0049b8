// KOVAKeyboardBackend.h: the desktop side of the on-screen keyboard: turns the system's text
// input on while the keyboard's text field is shown (so input methods compose text for it)
// and off when it hides. The text itself reaches the keyboard singleton through the host.
// One process-wide backend, installed by the host; the default does nothing.
#pragma once
#include <platform/services/KOVAInstalledBackend.h>
#include <cstdint>

class KOVAKeyboardBackend : public KOVAInstalledBackend<KOVAKeyboardBackend> {
public:
	struct Options {
		uint32_t mKeyboardType = 0;
		uint32_t mReturnKeyType = 0;
		bool mSecure = false;
		uint32_t mAutocap = 0;
		uint32_t mAppearance = 0;
	};

	virtual ~KOVAKeyboardBackend() = default;
	/// The field is shown (again) with these options.
	virtual void Show(const Options& options) = 0;
	/// The field is hidden or removed.
	virtual void Hide() = 0;

	/// The behaviour without an installed backend.
	static KOVAKeyboardBackend& NullBackend();
};
