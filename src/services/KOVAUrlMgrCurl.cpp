// KOVAUrlMgrCurl.cpp: the per-frame pump of the HTTP transfers.
#include <services/KOVAUrlMgrCurl.h>

KOVAUrlMgrCurl::KOVAUrlMgrCurl() {
	RTTI_BEGIN(KOVAUrlMgrCurl)
		RTTI_EXTEND(KOVAObjectBase)
	RTTI_END
	mMultiHandle = curl_multi_init();
}

KOVAUrlMgrCurl::~KOVAUrlMgrCurl() {
	if (mMultiHandle) curl_multi_cleanup(mMultiHandle);
}

void KOVAUrlMgrCurl::Process() {
	// Counted before the early return, so calls with nothing to run count too.
	++mPumpCount;
	if (!mMore || !mMultiHandle) return;
	int running = 0;
	// This result asks for another call at once; the last call leaves the number of unfinished
	// transfers in running.
	while (curl_multi_perform(mMultiHandle, &running) == CURLM_CALL_MULTI_PERFORM) {}
	mMore = running > 0;
}
