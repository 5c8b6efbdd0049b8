// KOVADialogBackend.cpp: the installed backend and the default that shows nothing.
#include <platform/services/KOVADialogBackend.h>

namespace {

class NullDialogBackend : public KOVADialogBackend {
public:
	void Show(const Dialog&, Done done) override {
		if (done) done(-1);
	}
};

} // namespace

KOVADialogBackend& KOVADialogBackend::NullBackend() {
	static NullDialogBackend sNull;
	return sNull;
}
