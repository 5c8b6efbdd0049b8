// KOVAUrlOpener.cpp: the installed opener and the default that opens nothing.
#include <platform/services/KOVAUrlOpener.h>

namespace {

class NullUrlOpener : public KOVAUrlOpener {
public:
	bool OpenURL(const char*) override { return false; }
};

} // namespace

KOVAUrlOpener& KOVAUrlOpener::NullBackend() {
	static NullUrlOpener sNull;
	return sNull;
}
