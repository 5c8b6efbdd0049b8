// KOVAHttpTaskBase.h: the scripting face of one HTTP request: URL, verb, headers, body and
// options in, response code, headers and body out. Holds everything that does not depend on
// the transfer library; KOVAHttpTaskCurl does the transfer and publishes the Lua class.
#pragma once
#include <core/lua/KOVALuaObject.h>
#include <core/containers/USLeanArray.h>
#include <core/strings/STLString.h>
#include <cstddef>
#include <cstdint>
#include <map>

class KOVAStream;

class KOVAHttpTaskBase : public virtual KOVALuaObject {
public:
	/// Verb codes of "setVerb" (the class constants HTTP_GET ... HTTP_DELETE).
	enum : uint32_t {
		HTTP_GET = 0,
		HTTP_HEAD = 1,
		HTTP_POST = 2,
		HTTP_PUT = 3,
		HTTP_DELETE = 4,
	};
	/// Seconds a whole transfer may take unless the script says otherwise.
	static constexpr uint32_t DEFAULT_TIMEOUT = 15;
	/// The user agent sent when a script names none.
	static const char* const DEFAULT_USER_AGENT;

	using HeaderMap = std::map<STLString, STLString>;  // keys compared bytewise

protected:
	HeaderMap mRequestHeaders;     ///< sent with every transfer; one value per name
	bool mBusy = false;            ///< from performAsync/performSync until Finish
	USLeanArray<uint8_t> mData;    ///< the response body, when it goes to the task itself
	bool mFollowRedirects = false;
	float mProgress = 0.0f;        ///< download progress, 0..1
	uint32_t mResponseCode = 0;    ///< HTTP status of the last finished transfer; 0 when none came
	HeaderMap mResponseHeaders;    ///< names as received; repeated names joined with ","
	uint32_t mTimeout = DEFAULT_TIMEOUT;  ///< whole-transfer limit in seconds
	KOVAStream* mUserStream = nullptr;    ///< held (RetainHeldObject) while set; may be null
	KOVALuaLocal mCallback;               ///< called with (task, response code) by Finish

	/// The end of every transfer: busy off, then the Lua callback (protected call) when set.
	void Finish();

private:
	static int _getProgress(lua_State* L);
	static int _getResponseCode(lua_State* L);
	static int _getResponseHeader(lua_State* L);
	static int _getSize(lua_State* L);
	static int _getString(lua_State* L);
	static int _httpGet(lua_State* L);
	static int _httpPost(lua_State* L);
	static int _isBusy(lua_State* L);
	static int _parseXml(lua_State* L);
	static int _performAsync(lua_State* L);
	static int _performSync(lua_State* L);
	static int _setBody(lua_State* L);
	static int _setCallback(lua_State* L);
	static int _setCookieDst(lua_State* L);
	static int _setCookieSrc(lua_State* L);
	static int _setFailOnError(lua_State* L);
	static int _setFollowRedirects(lua_State* L);
	static int _setHeader(lua_State* L);
	static int _setStream(lua_State* L);
	static int _setTimeout(lua_State* L);
	static int _setUrl(lua_State* L);
	static int _setUserAgent(lua_State* L);
	static int _setVerb(lua_State* L);
	static int _setVerbose(lua_State* L);

	/// Reads a body argument (a data buffer, under its lock, or a string) and hands it to
	/// SetBody; false, with nothing set, for any other value.
	static bool SetBodyFromArg(KOVALuaState& state, KOVAHttpTaskBase& task, int idx);
	/// The shared end of httpGet and httpPost: PerformSync when blocking, else PerformAsync.
	void Start(bool blocking);

public:
	KOVAHttpTaskBase();
	/// Releases the user stream and the callback.
	~KOVAHttpTaskBase() override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// Copies up to size bytes of the body, from its start; returns the count copied.
	size_t CopyData(void* buffer, size_t size) const;

	//----------------------------------------------------------------//
	// The transfer (implemented by the library-specific subclass)
	/// Starts the transfer and returns; it finishes later, in a frame update.
	virtual void PerformAsync() = 0;
	/// Runs the whole transfer and finishes before returning.
	virtual void PerformSync() = 0;
	/// Drops every per-transfer state and option and makes the transfer handle anew.
	virtual void Reset() = 0;
	virtual void SetBody(const void* bytes, size_t length) = 0;
	/// The file cookies are read from when a transfer starts.
	virtual void SetCookieDst(const char* path) = 0;
	/// The file every known cookie is written to when the task is reset or destroyed.
	virtual void SetCookieSrc(const char* path) = 0;
	virtual void SetFailOnError(bool fail) = 0;
	virtual void SetUrl(const char* url) = 0;
	virtual void SetUserAgent(const char* agent) = 0;
	/// One of HTTP_GET ... HTTP_DELETE; other codes only turn "no body" off.
	virtual void SetVerb(uint32_t verb) = 0;
	virtual void SetVerbose(bool verbose) = 0;

	//----------------------------------------------------------------//
	// Request settings kept across transfers
	/// Replaces an earlier value of the same name; an empty value sends the name alone.
	void SetHeader(const char* name, const char* value);
	void SetFollowRedirects(bool follow) { mFollowRedirects = follow; }
	void SetTimeout(uint32_t seconds) { mTimeout = seconds; }
	/// Holds the new stream (null allowed) and releases the previous one; the body then goes
	/// to it unless the server announces a length in a lower-case "content-length" line.
	void SetStream(KOVAStream* stream);
	/// The Lua value at idx becomes the callback.
	void SetCallback(KOVALuaState& state, int idx);
	void SetBusy(bool busy) { mBusy = busy; }

	//----------------------------------------------------------------//
	// Results
	bool IsBusy() const { return mBusy; }
	float GetProgress() const { return mProgress; }
	uint32_t GetResponseCode() const { return mResponseCode; }
	/// Exact, case-sensitive lookup; null when the last response had no such header.
	const STLString* FindResponseHeader(const char* name) const;
	const HeaderMap& GetResponseHeaders() const { return mResponseHeaders; }
	const HeaderMap& GetRequestHeaders() const { return mRequestHeaders; }
	uint32_t GetSize() const { return mData.Size(); }
	const uint8_t* GetData() const { return mData.Data(); }
	KOVAStream* GetStream() const { return mUserStream; }
	bool GetFollowRedirects() const { return mFollowRedirects; }
	uint32_t GetTimeout() const { return mTimeout; }
};
