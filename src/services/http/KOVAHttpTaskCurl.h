// KOVAHttpTaskCurl.h: the HTTP task on one libcurl easy handle, and its Lua class
// (KOVAHttpTaskCurl: the methods and constants of KOVAHttpTaskBase).
#pragma once
#include <services/http/KOVAHttpTaskBase.h>
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/streams/USBlockStream.h>
#include <core/streams/USChunkedStream.h>
#include <curl/curl.h>

/// Every option setter applies to the easy handle at once, so Reset loses every option but
/// those that each perform sets again (headers, connect timeout, redirects, timeout).
///
/// Transfers speak HTTP/1.1, so header names keep the case the server gives them and the
/// lower-case "content-length" shortcut (the body written straight into a buffer of the
/// announced size) applies exactly to servers that send that spelling.
///
/// While a transfer started by PerformAsync runs, the task's transfer cannot change: the
/// option setters, Reset and both performs do nothing until it has finished.
class KOVAHttpTaskCurl : public KOVAHttpTaskBase {
public:
	/// Seconds allowed for connecting.
	static constexpr uint32_t DEFAULT_CONNECT_TIMEOUT = 10;
	/// Largest announced body that is allocated up front; a larger one is gathered as it
	/// arrives, so a length a server merely claims never forces a huge allocation.
	static constexpr uint32_t MAX_ANNOUNCED_PREALLOCATION = 16 * 1024 * 1024;

private:
	friend class KOVAUrlMgrCurl;

	/// Where the write function puts body bytes.
	enum Target {
		TARGET_NONE,
		TARGET_MEMORY,  ///< mMemory, copied into the data at the end
		TARGET_BLOCK,   ///< mBlock, straight into the data (length announced)
		TARGET_USER,    ///< the user stream's open engine stream, looked up at each write
	};

	STLString mUrl;
	uint32_t mConnectTimeout = DEFAULT_CONNECT_TIMEOUT;
	CURL* mEasy = nullptr;
	curl_slist* mHeaderList = nullptr;
	USLeanArray<uint8_t> mBody;  ///< libcurl posts these bytes; they must outlive the transfer
	USChunkedStream mMemory;
	USBlockStream mBlock;
	Target mTarget = TARGET_NONE;
	Target mResponseTarget = TARGET_NONE;  ///< what each new response of a transfer starts with
	bool mInFlight = false;                ///< in the URL manager's multi handle

	/// Path of a PEM bundle of trusted roots replacing the system's; empty for the system's.
	static STLString sTrustedRoots;

	/// Applies one option; a failure prints libcurl's text and is otherwise ignored.
	void SetOption(CURLoption option, long value);
	void SetOption(CURLoption option, const void* value);
	void SetOptionQuiet(CURLoption option, long value);

	static size_t HeaderFunction(char* bytes, size_t size, size_t count, void* user);
	static size_t WriteFunction(char* bytes, size_t size, size_t count, void* user);
	static int ProgressFunction(void* user, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t uploadTotal,
	                            curl_off_t uploadNow);

	/// Leaves the block stream: the data keeps the bytes it received.
	void CloseBlockTarget();
	USStreamBase* GetTargetStream();

public:
	KOVA_DECL_LUA_FACTORY(KOVAHttpTaskCurl)

	KOVAHttpTaskCurl();
	/// Clear: the cookie jar, when one was named, is written here.
	~KOVAHttpTaskCurl() override;

	/// Makes the easy handle with the fixed options (nothing when there is one already).
	void MakeHandle();
	/// Drops the URL, body, response and handle (writing the cookie jar) and the header list.
	void Clear();
	/// Chooses the body's target and sets headers and time limits; before every perform.
	void Prepare();
	/// Takes the response code and the gathered body, then Finish; a transfer refused for
	/// its scheme (also after a redirect) logs a line.
	void FinishTransfer(CURLcode result);
	/// One received header line: length bytes, not zero-terminated (libcurl's header
	/// callback lands here). Between Prepare and FinishTransfer only.
	void OnHeaderLine(const char* line, size_t length);

	void PerformAsync() override;
	void PerformSync() override;
	void Reset() override;
	void SetBody(const void* bytes, size_t length) override;
	void SetCookieDst(const char* path) override;
	void SetCookieSrc(const char* path) override;
	void SetFailOnError(bool fail) override;
	void SetUrl(const char* url) override;
	void SetUserAgent(const char* agent) override;
	void SetVerb(uint32_t verb) override;
	void SetVerbose(bool verbose) override;

	void SetConnectTimeout(uint32_t seconds) { mConnectTimeout = seconds; }
	const STLString& GetUrl() const { return mUrl; }
	CURL* GetEasyHandle() const { return mEasy; }
	bool IsInFlight() const { return mInFlight; }

	/// Trusted roots for TLS peer verification, for every task made from now on or reset: a
	/// PEM bundle file, or null or empty for the system's store. Verification itself is
	/// always on.
	static void SetTrustedRoots(const char* pemFile);
	static const STLString& GetTrustedRoots() { return sTrustedRoots; }
};
