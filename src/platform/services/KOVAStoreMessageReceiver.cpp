// KOVAStoreMessageReceiver.cpp: the installed backend and the default, which answers nothing.
#include <platform/services/KOVAStoreMessageReceiver.h>

namespace {

class NullKOVAStoreMessageReceiver : public KOVAStoreMessageReceiver {
public:
	bool Receive(const char*, const char*, const std::vector<Arg>&) override { return false; }
};

NullKOVAStoreMessageReceiver sNullBackend;
KOVAStoreMessageReceiver* sBackend = nullptr;

} // namespace

KOVAStoreMessageReceiver& KOVAStoreMessageReceiver::Get() {
	return sBackend ? *sBackend : sNullBackend;
}

void KOVAStoreMessageReceiver::Install(KOVAStoreMessageReceiver* backend) {
	sBackend = backend;
}
