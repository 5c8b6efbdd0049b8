// KOVAUrlOpener.cpp: the installed opener and the default that opens nothing.
#include <platform/services/KOVAUrlOpener.h>

namespace {

class NullUrlOpener : public KOVAUrlOpener {
public:
	bool OpenURL(const char*) override { return false; }
};

NullUrlOpener sNullOpener;
KOVAUrlOpener* sOpener = nullptr;

} // namespace

KOVAUrlOpener& KOVAUrlOpener::Get() {
	return sOpener ? *sOpener : sNullOpener;
}

void KOVAUrlOpener::Install(KOVAUrlOpener* opener) {
	sOpener = opener;
}
