// KOVAHttpTaskCurl.cpp: the easy handle's life, the per-transfer preparation, libcurl's
// header, body and progress callbacks, and the end of a transfer.
#include <services/http/KOVAHttpTaskCurl.h>
#include <services/http/KOVAUrlMgrCurl.h>
#include <core/log/USConsole.h>
#include <core/lua/KOVABinding.h>
#include <core/streams/KOVAStream.h>
#include <cstring>
#include <exception>

STLString KOVAHttpTaskCurl::sTrustedRoots;

namespace {

bool IsSpace(char c) {
	return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

/// The decimal number at the start of [begin, end) after white space; saturates instead of
/// overflowing. 0 when there are no digits.
uint64_t ParseLength(const char* begin, const char* end) {
	while (begin < end && IsSpace(*begin)) ++begin;
	uint64_t value = 0;
	for (; begin < end && *begin >= '0' && *begin <= '9'; ++begin) {
		if (value > (UINT64_MAX - 9) / 10) return UINT64_MAX;
		value = value * 10 + (uint64_t)(*begin - '0');
	}
	return value;
}

const char* const kVerbNames[] = {"GET", "HEAD", "POST", "PUT", "DELETE"};

// The schemes transfers and their redirects may use.
const char* const kWebSchemes = "http,https";

} // namespace

/// Lua class: KOVAHttpTaskCurl : KOVAHttpTaskBase
/// Area: Network and data
/// An HTTP or HTTPS request made with the system's transfer library, peers verified against
/// the trusted roots. Its methods are those of KOVAHttpTaskBase.
/// Made by: KOVAHttpTaskCurl.new()
/// Example:
///     local task = KOVAHttpTaskCurl.new()
///     task:setCallback(function(t, code) print(code, t:getString()) end)
///     task:httpGet("https://example.com/scores.json")

KOVAHttpTaskCurl::KOVAHttpTaskCurl() {
	RTTI_BEGIN(KOVAHttpTaskCurl)
		RTTI_EXTEND(KOVAHttpTaskBase)
	RTTI_END
	Reset();
}

KOVAHttpTaskCurl::~KOVAHttpTaskCurl() {
	Clear();
}

void KOVAHttpTaskCurl::SetTrustedRoots(const char* pemFile) {
	sTrustedRoots = pemFile ? pemFile : "";
}

//----------------------------------------------------------------//
// Options

void KOVAHttpTaskCurl::SetOption(CURLoption option, long value) {
	if (!mEasy) return;
	CURLcode result = curl_easy_setopt(mEasy, option, value);
	if (result != CURLE_OK) USConsole::Print("%s\n", curl_easy_strerror(result));
}

void KOVAHttpTaskCurl::SetOption(CURLoption option, const void* value) {
	if (!mEasy) return;
	CURLcode result = curl_easy_setopt(mEasy, option, value);
	if (result != CURLE_OK) USConsole::Print("%s\n", curl_easy_strerror(result));
}

void KOVAHttpTaskCurl::SetOptionQuiet(CURLoption option, long value) {
	if (mEasy) curl_easy_setopt(mEasy, option, value);
}

void KOVAHttpTaskCurl::MakeHandle() {
	if (mEasy) return;
	mEasy = curl_easy_init();
	if (!mEasy) return;

	auto report = [](CURLcode result) {
		if (result != CURLE_OK) USConsole::Print("%s\n", curl_easy_strerror(result));
	};
	report(curl_easy_setopt(mEasy, CURLOPT_HEADERFUNCTION, HeaderFunction));
	SetOption(CURLOPT_HEADERDATA, this);
	report(curl_easy_setopt(mEasy, CURLOPT_WRITEFUNCTION, WriteFunction));
	SetOption(CURLOPT_WRITEDATA, this);
	SetOption(CURLOPT_FAILONERROR, 1L);
	SetOption(CURLOPT_NOPROGRESS, 0L);
	SetOption(CURLOPT_XFERINFODATA, this);
	report(curl_easy_setopt(mEasy, CURLOPT_XFERINFOFUNCTION, ProgressFunction));
	SetOption(CURLOPT_SSL_VERIFYPEER, 1L);
	SetOption(CURLOPT_SSL_VERIFYHOST, 2L);
	SetOption(CURLOPT_NOSIGNAL, 1L);
	// The web only: no local files or other services, neither asked for nor redirected to.
	SetOption(CURLOPT_PROTOCOLS_STR, kWebSchemes);
	SetOption(CURLOPT_REDIR_PROTOCOLS_STR, kWebSchemes);
	// One protocol version, so header names arrive in the server's own case (see the header).
	SetOption(CURLOPT_HTTP_VERSION, (long)CURL_HTTP_VERSION_1_1);
	if (!sTrustedRoots.empty()) SetOption(CURLOPT_CAINFO, sTrustedRoots.c_str());
}

void KOVAHttpTaskCurl::Clear() {
	mUrl.clear();
	mBody.Clear();
	mMemory.Clear();
	mBlock.SetBuffer(nullptr, 0, 0);
	mData.Clear();
	mResponseHeaders.clear();
	mResponseCode = 0;
	mTarget = TARGET_NONE;
	mResponseTarget = TARGET_NONE;
	if (mEasy) {
		curl_easy_cleanup(mEasy);  // writes the cookie jar
		mEasy = nullptr;
	}
	if (mHeaderList) {
		curl_slist_free_all(mHeaderList);
		mHeaderList = nullptr;
	}
}

void KOVAHttpTaskCurl::Reset() {
	if (mInFlight) return;
	Clear();
	MakeHandle();
}

void KOVAHttpTaskCurl::SetBody(const void* bytes, size_t length) {
	if (mInFlight) return;
	mBody.Clear();
	if (length > 0xFFFFFFFFu) length = 0;
	mBody.Resize((uint32_t)length);
	if (mBody.Size() > 0) memcpy(mBody.Data(), bytes, mBody.Size());
	// Never null: libcurl would then read the body from standard input.
	SetOption(CURLOPT_POSTFIELDS, mBody.Size() ? (const void*)mBody.Data() : (const void*)"");
	SetOption(CURLOPT_POSTFIELDSIZE, (long)mBody.Size());
}

void KOVAHttpTaskCurl::SetCookieDst(const char* path) {
	if (mInFlight) return;
	SetOption(CURLOPT_COOKIEFILE, path ? path : "");
}

void KOVAHttpTaskCurl::SetCookieSrc(const char* path) {
	if (mInFlight) return;
	SetOption(CURLOPT_COOKIEJAR, path ? path : "");
}

void KOVAHttpTaskCurl::SetFailOnError(bool fail) {
	if (mInFlight) return;
	SetOption(CURLOPT_FAILONERROR, fail ? 1L : 0L);
}

void KOVAHttpTaskCurl::SetUrl(const char* url) {
	if (mInFlight) return;
	mUrl = url ? url : "";
	SetOption(CURLOPT_URL, mUrl.c_str());
}

void KOVAHttpTaskCurl::SetUserAgent(const char* agent) {
	if (mInFlight) return;
	SetOption(CURLOPT_USERAGENT, agent ? agent : "");
}

void KOVAHttpTaskCurl::SetVerb(uint32_t verb) {
	if (mInFlight) return;
	if (verb < sizeof(kVerbNames) / sizeof(kVerbNames[0])) SetOption(CURLOPT_CUSTOMREQUEST, kVerbNames[verb]);
	SetOption(CURLOPT_NOBODY, verb == HTTP_HEAD ? 1L : 0L);
}

void KOVAHttpTaskCurl::SetVerbose(bool verbose) {
	if (mInFlight) return;
	SetOption(CURLOPT_VERBOSE, verbose ? 1L : 0L);
}

//----------------------------------------------------------------//
// Transfers

void KOVAHttpTaskCurl::Prepare() {
	mResponseTarget = mUserStream ? TARGET_USER : TARGET_MEMORY;
	mTarget = mResponseTarget;

	for (const auto& header : mRequestHeaders) {
		// "Name;" is libcurl's spelling of a header sent with an empty value ("Name:" alone
		// would only remove a header libcurl adds itself).
		STLString line = header.first;
		if (header.second.empty()) {
			line += ";";
		} else {
			line += ": ";
			line += header.second;
		}
		if (curl_slist* list = curl_slist_append(mHeaderList, line.c_str())) mHeaderList = list;
	}
	if (mHeaderList) SetOption(CURLOPT_HTTPHEADER, mHeaderList);

	SetOptionQuiet(CURLOPT_CONNECTTIMEOUT, (long)mConnectTimeout);
	SetOptionQuiet(CURLOPT_FOLLOWLOCATION, mFollowRedirects ? 1L : 0L);
	SetOption(CURLOPT_TIMEOUT, (long)mTimeout);
}

void KOVAHttpTaskCurl::PerformSync() {
	if (!mEasy || mInFlight) return;
	Prepare();
	FinishTransfer(curl_easy_perform(mEasy));  // failures show in the response code
}

void KOVAHttpTaskCurl::PerformAsync() {
	if (!mEasy || mInFlight) return;
	Prepare();
	KOVAUrlMgrCurl::Get().AddTask(*this);
}

void KOVAHttpTaskCurl::CloseBlockTarget() {
	uint32_t received = mBlock.GetLength();
	mBlock.SetBuffer(nullptr, 0, 0);
	if (received != mData.Size()) mData.Resize(received);
}

void KOVAHttpTaskCurl::FinishTransfer(CURLcode result) {
	if (result == CURLE_UNSUPPORTED_PROTOCOL) {
		LogPrintf("KOVAHttpTaskCurl: '%s' refused: only http and https are fetched (%s)\n", mUrl.c_str(),
			curl_easy_strerror(result));
	}
	if (mEasy) {
		long code = 0;
		if (curl_easy_getinfo(mEasy, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK) mResponseCode = (uint32_t)code;
	}
	if (mTarget == TARGET_BLOCK) {
		// A body shorter than announced (or none, as after HEAD) keeps only what came.
		CloseBlockTarget();
	} else if (mTarget == TARGET_MEMORY && mMemory.GetLength() > 0) {
		uint32_t length = mMemory.GetLength();
		mData.Resize(length);
		if (mData.Size() == length) {
			mMemory.SetCursor(0);
			mMemory.ReadBytes(mData.Data(), length);
		}
		mMemory.Clear();
	}
	mTarget = TARGET_NONE;
	Finish();
}

//----------------------------------------------------------------//
// libcurl callbacks: they run inside libcurl's frames, so nothing may leave them by an
// exception; a failure aborts the transfer through the return value instead.

USStreamBase* KOVAHttpTaskCurl::GetTargetStream() {
	switch (mTarget) {
		case TARGET_MEMORY:
			return &mMemory;
		case TARGET_BLOCK:
			return &mBlock;
		case TARGET_USER:
			// Looked up at each write: the script may close or replace the stream meanwhile.
			return mUserStream ? mUserStream->GetUSStream() : nullptr;
		default:
			return nullptr;
	}
}

void KOVAHttpTaskCurl::OnHeaderLine(const char* line, size_t length) {
	const char* end = line + length;

	// Each response of a transfer (a redirect, an interim 100, the final one) starts with its
	// status line; the body target of an earlier response must not steer the next one.
	if (length >= 5 && memcmp(line, "HTTP/", 5) == 0) {
		if (mTarget == TARGET_BLOCK) CloseBlockTarget();
		if (mTarget != TARGET_NONE) {
			mMemory.Clear();
			mTarget = mResponseTarget;
		}
	}

	if (const char* colon = (const char*)memchr(line, ':', length)) {
		const char* value = colon + 1;
		while (value < end && IsSpace(*value)) ++value;
		const char* valueEnd = end;
		while (valueEnd > value && IsSpace(valueEnd[-1])) --valueEnd;
		STLString name(line, colon);
		auto found = mResponseHeaders.find(name);
		if (found == mResponseHeaders.end()) {
			mResponseHeaders.emplace(std::move(name), STLString(value, valueEnd));
		} else {
			found->second += ",";
			found->second.append(value, valueEnd);
		}
	}

	// Only this exact spelling announces a length worth allocating for up front.
	if (length >= 14 && memcmp(line, "content-length", 14) == 0 && length > 16) {
		uint64_t announced = ParseLength(line + 16, end);
		if (announced > 0 && announced <= MAX_ANNOUNCED_PREALLOCATION && mTarget != TARGET_NONE) {
			mData.Resize((uint32_t)announced);
			if (mData.Size() == announced) {
				mBlock.SetBuffer(mData.Data(), (uint32_t)announced, 0);
				mTarget = TARGET_BLOCK;
			}
		}
	}
}

size_t KOVAHttpTaskCurl::HeaderFunction(char* bytes, size_t size, size_t count, void* user) {
	size_t length = size * count;
	try {
		static_cast<KOVAHttpTaskCurl*>(user)->OnHeaderLine(bytes, length);
	} catch (const std::exception&) {
		return 0;  // out of memory: abort the transfer
	}
	return length;
}

size_t KOVAHttpTaskCurl::WriteFunction(char* bytes, size_t size, size_t count, void* user) {
	size_t length = size * count;
	USStreamBase* stream = static_cast<KOVAHttpTaskCurl*>(user)->GetTargetStream();
	if (stream) {
		size_t written = 0;
		while (written < length) {
			size_t piece = length - written;
			if (piece > 0x40000000u) piece = 0x40000000u;
			if (stream->WriteBytes(bytes + written, (uint32_t)piece) == 0) break;  // full: the rest is cut off
			written += piece;
		}
	}
	return length;
}

int KOVAHttpTaskCurl::ProgressFunction(void* user, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t,
                                       curl_off_t) {
	if (downloadTotal == 0) return 0;
	auto* task = static_cast<KOVAHttpTaskCurl*>(user);
	float progress = (float)((double)downloadNow / (double)downloadTotal);
	if (progress > 1.0f) progress = 1.0f;
	if (progress < 0.0f) progress = 0.0f;
	task->mProgress = progress;
	return 0;
}
