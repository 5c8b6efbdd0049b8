// KOVAWebPage.cpp: the installed web view backend and the default, which makes no pages.
#include <platform/services/KOVAWebPage.h>

namespace {

class NullWebViewBackend : public KOVAWebViewBackend {
public:
	std::unique_ptr<KOVAWebPage> CreatePage() override { return nullptr; }
};

NullWebViewBackend sNullBackend;
KOVAWebViewBackend* sBackend = nullptr;

} // namespace

KOVAWebViewBackend& KOVAWebViewBackend::Get() {
	return sBackend ? *sBackend : sNullBackend;
}

void KOVAWebViewBackend::Install(KOVAWebViewBackend* backend) {
	sBackend = backend;
}
