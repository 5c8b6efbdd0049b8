// KOVAKeyboardBackend.cpp: the installed backend and the default, which does nothing.
#include <platform/services/KOVAKeyboardBackend.h>

namespace {

class NullKOVAKeyboardBackend : public KOVAKeyboardBackend {
public:
	void Show(const Options&) override {}
	void Hide() override {}
};

} // namespace

KOVAKeyboardBackend& KOVAKeyboardBackend::NullBackend() {
	static NullKOVAKeyboardBackend sNull;
	return sNull;
}
