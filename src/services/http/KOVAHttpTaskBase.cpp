// KOVAHttpTaskBase.cpp: request settings, results, the finishing callback and the Lua
// methods every HTTP task class publishes.
#include <services/http/KOVAHttpTaskBase.h>
#include <services/xml/KOVAXmlParser.h>
#include <core/data/KOVADataBuffer.h>
#include <core/log/KOVALogMgr.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/streams/KOVAStream.h>
#include <cstring>

const char* const KOVAHttpTaskBase::DEFAULT_USER_AGENT = "kova/1.0 (game engine; mailto:engine@kova.invalid)";

KOVAHttpTaskBase::KOVAHttpTaskBase() {
	RTTI_BEGIN(KOVAHttpTaskBase)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAHttpTaskBase::~KOVAHttpTaskBase() {
	EraseLocal(mCallback);
	KOVAStream* stream = mUserStream;
	mUserStream = nullptr;
	ReleaseHeldObject(stream);
}

/// Lua type: KOVAHttpTaskBase
/// Area: Network and data
/// The methods of an HTTP request: set it up (URL, verb, headers, body, limits), run it in the
/// background or blocking, then read the response code, headers and body. Setters called while
/// a transfer runs change nothing.
/// Constants: HTTP_GET, HTTP_HEAD, HTTP_POST, HTTP_PUT, HTTP_DELETE: request verbs for setVerb

void KOVAHttpTaskBase::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "HTTP_GET", (uint32_t)HTTP_GET);
	state.SetField(-1, "HTTP_HEAD", (uint32_t)HTTP_HEAD);
	state.SetField(-1, "HTTP_POST", (uint32_t)HTTP_POST);
	state.SetField(-1, "HTTP_PUT", (uint32_t)HTTP_PUT);
	state.SetField(-1, "HTTP_DELETE", (uint32_t)HTTP_DELETE);
}

void KOVAHttpTaskBase::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"getProgress", _getProgress},
		{"getResponseCode", _getResponseCode},
		{"getResponseHeader", _getResponseHeader},
		{"getSize", _getSize},
		{"getString", _getString},
		{"httpGet", _httpGet},
		{"httpPost", _httpPost},
		{"isBusy", _isBusy},
		{"parseXml", _parseXml},
		{"performAsync", _performAsync},
		{"performSync", _performSync},
		{"setBody", _setBody},
		{"setCallback", _setCallback},
		{"setCookieDst", _setCookieDst},
		{"setCookieSrc", _setCookieSrc},
		{"setFailOnError", _setFailOnError},
		{"setFollowRedirects", _setFollowRedirects},
		{"setHeader", _setHeader},
		{"setStream", _setStream},
		{"setTimeout", _setTimeout},
		{"setUrl", _setUrl},
		{"setUserAgent", _setUserAgent},
		{"setVerb", _setVerb},
		{"setVerbose", _setVerbose},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

//----------------------------------------------------------------//
// Settings, results and the end of a transfer

void KOVAHttpTaskBase::SetHeader(const char* name, const char* value) {
	mRequestHeaders[name ? name : ""] = value ? value : "";
}

void KOVAHttpTaskBase::SetStream(KOVAStream* stream) {
	if (stream == mUserStream) return;
	RetainHeldObject(stream);
	KOVAStream* old = mUserStream;
	mUserStream = stream;
	ReleaseHeldObject(old);
}

void KOVAHttpTaskBase::SetCallback(KOVALuaState& state, int idx) {
	SetLocalValue(state, idx, mCallback);
}

const STLString* KOVAHttpTaskBase::FindResponseHeader(const char* name) const {
	auto it = mResponseHeaders.find(name ? name : "");
	return it == mResponseHeaders.end() ? nullptr : &it->second;
}

size_t KOVAHttpTaskBase::CopyData(void* buffer, size_t size) const {
	size_t n = mData.Size() < size ? mData.Size() : size;
	if (n > 0) memcpy(buffer, mData.Data(), n);
	return n;
}

void KOVAHttpTaskBase::Finish() {
	mBusy = false;
	if (mCallback.IsEmpty()) return;
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return;
	KOVALuaStateGuard state = runtime->AcquireState();
	if (!PushLocalValue(state, mCallback)) return;
	PushBoundUserdata(state);
	state.PushUInt(mResponseCode);
	// Errors are reported by the runtime's handler and end here.
	state.ProtectedCall(2, 0);
}

void KOVAHttpTaskBase::Start(bool blocking) {
	if (blocking) {
		PerformSync();
	} else {
		PerformAsync();
	}
}

bool KOVAHttpTaskBase::SetBodyFromArg(KOVALuaState& state, KOVAHttpTaskBase& task, int idx) {
	if (KOVADataBuffer* buffer = state.GetLuaObject<KOVADataBuffer>(idx, false)) {
		void* bytes = nullptr;
		size_t size = 0;
		buffer->LockBytes(&bytes, &size);
		task.SetBody(bytes, size);
		buffer->UnlockBytes();
		return true;
	}
	if (state.HasType(idx, LUA_TSTRING)) {
		size_t size = 0;
		const char* bytes = state.GetLString(idx, &size);
		task.SetBody(bytes, size);
		return true;
	}
	return false;
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua: task:getProgress() -> progress: number
/// The download's progress, 0–1.
/// Return: progress: the share of the download done, 0 to 1
int KOVAHttpTaskBase::_getProgress(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "U")
	state.PushFloat(self->mProgress);
	return 1;
}

