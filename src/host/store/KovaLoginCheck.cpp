// KovaLoginCheck.cpp: the two requests through libcurl, the body through jansson's string
// escaping, the signature through OpenSSL's MD5.
#include <host/store/KovaLoginCheck.h>
#include <host/app/KovaSystemLog.h>
#include <platform/values/USPercentEncode.h>
#include <curl/curl.h>
#include <jansson.h>
#include <openssl/evp.h>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

namespace {

// The text as one JSON string literal, quotes included.
std::string JsonString(const std::string& text) {
	json_t* value = json_stringn(text.data(), text.size());
	if (!value) return "\"\"";  // not UTF-8: nothing of it goes out
	// JSON_ENCODE_ANY is needed because jansson otherwise encodes only arrays and objects, and
	// this is a bare string.
	char* encoded = json_dumps(value, JSON_ENCODE_ANY);
	json_decref(value);
	if (!encoded) return "\"\"";
	std::string result(encoded);
	free(encoded);
	return result;
}

// libcurl calls this once for each chunk of the reply, so it appends. Returning anything but the
// number of bytes given would make curl abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* user) {
	static_cast<std::string*>(user)->append(data, size * count);
	return size * count;
}

// One request; false (with curl's reason, which names neither URL nor body) when no reply
// came. The URL and body are never logged.
bool Fetch(const std::string& url, const std::string* postBody, long timeoutSeconds, std::string& reply,
           std::string& why) {
	reply.clear();
	CURL* curl = curl_easy_init();
	if (!curl) {
		why = "no HTTP client";
		return false;
	}
	curl_slist* headers = nullptr;
	curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
	// Keeps libcurl from using signals for its time-outs, which would disturb a process with
	// several threads.
	curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
	curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeoutSeconds);
	// Bounds the whole transfer, connecting included, so the connect limit above adds no time to
	// it.
	curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds);
	// A configured URL with another scheme, such as file, makes the request fail instead of being
	// opened.
	curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
	curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
	curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
	if (postBody) {
		headers = curl_slist_append(headers, "Content-Type: application/json; charset=utf-8");
		curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
		// Turns the request into a POST. curl keeps only the pointer, so postBody must stay
		// unchanged until curl_easy_perform returns; the size is given so that curl need not look
		// for a terminating zero.
		curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody->data());
		curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, (long)postBody->size());
	}
	CURLcode code = curl_easy_perform(curl);
	curl_easy_cleanup(curl);
	// The list has to outlive the transfer, since curl does not copy it. For a GET it is still
	// null, which this call accepts.
	curl_slist_free_all(headers);
	// Only the transport's result counts here: a reply with an HTTP error status is still a reply,
	// and its body goes to the caller.
	if (code != CURLE_OK) {
		why = curl_easy_strerror(code);
		return false;
	}
	return true;
}

// A member as log text: strings as they are, numbers in decimal, "(none)" otherwise.
std::string MemberText(const json_t* object, const char* key) {
	// jansson returns null for a null or non-object parent and for a missing member, and the type
	// checks below accept null, so callers may pass the result of a failed lookup.
	const json_t* value = json_object_get(object, key);
	if (json_is_string(value)) return std::string(json_string_value(value), json_string_length(value));
	if (json_is_integer(value)) return std::to_string((long long)json_integer_value(value));
	if (json_is_real(value)) {
		char text[64];
		snprintf(text, sizeof(text), "%.17g", json_real_value(value));
		return text;
	}
	return "(none)";
}

} // namespace

// Writes each digest byte as two digits, high half first: 0xAF becomes "af", and MD5's 16 bytes
// give 32 characters. The result is empty when OpenSSL cannot compute the digest.
std::string KovaLoginCheck::Md5Hex(const std::string& text) {
	unsigned char digest[EVP_MAX_MD_SIZE];
	unsigned int size = 0;
	if (!EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr)) return std::string();
	static const char hex[] = "0123456789abcdef";
	std::string out;
	for (unsigned int i = 0; i < size; ++i) {
		out += hex[digest[i] >> 4];
		out += hex[digest[i] & 15];
	}
	return out;
}

// Joins the body by hand, which fixes the order of its members. Token and sign go through
// JsonString, so a quote inside them is escaped and cannot end the literal: a"b is sent as "a\"b".
std::string KovaLoginCheck::SessionBody(long long requestId, const std::string& token, int appId,
                                        const std::string& sign) {
	std::string body = "{\"id\":" + std::to_string(requestId);
	body += ",\"service\":\"account.verifySession\",\"data\":{\"sid\":" + JsonString(token) + "}";
	body += ",\"game\":{\"gameId\":" + std::to_string(appId) + "}";
	body += ",\"encrypt\":\"md5\",\"sign\": " + JsonString(sign) + "}";
	return body;
}

