// KOVAUrlMgrCurl.cpp: the per-frame pump of the HTTP transfers.
#include <services/KOVAUrlMgrCurl.h>

KOVAUrlMgrCurl::KOVAUrlMgrCurl() {
	RTTI_BEGIN(KOVAUrlMgrCurl)
		RTTI_EXTEND(KOVAObjectBase)
	RTTI_END
}

KOVAUrlMgrCurl::~KOVAUrlMgrCurl() {}

void KOVAUrlMgrCurl::Process() {
	++mPumpCount;
}
