// KOVAWebPage.cpp: the installed web view backend and the default, which makes no pages.
#include <platform/services/KOVAWebPage.h>

namespace {

class NullWebViewBackend : public KOVAWebViewBackend {
public:
	std::unique_ptr<KOVAWebPage> CreatePage() override { return nullptr; }
};

} // namespace

KOVAWebViewBackend& KOVAWebViewBackend::NullBackend() {
	static NullWebViewBackend sNull;
	return sNull;
}
