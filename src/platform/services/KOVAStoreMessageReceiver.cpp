// KOVAStoreMessageReceiver.cpp: the installed backend and the default, which answers nothing.
#include <platform/services/KOVAStoreMessageReceiver.h>

namespace {

class NullKOVAStoreMessageReceiver : public KOVAStoreMessageReceiver {
public:
	bool Receive(const char*, const char*, const std::vector<Arg>&) override { return false; }
};

} // namespace

KOVAStoreMessageReceiver& KOVAStoreMessageReceiver::NullBackend() {
	static NullKOVAStoreMessageReceiver sNull;
	return sNull;
}
