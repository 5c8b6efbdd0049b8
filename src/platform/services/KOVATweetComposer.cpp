// KOVATweetComposer.cpp: the installed backend and the default, which has no composer.
#include <platform/services/KOVATweetComposer.h>

namespace {

class NullKOVATweetComposer : public KOVATweetComposer {
public:
	bool CanTweet() override { return false; }
	void Compose(const std::string&, const std::string&, Done) override {}
};

NullKOVATweetComposer sNullBackend;
KOVATweetComposer* sBackend = nullptr;

} // namespace

KOVATweetComposer& KOVATweetComposer::Get() {
	return sBackend ? *sBackend : sNullBackend;
}

void KOVATweetComposer::Install(KOVATweetComposer* backend) {
	sBackend = backend;
}
