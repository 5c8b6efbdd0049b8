// KOVAUrlMgrCurl.h: the HTTP transfer manager singleton (no Lua class). For now only the
// per-frame pump that the simulation calls; the transfers themselves grow here.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <curl/curl.h>
#include <cstdint>

class KOVAUrlMgrCurl : public KOVAGlobalClass<KOVAUrlMgrCurl, KOVAObjectBase> {
	uint32_t mPumpCount = 0;
	CURLM* mMultiHandle = nullptr;  ///< owned; the running transfers' easy handles join it
	bool mMore = false;             ///< transfers were still running after the last pump

public:
	KOVAUrlMgrCurl();
	~KOVAUrlMgrCurl() override;
	const char* GetClassName() const override { return "KOVAUrlMgrCurl"; }

	/// Runs the pending transfers and completes the finished ones; once per host frame,
	/// main thread, also while the simulation is paused.
	void Process();
	/// Calls of Process so far.
	uint32_t GetPumpCount() const { return mPumpCount; }
};
