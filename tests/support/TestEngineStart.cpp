// TestEngineStart.cpp: lets test contexts start the whole engine through the host API. Linked
// (as an object, so its initialiser runs) only into tests that link kova_aku.
#include <support/TestContext.h>
#include <aku/AKU.h>

namespace {

struct Register {
	Register() {
		gTestEngineStarter.mStart = AKUNewContext;
		gTestEngineStarter.mStop = AKUShutdown;
	}
} sRegister;

} // namespace