/// Lua: task:getResponseCode() -> code: integer
/// The HTTP status code of the last response; 0 when no response came.
/// Return: code: the HTTP status code; 0 when no response came
int KOVAHttpTaskBase::_getResponseCode(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "U")
	state.PushUInt(self->mResponseCode);
	return 1;
}

/// Lua: task:getResponseHeader(name: string) -> value: string?
/// The value of a response header; names are matched case-sensitively, as the server sent
/// them. nil when there is no such header.
/// Param: name: the header's name, matched case-sensitively
/// Return: value: the header's value; nil when the response has no such header
int KOVAHttpTaskBase::_getResponseHeader(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "US")
	const STLString* value = self->FindResponseHeader(state.GetString(2, ""));
	if (value) {
		state.PushString(*value);
	} else {
		state.PushNil();
	}
	return 1;
}

/// Lua: task:getSize() -> bytes: integer
/// The number of body bytes the task holds.
/// Return: bytes: the size of the body held, in bytes
int KOVAHttpTaskBase::_getSize(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "U")
	state.PushUInt(self->mData.Size());
	return 1;
}

/// Lua: task:getString() -> body: string?
/// The response body as a string; nothing when it is empty (or went to a stream).
/// Return: body: the response body; nil when it is empty or went to a stream
int KOVAHttpTaskBase::_getString(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "U")
	if (self->mData.Size() == 0) return 0;
	state.PushLString(self->mData.Data(), self->mData.Size());
	return 1;
}

/// Lua: task:httpGet(url: string, [userAgent: string, verbose: boolean = false, blocking: boolean = false]) -> nil
/// Sets the URL, the verb GET, the user agent (the engine's own by default) and verbosity, then
/// starts the transfer: in the background, or blocking until the callback has run.
/// Param: url: the address to get, http or https
/// Param: userAgent: the User-Agent header; absent means the engine's own
/// Param: verbose: true prints the transfer's trace; absent means false
/// Param: blocking: true waits until the callback has run; absent means false
int KOVAHttpTaskBase::_httpGet(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "US")
	self->SetUrl(state.GetString(2, ""));
	self->SetVerb(HTTP_GET);
	self->SetUserAgent(state.GetString(3, DEFAULT_USER_AGENT));
	self->SetVerbose(state.GetBool(4, false));
	self->Start(state.GetBool(5, false));
	return 0;
}

/// Lua: task:httpPost(url: string, body: string|KOVADataBuffer, [userAgent: string, verbose: boolean = false, blocking: boolean = false]) -> nil
/// Sets the URL, the verb POST, the body, the user agent and verbosity, then starts the
/// transfer as httpGet does. With a body of another type no setting changes and the transfer
/// starts with what the task held.
/// Param: url: the address to post to, http or https
/// Param: body: the bytes to send
/// Param: userAgent: the User-Agent header; absent means the engine's own
/// Param: verbose: true prints the transfer's trace; absent means false
/// Param: blocking: true waits until the callback has run; absent means false
int KOVAHttpTaskBase::_httpPost(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "US")
	bool hasBody = state.HasType(3, LUA_TSTRING) || state.GetLuaObject<KOVADataBuffer>(3, false);
	if (hasBody) {
		self->SetUrl(state.GetString(2, ""));
		self->SetVerb(HTTP_POST);
		SetBodyFromArg(state, *self, 3);
		self->SetUserAgent(state.GetString(4, DEFAULT_USER_AGENT));
		self->SetVerbose(state.GetBool(5, false));
	}
	self->Start(state.GetBool(6, false));
	return 0;
}

/// Lua: task:isBusy() -> busy: boolean
/// True from the start of a transfer until its end.
/// Return: busy: true while a transfer runs
int KOVAHttpTaskBase::_isBusy(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "U")
	state.PushBool(self->mBusy);
	return 1;
}

/// Lua: task:parseXml() -> root: table?
/// Parses the body as XML, into tables as KOVAXmlParser.parseString does (nil when it is not
/// XML); nothing when there is no body.
/// Return: root: the document's root element as a table; nil when the body is empty or not XML
int KOVAHttpTaskBase::_parseXml(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "U")
	if (self->mData.Size() == 0) return 0;
	KOVAXmlParser::PushDocument(state, (const char*)self->mData.Data(), self->mData.Size());
	return 1;
}

/// Lua: task:performAsync() -> nil
/// Starts the transfer in the background; the callback runs in a later frame: in a headless run of the host without --realtime, always the first frame after this call (that frame's update waits for the transfer, at most its time-out and a second more).
int KOVAHttpTaskBase::_performAsync(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "U")
	self->mBusy = true;
	self->PerformAsync();
	return 0;
}

