// KovaLoginCheck.h: checks a fresh store login: a signed session check with the store, then
// the user's validation by the game server. Both requests run one after the other on the
// calling thread, each bounded by the settings' time-out. The token, its signature, the key
// and the URLs that carry them never reach a log line.
#pragma once
#include <host/store/KovaStoreSettings.h>
#include <string>

class KovaLoginCheck {
public:
	struct Outcome {
		bool mSuccess = false;
		std::string mAccountId;  ///< the store's account id ("" when it sent none)
	};

	explicit KovaLoginCheck(const KovaStoreSettings& settings) : mSettings(settings) {}

	/// Runs the check for token; requestId numbers the store request (the host uses the
	/// current time in seconds).
	Outcome Run(const std::string& token, long long requestId) const;

	/// MD5 (RFC 1321) of the text's bytes as 32 lower-case hexadecimal digits.
	static std::string Md5Hex(const std::string& text);
	/// The session check's body: {"id":N,"service":"account.verifySession","data":{"sid":TOKEN},
	/// "game":{"gameId":N},"encrypt":"md5","sign": SIGN} with token and sign as escaped JSON strings.
	static std::string SessionBody(long long requestId, const std::string& token, int appId, const std::string& sign);
	/// endpoint=CHANNEL&para1=ACCOUNT&para2=TOKEN&para3=ACCOUNT, every value percent-escaped.
	static std::string ValidationUrl(const std::string& endpoint, const std::string& channel,
	                                 const std::string& accountId, const std::string& token);
	/// The store reply's account id as text: a string as it is, a number in decimal, "" else.
	static std::string AccountIdOf(const std::string& storeReply);
	/// True when the game server's reply is a JSON object whose "result" is 1 or "1".
	static bool IsValidated(const std::string& serverReply);

private:
	const KovaStoreSettings& mSettings;
};
