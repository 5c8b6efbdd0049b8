// KOVAKeyboardBackend.cpp: the installed backend and the default, which does nothing.
#include <platform/services/KOVAKeyboardBackend.h>

namespace {

class NullKOVAKeyboardBackend : public KOVAKeyboardBackend {
public:
	void Show(const Options&) override {}
	void Hide() override {}
};

NullKOVAKeyboardBackend sNullBackend;
KOVAKeyboardBackend* sBackend = nullptr;

} // namespace

KOVAKeyboardBackend& KOVAKeyboardBackend::Get() {
	return sBackend ? *sBackend : sNullBackend;
}

void KOVAKeyboardBackend::Install(KOVAKeyboardBackend* backend) {
	sBackend = backend;
}