/// Lua: task:performSync() -> nil
/// Runs the transfer and blocks until it ends; the callback has run when it returns.
int KOVAHttpTaskBase::_performSync(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "U")
	self->mBusy = true;
	self->PerformSync();
	return 0;
}

/// Lua: task:setBody(body: string|KOVADataBuffer) -> nil
/// The bytes to send (for POST and PUT); another type of value does nothing.
/// Param: body: the bytes to send with POST or PUT
int KOVAHttpTaskBase::_setBody(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "U")
	SetBodyFromArg(state, *self, 2);
	return 0;
}

/// Lua: task:setCallback(callback: fun(task: KOVAHttpTaskCurl, code: integer)) -> nil
/// The function called when a transfer ends, with the task and the response code (0 when no
/// response came). Errors in it are reported by the runtime's error handler.
/// Param: callback: the function called when a transfer ends
int KOVAHttpTaskBase::_setCallback(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "UF")
	self->SetCallback(state, 2);
	return 0;
}

/// Lua: task:setCookieDst(path: string) -> nil
/// A file cookies are read from and sent with the request.
/// Param: path: the cookie file read and sent with requests
int KOVAHttpTaskBase::_setCookieDst(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "US")
	self->SetCookieDst(state.GetString(2, ""));
	return 0;
}

/// Lua: task:setCookieSrc(path: string) -> nil
/// A file the cookies received are written to when the task is collected.
/// Param: path: the cookie file written when the task is collected
int KOVAHttpTaskBase::_setCookieSrc(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "US")
	self->SetCookieSrc(state.GetString(2, ""));
	return 0;
}

/// Lua: task:setFailOnError(fail: boolean) -> nil
/// When true (the default), a response code of 400 or more ends the transfer without a body.
/// Param: fail: true ends a transfer on a status of 400 or more
int KOVAHttpTaskBase::_setFailOnError(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "UB")
	self->SetFailOnError(state.GetBool(2, false));
	return 0;
}

/// Lua: task:setFollowRedirects(follow: boolean) -> nil
/// Whether redirects (to http and https only) are followed; off by default.
/// Param: follow: true follows redirects to http and https
int KOVAHttpTaskBase::_setFollowRedirects(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "UB")
	self->mFollowRedirects = state.GetBool(2, false);
	return 0;
}

/// Lua: task:setHeader(name: string, value: string) -> nil
/// Adds a request header, replacing an earlier value of the same name.
/// Param: name: the request header's name
/// Param: value: the request header's value
int KOVAHttpTaskBase::_setHeader(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "US")
	self->SetHeader(state.GetString(2, ""), state.GetString(3, ""));
	return 0;
}

/// Lua: task:setStream([stream: KOVAStream]) -> nil
/// Writes the response body to a stream instead of keeping it; nil keeps it in the task again.
/// Param: stream: the stream the body is written to; nil keeps it in the task
int KOVAHttpTaskBase::_setStream(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "U")
	if (state.IsNil(2)) {
		self->SetStream(nullptr);
	} else if (KOVAStream* stream = state.GetLuaObject<KOVAStream>(2, true)) {
		self->SetStream(stream);
	}
	return 0;
}

/// Lua: task:setTimeout(seconds: integer) -> nil
/// The limit of a whole transfer, in seconds (15 by default).
/// Param: seconds: the longest a whole transfer may take, in seconds
int KOVAHttpTaskBase::_setTimeout(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "UN")
	self->mTimeout = state.GetUInt(2, DEFAULT_TIMEOUT);
	return 0;
}

/// Lua: task:setUrl(url: string) -> nil
/// The address of the request; http and https only.
/// Param: url: the request's address, http or https
int KOVAHttpTaskBase::_setUrl(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "US")
	self->SetUrl(state.GetString(2, ""));
	return 0;
}

/// Lua: task:setUserAgent([text: string]) -> nil
/// The User-Agent header; without an argument the engine's own.
/// Param: text: the User-Agent header; absent means the engine's own
int KOVAHttpTaskBase::_setUserAgent(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "U")
	self->SetUserAgent(state.GetString(2, DEFAULT_USER_AGENT));
	return 0;
}

/// Lua: task:setVerb(verb: integer) -> nil
/// The request's verb: HTTP_GET, HTTP_HEAD, HTTP_POST, HTTP_PUT or HTTP_DELETE.
/// Param: verb: an HTTP_ constant (GET, HEAD, POST, PUT or DELETE)
int KOVAHttpTaskBase::_setVerb(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "UN")
	self->SetVerb(state.GetUInt(2, HTTP_GET));
	return 0;
}

/// Lua: task:setVerbose([verbose: boolean = false]) -> nil
/// Prints the transfer's trace on standard error.
/// Param: verbose: true prints the trace on standard error; absent means false
int KOVAHttpTaskBase::_setVerbose(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHttpTaskBase, "U")
	self->SetVerbose(state.GetBool(2, false));
	return 0;
}
