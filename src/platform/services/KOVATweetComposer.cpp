// KOVATweetComposer.cpp: the installed backend and the default, which has no composer.
#include <platform/services/KOVATweetComposer.h>

namespace {

class NullKOVATweetComposer : public KOVATweetComposer {
public:
	bool CanTweet() override { return false; }
	void Compose(const std::string&, const std::string&, Done) override {}
};

} // namespace

KOVATweetComposer& KOVATweetComposer::NullBackend() {
	static NullKOVATweetComposer sNull;
	return sNull;
}