// Relies on the endpoint ending in its first parameter's name, which the "=" completes. An
// endpoint ending in "?channel" with channel k, account 7 and token t ends in
// "?channel=k&para1=7&para2=t&para3=7"; the account goes out twice.
std::string KovaLoginCheck::ValidationUrl(const std::string& endpoint, const std::string& channel,
                                          const std::string& accountId, const std::string& token) {
	return endpoint + "=" + USPercentEncode::Encode(channel) + "&para1=" + USPercentEncode::Encode(accountId) +
	       "&para2=" + USPercentEncode::Encode(token) + "&para3=" + USPercentEncode::Encode(accountId);
}

// A reply that does not parse leaves root null, and the lookups and json_decref all accept null,
// so it gives "" like a missing member. {"data":{"accountId":42}} gives "42".
std::string KovaLoginCheck::AccountIdOf(const std::string& storeReply) {
	json_t* root = json_loads(storeReply.c_str(), 0, nullptr);
	std::string id;
	const json_t* value = json_object_get(json_object_get(root, "data"), "accountId");
	if (json_is_string(value)) {
		// Copied before root is released, because value is borrowed from it.
		id.assign(json_string_value(value), json_string_length(value));
	} else if (json_is_integer(value)) {
		id = std::to_string((long long)json_integer_value(value));
	}
	json_decref(root);
	return id;
}

// Accepts the result as an integer or as text that strtol reads as 1. Any other JSON type, such as
// true or 1.0, leaves ok false, as does a reply that does not parse.
bool KovaLoginCheck::IsValidated(const std::string& serverReply) {
	json_t* root = json_loads(serverReply.c_str(), 0, nullptr);
	const json_t* result = json_object_get(root, "result");
	bool ok = false;
	if (json_is_integer(result)) {
		ok = json_integer_value(result) == 1;
	} else if (json_is_string(result)) {
		const char* text = json_string_value(result);
		char* end = nullptr;
		long value = strtol(text, &end, 10);
		ok = end != text && value == 1;
	}
	json_decref(root);
	return ok;
}

// Blocks the caller through both requests. The outcome starts as a failure, so each early return
// reports one; mAccountId may already be filled when the game server does not answer or refuses.
KovaLoginCheck::Outcome KovaLoginCheck::Run(const std::string& token, long long requestId) const {
	Outcome outcome;
	std::string why;
	if (!mSettings.CanCheckLogins(why)) {
		KovaSystemLog("kova: login check not possible: %s", why.c_str());
		return outcome;
	}

	// 1. The store: is this session one of ours?
	std::string sign = Md5Hex(token + mSettings.mAppKey);
	std::string body = SessionBody(requestId, token, mSettings.mAppId, sign);
	KovaSystemLog("kova: login check: asking the store's session service (request %lld)", requestId);
	std::string reply;
	if (!Fetch(mSettings.mSessionService, &body, mSettings.mTimeoutSeconds, reply, why)) {
		KovaSystemLog("kova: login check: the store's session service did not answer: %s", why.c_str());
		return outcome;
	}
	json_t* root = json_loads(reply.c_str(), 0, nullptr);
	const json_t* state = json_object_get(root, "state");
	const json_t* data = json_object_get(root, "data");
	outcome.mAccountId = AccountIdOf(reply);
	KovaSystemLog("kova: login check: store reply id %s code %s msg %s accountId %s creator %s",
	              MemberText(root, "id").c_str(), MemberText(state, "code").c_str(), MemberText(state, "msg").c_str(),
	              outcome.mAccountId.c_str(), MemberText(data, "creator").c_str());
	// state and data are borrowed from root, so it is released only after the log line has read
	// them.
	json_decref(root);

	// 2. The game server decides.
	std::string url = ValidationUrl(mSettings.mValidationEndpoint, mSettings.mChannel, outcome.mAccountId, token);
	KovaSystemLog("kova: login check: asking the game server to validate the user");
	// The same reply string serves again, since Fetch clears it first.
	if (!Fetch(url, nullptr, mSettings.mTimeoutSeconds, reply, why)) {
		KovaSystemLog("kova: login check: the game server did not answer: %s", why.c_str());
		return outcome;
	}
	outcome.mSuccess = IsValidated(reply);
	KovaSystemLog("kova: login check: the game server %s the user", outcome.mSuccess ? "validated" : "refused");
	return outcome;
}
