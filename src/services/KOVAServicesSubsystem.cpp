// KOVAServicesSubsystem.cpp: the network and parser singletons and classes, libcurl's and
// the resolver's process-wide state, and the HTTP pump at the start of every frame.
#include <services/KOVAServicesSubsystem.h>
#include <core/lua/KOVAPublish.h>
#include <services/http/KOVAUrlMgrCurl.h>
#include <services/xml/KOVAXmlParser.h>
#include <services/grammar/KOVAParser.h>
#include <services/json/KOVAJsonParser.h>
#include <services/http/KOVAHttpTaskCurl.h>

#include <ares.h>
#include <curl/curl.h>

namespace {

// libcurl can resolve names through c-ares, so the resolver starts first; global setup must
// precede other libcurl calls, such as curl_multi_init in KOVAUrlMgrCurl's constructor.
void StartLibraries() {
	ares_library_init(ARES_LIB_INIT_ALL);
	curl_global_init(CURL_GLOBAL_ALL);
}

void StopLibraries() {
	// Reverse of StartLibraries, so c-ares outlasts libcurl.
	curl_global_cleanup();
	ares_library_cleanup();
}

void PumpTransfers(void*) {
	// Looked up on each call, so no pointer is kept between frames; without a manager the pump is
	// skipped.
	if (KOVAUrlMgrCurl* urlMgr = KOVAGlobals::GetGlobal<KOVAUrlMgrCurl>()) urlMgr->Process();
}

void InitContext() {
	KOVAFrameHooks::Current()->Add(KOVAFrameHooks::BEFORE_STEPS, PumpTransfers);
}

} // namespace

const KOVASubsystem& KOVAServicesSubsystem() {
	// Built once, on the first call; later calls return the same object.
	static const KOVASubsystem services = [] {
		KOVASubsystem sub;
		sub.mName = "services";
		sub.mStartLibraries = StartLibraries;
		sub.mStopLibraries = StopLibraries;
		// KOVAUrlMgrCurl has no Lua class, so it appears only here; KOVAXmlParser is also
		// published below.
		sub.mSingletons = {
			{4, "KOVAUrlMgrCurl", KOVAAffirmSingleton<KOVAUrlMgrCurl>},
			{6, "KOVAXmlParser", KOVAAffirmSingleton<KOVAXmlParser>},
		};
		sub.mClasses = {
			{52, "KOVAJsonParser", KOVAPublishSingleton<KOVAJsonParser>},
			{65, "KOVAParser", KOVAPublishFactory<KOVAParser>},
			{108, "KOVAXmlParser", KOVAPublishSingleton<KOVAXmlParser>},
			{130, "KOVAHttpTaskCurl", KOVAPublishFactory<KOVAHttpTaskCurl>},
		};
		sub.mInitContext = InitContext;
		return sub;
	}();
	return services;
}
