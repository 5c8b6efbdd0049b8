// LuaCurlEasy.cpp: curl objects: setopt by the option's type (from the table of options in
// LuaCurlConstants), perform, getinfo by info type, and the trampolines that run Lua
// callbacks. Callbacks run in protected mode on the state that called perform; an error stops
// the transfer and is raised once perform returns, so no Lua error unwinds through libcurl.
// The callback options keep their 7.19.7 names, some of which libcurl now marks deprecated.
#define CURL_DISABLE_DEPRECATION
#include <services/ext/curl/LuaCurlEasy.h>
#include <services/ext/curl/LuaCurlConstants.h>
#include <services/ext/LuaNumber.h>
#include <lua.hpp>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <services/ext/LuaExtUserdata.h>

namespace {

const char* const kMetatable = "curlT";

// The options each callback kind is set through.
const CURLoption kFunctionOption[LuaCurlEasy::KIND_COUNT] = {
	CURLOPT_WRITEFUNCTION, CURLOPT_READFUNCTION, CURLOPT_PROGRESSFUNCTION, CURLOPT_HEADERFUNCTION, CURLOPT_IOCTLFUNCTION };
const CURLoption kDataOption[LuaCurlEasy::KIND_COUNT] = {
	CURLOPT_WRITEDATA, CURLOPT_READDATA, CURLOPT_PROGRESSDATA, CURLOPT_HEADERDATA, CURLOPT_IOCTLDATA };

// Information type classes (the installed libcurl keeps 7.19.7's numbering).
constexpr long kInfoTypeMask = 0xf00000;
constexpr long kInfoString = 0x100000;
constexpr long kInfoLong = 0x200000;
constexpr long kInfoDouble = 0x300000;
constexpr long kInfoList = 0x400000;
// Only these two of the list class hand back a string list; the others in that range are
// pointers to other structures.
constexpr long kInfoSslEngines = 0x40001B;
constexpr long kInfoCookieList = 0x40001C;

LuaCurlEasy* ToObject(lua_State* L, int index) {
	return TestExtUserdata<LuaCurlEasy>(L, index, kMetatable);
}

/// Argument 1 as an open curl object.
LuaCurlEasy* CheckOpen(lua_State* L) {
	LuaCurlEasy* self = ToObject(L, 1);
	if (!self) luaL_argerror(L, 1, "invalid curl object");
	if (!self->mHandle) luaL_error(L, "attempt to use closed curl object");
	return self;
}

/// Argument 1 as an open curl object that is not running a transfer: its callbacks may not
/// change, restart or close the transfer they run in.
LuaCurlEasy* CheckIdle(lua_State* L) {
	LuaCurlEasy* self = CheckOpen(L);
	if (self->mPerforming) luaL_error(L, "attempt to use curl object inside its own transfer callback");
	return self;
}

int PushCurlResult(lua_State* L, CURLcode code) {
	if (code == CURLE_OK) {
		lua_pushboolean(L, 1);
		return 1;
	}
	lua_pushnil(L);
	lua_pushstring(L, curl_easy_strerror(code));
	lua_pushnumber(L, (lua_Number)code);
	return 3;
}

void Unref(lua_State* L, int& ref) {
	if (ref != LUA_NOREF && ref != LUA_REFNIL) luaL_unref(L, LUA_REGISTRYINDEX, ref);
	ref = LUA_NOREF;
}

bool KeptByReference(int type) {
	return type == LUA_TTABLE || type == LUA_TFUNCTION || type == LUA_TUSERDATA || type == LUA_TTHREAD;
}

//----------------------------------------------------------------//
// Callbacks

/// One callback call, run under lua_cpcall so that nothing raised (not even while pushing
/// its arguments) leaves the protected call.
struct CallbackCall {
	LuaCurlEasy* mSelf;
	LuaCurlEasy::Kind mKind;
	const char* mBytes = nullptr;  ///< write and header: the bytes given
	size_t mSize = 0;              ///< write and header: their count; read: the room in mBuffer
	char* mBuffer = nullptr;       ///< read: libcurl's buffer
	double mArgs[4] = {};          ///< progress: four counts; ioctl: the command
	lua_Number mResult = 0;        ///< the function's number result
	size_t mCopied = 0;            ///< read: bytes copied into mBuffer
	bool mAbortRead = false;       ///< read: the function returned READFUNC_ABORT
};

int RunCallback(lua_State* L) {
	auto* call = (CallbackCall*)lua_touserdata(L, 1);
	LuaCurlEasy* self = call->mSelf;
	lua_settop(L, 0);
	lua_rawgeti(L, LUA_REGISTRYINDEX, self->mFunction[call->mKind]);
	int type = self->mDataType[call->mKind];
	switch (type) {
		case LUA_TNIL: lua_pushnil(L); break;
		case LUA_TBOOLEAN: lua_pushboolean(L, 0); break;
		case LUA_TNUMBER: lua_pushnumber(L, 0); break;
		case LUA_TLIGHTUSERDATA: lua_pushlightuserdata(L, nullptr); break;
		default:
			if (!KeptByReference(type)) return luaL_error(L, "invalid type %s\n", lua_typename(L, type));
			lua_rawgeti(L, LUA_REGISTRYINDEX, self->mDataRef[call->mKind]);
			break;
	}
	int nargs = 1;
	switch (call->mKind) {
		case LuaCurlEasy::WRITE:
		case LuaCurlEasy::HEADER:
			lua_pushlstring(L, call->mBytes, call->mSize);
			nargs = 2;
			break;
		case LuaCurlEasy::READ:
			lua_pushnumber(L, (lua_Number)call->mSize);
			nargs = 2;
			break;
		case LuaCurlEasy::PROGRESS:
			for (double value : call->mArgs) lua_pushnumber(L, value);
			nargs = 5;
			break;
		case LuaCurlEasy::IOCTL:
			lua_pushnumber(L, call->mArgs[0]);
			nargs = 2;
			break;
		default:
			break;
	}
	lua_call(L, nargs, 1);
	if (call->mKind == LuaCurlEasy::READ) {
		if (lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) == (lua_Number)CURL_READFUNC_ABORT) {
			call->mAbortRead = true;
		} else if (lua_isstring(L, -1)) {
			size_t size;
			const char* s = lua_tolstring(L, -1, &size);
			call->mCopied = size < call->mSize ? size : call->mSize;
			memcpy(call->mBuffer, s, call->mCopied);
		}
	} else {
		call->mResult = lua_tonumber(L, -1);
	}
	return 0;
}

/// Runs the callback; false when it failed (its error is then kept for perform to raise)
/// or when an earlier callback of this transfer failed.
bool Call(CallbackCall& call) {
	LuaCurlEasy* self = call.mSelf;
	lua_State* L = self->mState;
	if (!L || self->mError.IsSet() || self->mFunction[call.mKind] == LUA_NOREF) return false;
	if (lua_cpcall(L, RunCallback, &call) != 0) {
		self->mError.Capture(L);
		return false;
	}
	return true;
}

/// A callback's number result as a byte count; anything negative or not a number gives 0.
size_t ToCount(lua_Number n) {
	if (!(n > 0)) return 0;
	if (n >= (lua_Number)SIZE_MAX) return SIZE_MAX;
	return (size_t)n;
}

} // namespace

//----------------------------------------------------------------//
// LuaCurlEasy

LuaCurlEasy::LuaCurlEasy() {
	for (int i = 0; i < KIND_COUNT; ++i) {
		mFunction[i] = LUA_NOREF;
		mDataType[i] = LUA_TNIL;
		mDataRef[i] = LUA_NOREF;
	}
	mPostFields = LUA_NOREF;
}

void LuaCurlEasy::Close(lua_State* L) {
	if (mHandle) {
		curl_easy_cleanup(mHandle);
		mHandle = nullptr;
	}
	for (int i = 0; i < KIND_COUNT; ++i) {
		Unref(L, mFunction[i]);
		Unref(L, mDataRef[i]);
		mDataType[i] = LUA_TNIL;
	}
	for (curl_slist*& list : mLists) {
		curl_slist_free_all(list);
		list = nullptr;
	}
	Unref(L, mPostFields);
	mError.Clear(L);
	mState = nullptr;
}

size_t LuaCurlEasy::WriteTrampoline(char* bytes, size_t size, size_t count, void* userdata) {
	CallbackCall call { (LuaCurlEasy*)userdata, WRITE };
	call.mBytes = bytes;
	call.mSize = size * count;
	// A failed callback hands back 0, which stops the transfer with a write error.
	return Call(call) ? ToCount(call.mResult) : 0;
}

size_t LuaCurlEasy::HeaderTrampoline(char* bytes, size_t size, size_t count, void* userdata) {
	CallbackCall call { (LuaCurlEasy*)userdata, HEADER };
	call.mBytes = bytes;
	call.mSize = size * count;
	return Call(call) ? ToCount(call.mResult) : 0;
}

size_t LuaCurlEasy::ReadTrampoline(char* buffer, size_t size, size_t count, void* userdata) {
	CallbackCall call { (LuaCurlEasy*)userdata, READ };
	call.mBuffer = buffer;
	call.mSize = size * count;
	if (!Call(call) || call.mAbortRead) return CURL_READFUNC_ABORT;
	return call.mCopied;
}

int LuaCurlEasy::ProgressTrampoline(void* userdata, double dlTotal, double dlNow, double ulTotal, double ulNow) {
	CallbackCall call { (LuaCurlEasy*)userdata, PROGRESS };
	call.mArgs[0] = dlTotal;
	call.mArgs[1] = dlNow;
	call.mArgs[2] = ulTotal;
	call.mArgs[3] = ulNow;
	if (!Call(call)) return 1;
	return call.mResult != 0 ? 1 : 0;
}

curlioerr LuaCurlEasy::IoctlTrampoline(CURL* handle, int command, void* userdata) {
	CallbackCall call { (LuaCurlEasy*)userdata, IOCTL };
	call.mArgs[0] = command;
	if (!Call(call)) return CURLIOE_FAILRESTART;
	int64_t result = LuaNumberToInt64(call.mResult);
	if (result == CURLIOE_OK || result == CURLIOE_UNKNOWNCMD) return (curlioerr)result;
	return CURLIOE_FAILRESTART;
}

//----------------------------------------------------------------//
// --- Lua binding ---

namespace {

CURLcode SetCallbackOption(LuaCurlEasy* self, LuaCurlEasy::Kind kind) {
	CURLcode code = curl_easy_setopt(self->mHandle, kDataOption[kind], (void*)self);
	if (code != CURLE_OK) return code;
	CURLoption option = kFunctionOption[kind];
	switch (kind) {
		case LuaCurlEasy::WRITE: return curl_easy_setopt(self->mHandle, option, LuaCurlEasy::WriteTrampoline);
		case LuaCurlEasy::READ: return curl_easy_setopt(self->mHandle, option, LuaCurlEasy::ReadTrampoline);
		case LuaCurlEasy::PROGRESS: return curl_easy_setopt(self->mHandle, option, LuaCurlEasy::ProgressTrampoline);
		case LuaCurlEasy::HEADER: return curl_easy_setopt(self->mHandle, option, LuaCurlEasy::HeaderTrampoline);
		case LuaCurlEasy::IOCTL: return curl_easy_setopt(self->mHandle, option, LuaCurlEasy::IoctlTrampoline);
		default: return CURLE_BAD_FUNCTION_ARGUMENT;
	}
}

int SetStringList(lua_State* L, LuaCurlEasy* self, int list, long option) {
	int top = lua_gettop(L);
	for (int i = 3; i <= top; ++i) luaL_checkstring(L, i);
	curl_slist* strings = nullptr;
	for (int i = 3; i <= top; ++i) {
		curl_slist* grown = curl_slist_append(strings, lua_tostring(L, i));
		if (!grown) {
			curl_slist_free_all(strings);
			return luaL_error(L, "out of memory");
		}
		strings = grown;
	}
	CURLcode code = curl_easy_setopt(self->mHandle, (CURLoption)option, strings);
	if (code != CURLE_OK) {
		// libcurl still holds the previous list.
		curl_slist_free_all(strings);
		return PushCurlResult(L, code);
	}
	curl_slist_free_all(self->mLists[list]);
	self->mLists[list] = strings;
	return PushCurlResult(L, code);
}

/// Lua module: curl
/// Area: Extension modules
/// Transfers with the system's libcurl through its easy interface: make a handle with curl.new,
/// set options with setopt, run it with perform. Loaded as the global curl and by
/// require("curl"). Option and info numbers follow libcurl 7.19.7; options since gone from
/// libcurl give libcurl's unknown-option error.
/// Constants: OK, FAILED_INIT, UNSUPPORTED_PROTOCOL, URL_MALFORMAT, URL_MALFORMAT_USER, COULDNT_RESOLVE_PROXY, COULDNT_RESOLVE_HOST, COULDNT_CONNECT, FTP_WEIRD_SERVER_REPLY, FTP_ACCESS_DENIED, FTP_USER_PASSWORD_INCORRECT, FTP_WEIRD_PASS_REPLY: error codes (OK is 0): the third result of a failed setopt, perform or getinfo
/// Constants: FTP_WEIRD_USER_REPLY, FTP_WEIRD_PASV_REPLY, FTP_WEIRD_227_FORMAT, FTP_CANT_GET_HOST, FTP_CANT_RECONNECT, FTP_COULDNT_SET_BINARY, PARTIAL_FILE, FTP_COULDNT_RETR_FILE, FTP_WRITE_ERROR, FTP_QUOTE_ERROR, HTTP_RETURNED_ERROR, WRITE_ERROR: error codes (OK is 0): the third result of a failed setopt, perform or getinfo
/// Constants: MALFORMAT_USER, FTP_COULDNT_STOR_FILE, READ_ERROR, OUT_OF_MEMORY, OPERATION_TIMEOUTED, FTP_COULDNT_SET_ASCII, FTP_PORT_FAILED, FTP_COULDNT_USE_REST, FTP_COULDNT_GET_SIZE, HTTP_RANGE_ERROR, HTTP_POST_ERROR, SSL_CONNECT_ERROR: error codes (OK is 0): the third result of a failed setopt, perform or getinfo
/// Constants: BAD_DOWNLOAD_RESUME, FILE_COULDNT_READ_FILE, LDAP_CANNOT_BIND, LDAP_SEARCH_FAILED, LIBRARY_NOT_FOUND, FUNCTION_NOT_FOUND, ABORTED_BY_CALLBACK, BAD_FUNCTION_ARGUMENT, BAD_CALLING_ORDER, INTERFACE_FAILED, BAD_PASSWORD_ENTERED, TOO_MANY_REDIRECTS: error codes (OK is 0): the third result of a failed setopt, perform or getinfo
/// Constants: UNKNOWN_TELNET_OPTION, TELNET_OPTION_SYNTAX, SSL_PEER_CERTIFICATE, GOT_NOTHING, SSL_ENGINE_NOTFOUND, SSL_ENGINE_SETFAILED, SEND_ERROR, RECV_ERROR, SHARE_IN_USE, SSL_CERTPROBLEM, SSL_CIPHER, SSL_CACERT: error codes (OK is 0): the third result of a failed setopt, perform or getinfo
/// Constants: BAD_CONTENT_ENCODING, LDAP_INVALID_URL, FILESIZE_EXCEEDED, FTP_SSL_FAILED, SEND_FAIL_REWIND, SSL_ENGINE_INITFAILED, LOGIN_DENIED: error codes (OK is 0): the third result of a failed setopt, perform or getinfo
/// Constants: OPT_URL, OPT_PROXY, OPT_USERPWD, OPT_PROXYUSERPWD, OPT_RANGE, OPT_POSTFIELDS, OPT_REFERER, OPT_FTPPORT, OPT_USERAGENT, OPT_COOKIE, OPT_SSLCERT, OPT_SSLKEYPASSWD: options of setopt taking a string
/// Constants: OPT_COOKIEFILE, OPT_CUSTOMREQUEST, OPT_WRITEINFO, OPT_INTERFACE, OPT_KRB4LEVEL, OPT_CAINFO, OPT_RANDOM_FILE, OPT_EGDSOCKET, OPT_COOKIEJAR, OPT_SSL_CIPHER_LIST, OPT_SSLCERTTYPE, OPT_SSLKEY: options of setopt taking a string
/// Constants: OPT_SSLKEYTYPE, OPT_SSLENGINE, OPT_CAPATH, OPT_ENCODING, OPT_NETRC_FILE, OPT_SOURCE_USERPWD, OPT_SOURCE_URL, OPT_FTP_ACCOUNT: options of setopt taking a string
/// Constants: OPT_PORT, OPT_TIMEOUT, OPT_INFILESIZE, OPT_LOW_SPEED_LIMIT, OPT_LOW_SPEED_TIME, OPT_RESUME_FROM, OPT_SSLVERSION, OPT_TIMECONDITION, OPT_TIMEVALUE, OPT_NETRC, OPT_PROXYPORT, OPT_POSTFIELDSIZE: options of setopt taking a whole number
/// Constants: OPT_MAXREDIRS, OPT_MAXCONNECTS, OPT_CLOSEPOLICY, OPT_CONNECTTIMEOUT, OPT_SSL_VERIFYHOST, OPT_HTTP_VERSION, OPT_DNS_CACHE_TIMEOUT, OPT_BUFFERSIZE, OPT_PROXYTYPE, OPT_HTTPAUTH, OPT_PROXYAUTH, OPT_FTP_RESPONSE_TIMEOUT: options of setopt taking a whole number
/// Constants: OPT_IPRESOLVE, OPT_MAXFILESIZE, OPT_FTP_SSL, OPT_FTPSSLAUTH: options of setopt taking a whole number
/// Constants: OPT_INFILESIZE_LARGE, OPT_RESUME_FROM_LARGE, OPT_MAXFILESIZE_LARGE, OPT_POSTFIELDSIZE_LARGE: options of setopt taking a whole number of 64 bits (sizes and offsets)
/// Constants: OPT_CRLF, OPT_VERBOSE, OPT_HEADER, OPT_NOPROGRESS, OPT_NOBODY, OPT_FAILONERROR, OPT_UPLOAD, OPT_POST, OPT_FTPLISTONLY, OPT_FTPAPPEND, OPT_FOLLOWLOCATION, OPT_TRANSFERTEXT: options of setopt taking a boolean (another value raises an argument error)
/// Constants: OPT_PUT, OPT_AUTOREFERER, OPT_HTTPPROXYTUNNEL, OPT_SSL_VERIFYPEER, OPT_FILETIME, OPT_FRESH_CONNECT, OPT_FORBID_REUSE, OPT_HTTPGET, OPT_FTP_USE_EPSV, OPT_SSLENGINE_DEFAULT, OPT_DNS_USE_GLOBAL_CACHE, OPT_COOKIESESSION: options of setopt taking a boolean (another value raises an argument error)
/// Constants: OPT_NOSIGNAL, OPT_UNRESTRICTED_AUTH, OPT_FTP_USE_EPRT, OPT_FTP_CREATE_MISSING_DIRS, OPT_TCP_NODELAY: options of setopt taking a boolean (another value raises an argument error)
/// Constants: OPT_HTTPHEADER, OPT_QUOTE, OPT_POSTQUOTE, OPT_TELNETOPTIONS, OPT_PREQUOTE, OPT_HTTP200ALIASES, OPT_SOURCE_PREQUOTE, OPT_SOURCE_POSTQUOTE, OPT_SOURCE_QUOTE: options of setopt taking one or more strings, as further arguments (a list such as headers)
/// Constants: OPT_WRITEFUNCTION, OPT_READFUNCTION, OPT_PROGRESSFUNCTION, OPT_HEADERFUNCTION, OPT_IOCTLFUNCTION: options of setopt taking the Lua function called during perform (see curl.easy)
/// Constants: OPT_WRITEDATA, OPT_READDATA, OPT_HEADERDATA, OPT_PROGRESSDATA, OPT_IOCTLDATA: options of setopt taking any value, passed as the first argument of that option's function
/// Constants: OPT_HTTPPOST: the multipart-form option: setopt raises "Not supported curl option" for it
/// Constant: READFUNC_ABORT: what a read function returns to abort the transfer
/// Constants: IOE_OK, IOE_UNKNOWNCMD, IOE_FAILRESTART: results of an ioctl function
/// Constants: IOCMD_NOP, IOCMD_RESTARTREAD: commands an ioctl function is given
/// Constants: PROXY_HTTP, PROXY_SOCKS4, PROXY_SOCKS5: values of OPT_PROXYTYPE
/// Constants: AUTH_NONE, AUTH_BASIC, AUTH_DIGEST, AUTH_GSSNEGOTIATE, AUTH_NTLM, AUTH_ANY, AUTH_ANYSAFE: values of OPT_HTTPAUTH and OPT_PROXYAUTH, added together (AUTH_ANY and AUTH_ANYSAFE are the old signed masks -1 and -2)
/// Constants: FTPSSL_NONE, FTPSSL_TRY, FTPSSL_CONTROL, FTPSSL_ALL: values of OPT_FTP_SSL
/// Constants: FTPAUTH_DEFAULT, FTPAUTH_SSL, FTPAUTH_TLS: values of OPT_FTPSSLAUTH
/// Constants: IPRESOLVE_WHATEVER, IPRESOLVE_V4, IPRESOLVE_V6: values of OPT_IPRESOLVE
/// Constants: HTTP_VERSION_NONE, HTTP_VERSION_1_0, HTTP_VERSION_1_1: values of OPT_HTTP_VERSION
/// Constants: NETRC_IGNORED, NETRC_OPTIONAL, NETRC_REQUIRED: values of OPT_NETRC
/// Constants: SSLVERSION_DEFAULT, SSLVERSION_TLSv1, SSLVERSION_SSLv2, SSLVERSION_SSLv3: values of OPT_SSLVERSION
/// Constants: TIMECOND_NONE, TIMECOND_IFMODSINCE, TIMECOND_IFUNMODSINCE, TIMECOND_LASTMOD: values of OPT_TIMECONDITION
/// Constants: COPYNAME, PTRNAME, NAMELENGTH, COPYCONTENTS, PTRCONTENTS, CONTENTSLENGTH, FILECONTENT, ARRAY, OBSOLETE, FILE, BUFFER, BUFFERPTR: names of multipart-form parts, kept for old scripts (no call here builds a form); OBSOLETE is 9, this group's value, not the error code 50
/// Constants: BUFFERLENGTH, CONTENTTYPE, CONTENTHEADER, FILENAME, END, OBSOLETE2: names of multipart-form parts, kept for old scripts (no call here builds a form); OBSOLETE is 9, this group's value, not the error code 50
/// Constants: CURL_FORMADD_OK, CURL_FORMADD_MEMORY, CURL_FORMADD_OPTION_TWICE, CURL_FORMADD_NULL, CURL_FORMADD_UNKNOWN_OPTION, CURL_FORMADD_INCOMPLETE, CURL_FORMADD_ILLEGAL_ARRAY, CURL_FORMADD_DISABLED: results of building a multipart form, kept for old scripts
/// Constants: CLOSEPOLICY_OLDEST, CLOSEPOLICY_LEAST_RECENTLY_USED, CLOSEPOLICY_LEAST_TRAFFIC, CLOSEPOLICY_SLOWEST, CLOSEPOLICY_CALLBACK: values of OPT_CLOSEPOLICY, kept for old scripts (libcurl ignores the option)
/// Constants: INFO_NONE, INFO_EFFECTIVE_URL, INFO_RESPONSE_CODE, INFO_TOTAL_TIME, INFO_NAMELOOKUP_TIME, INFO_CONNECT_TIME, INFO_PRETRANSFER_TIME, INFO_SIZE_UPLOAD, INFO_SIZE_DOWNLOAD, INFO_SPEED_DOWNLOAD, INFO_SPEED_UPLOAD, INFO_HEADER_SIZE: what getinfo reads: the type of the answer is in the value (a string, a number, or a list of strings for INFO_SSL_ENGINES and INFO_COOKIELIST)
/// Constants: INFO_REQUEST_SIZE, INFO_SSL_VERIFYRESULT, INFO_FILETIME, INFO_CONTENT_LENGTH_DOWNLOAD, INFO_CONTENT_LENGTH_UPLOAD, INFO_STARTTRANSFER_TIME, INFO_CONTENT_TYPE, INFO_REDIRECT_TIME, INFO_REDIRECT_COUNT, INFO_PRIVATE, INFO_HTTP_CONNECTCODE, INFO_HTTPAUTH_AVAIL: what getinfo reads: the type of the answer is in the value (a string, a number, or a list of strings for INFO_SSL_ENGINES and INFO_COOKIELIST)
/// Constants: INFO_PROXYAUTH_AVAIL, INFO_OS_ERRNO, INFO_NUM_CONNECTS, INFO_SSL_ENGINES, INFO_COOKIELIST, INFO_LASTSOCKET: what getinfo reads: the type of the answer is in the value (a string, a number, or a list of strings for INFO_SSL_ENGINES and INFO_COOKIELIST)
/// Field: _NAME: string: the module's name, "luacurl"
/// Field: _VERSION: string: the module's version
/// Field: _COPYRIGHT: string: the module's copyright line
/// Field: _DESCRIPTION: string: what the module is
/// Field: _CURLVERSION: string: the version text of the libcurl in use
/// Field: _SUPPORTED_CURLVERSION: string: the libcurl version whose option and constant numbers the module follows ("7.19.7")
/// Example:
///     local c = curl.new()
///     local parts = {}
///     c:setopt(curl.OPT_URL, "https://example.com/")
///     c:setopt(curl.OPT_WRITEFUNCTION, function(_, bytes) parts[#parts + 1] = bytes return #bytes end)
///     print(c:perform())
///     print(c:getinfo(curl.INFO_RESPONSE_CODE), #table.concat(parts))
///     c:close()

/// Lua: curl.new() -> handle: curl.easy
/// A new handle with libcurl's default options; if libcurl cannot make one, the handle behaves
/// as closed.
/// Return: handle: a new easy handle; closed at once when libcurl cannot make one
int _new(lua_State* L) {
	void* memory = NewExtUserdata<LuaCurlEasy>(L);
	LuaCurlEasy* self = new (memory) LuaCurlEasy();
	luaL_getmetatable(L, kMetatable);
	lua_setmetatable(L, -2);
	self->mHandle = curl_easy_init();  // none: the object behaves as closed
	return 1;
}

/// Lua: curl.escape(s: string) -> escaped: string
/// The string with every byte but letters, digits and -._~ written as %XX. A value that is not
/// a string or number raises the argument error "string parameter expected", a string of 2 GB
/// or more "string too long".
/// Param: s: the text to escape; a number is taken as its text
/// Return: escaped: the text with each byte other than letters, digits and -._~ written as %XX
int _escape(lua_State* L) {
	if (!lua_isstring(L, 1)) return luaL_argerror(L, 1, "string parameter expected");
	size_t size;
	const char* s = lua_tolstring(L, 1, &size);
	if (size > INT_MAX) return luaL_argerror(L, 1, "string too long");
	char* escaped = curl_easy_escape(nullptr, s, (int)size);
	if (!escaped) return luaL_error(L, "out of memory");
	lua_pushstring(L, escaped);
	curl_free(escaped);
	return 1;
}

/// Lua: curl.unescape(s: string) -> plain: string
/// The string with its %XX escapes decoded. A value that is not a string or number raises the
/// argument error "string parameter expected", a string of 2 GB or more "string too long".
/// Param: s: the text to decode; a number is taken as its text
/// Return: plain: the text with each %XX escape turned into its byte; a malformed escape stays as written
int _unescape(lua_State* L) {
	if (!lua_isstring(L, 1)) return luaL_argerror(L, 1, "string parameter expected");
	size_t size;
	const char* s = lua_tolstring(L, 1, &size);
	if (size > INT_MAX) return luaL_argerror(L, 1, "string too long");
	int length = 0;
	char* plain = curl_easy_unescape(nullptr, s, (int)size, &length);
	if (!plain) return luaL_error(L, "out of memory");
	lua_pushlstring(L, plain, (size_t)length);
	curl_free(plain);
	return 1;
}

/// Lua type: curl.easy
/// Area: Extension modules
/// One libcurl easy handle: its options, a transfer, and what the transfer found out. Functions
/// set with setopt are called during perform with the option's data value first: write and
/// header functions fn(data, bytes) return the number of bytes they took (less stops the
/// transfer); a read function fn(data, size) returns a string of at most size bytes ("" at the
/// end) or curl.READFUNC_ABORT; a progress function fn(data, dltotal, dlnow, ultotal, ulnow)
/// returns non-zero to abort; an ioctl function fn(data, command) returns an IOE_ constant.
/// Made by: curl.new()
/// Its methods raise the argument error "invalid curl object" when called on another value, and
/// "attempt to use closed curl object" once it is closed.

/// Lua: handle:setopt(option: integer, value: any, ...: string) -> ok: boolean?, message: string?, code: integer?
/// Sets an option (an OPT_ constant) to a value of the type the option takes; list options take
/// all further arguments. Returns true, or nil, libcurl's message and its error code. Without a
/// value it raises "Invalid number of arguments 2 to `setopt' method" (the count given); a
/// value of the wrong type raises an argument error ("boolean value expected" for a boolean
/// option), and a table, userdata or function where the option takes none "argument #2 type
/// table is not compatible with this option" (the type named); an option number no option has
/// raises "Not supported curl option 123". Called from one of the handle's own callbacks while
/// its transfer runs, it raises "attempt to use curl object inside its own transfer callback".
/// Param: option: the option, an OPT_ constant; a number that names no option raises "Not supported curl option"
/// Param: value: the option's value: a string, a whole number, a boolean or a function by the option's kind; for a list option the first string; for a data option a table, function, userdata or thread is passed on as it is, while a number reaches the function as 0, a boolean as false, and a string makes perform raise "invalid type string"
/// Param: ...: the further strings of a list option, such as more headers; other options ignore them
/// Return: ok: true when libcurl took the option; nil when it refused it
/// Return: message: libcurl's error text when ok is nil
/// Return: code: libcurl's error code when ok is nil, as the error constants give it
int _setopt(lua_State* L) {
	LuaCurlEasy* self = CheckIdle(L);
	int top = lua_gettop(L);
	if (top < 3) return luaL_error(L, "Invalid number of arguments %d to `setopt' method", top);
	long option = (long)LuaNumberToInt64(luaL_checknumber(L, 2));
	using Type = LuaCurlOptionType;
	const LuaCurlOption* named = LuaCurlConstants::FindOption(option);
	Type type = named ? named->mType : Type::FORM;

	int kind = type == Type::FUNCTION ? named->mSlot : -1;
	int dataKind = type == Type::DATA ? named->mSlot : -1;
	int valueType = lua_type(L, 3);
	if (((valueType == LUA_TTABLE || valueType == LUA_TUSERDATA) && dataKind < 0) ||
	    (valueType == LUA_TFUNCTION && kind < 0 && dataKind < 0)) {
		return luaL_error(L, "argument #2 type %s is not compatible with this option", lua_typename(L, valueType));
	}

	CURL* handle = self->mHandle;
	if (option < 0 && (type == Type::STRING || type == Type::LIST)) {
		// The old negative option numbers: libcurl rejects them as unknown (checked here,
		// as they are no value of libcurl's option type).
		if (type == Type::STRING) luaL_checkstring(L, 3);
		else for (int i = 3; i <= top; ++i) luaL_checkstring(L, i);
		return PushCurlResult(L, CURLE_UNKNOWN_OPTION);
	}
	switch (type) {
		case Type::INTEGER: {
			long value = (long)LuaNumberToInt64(luaL_checknumber(L, 3));
			return PushCurlResult(L, curl_easy_setopt(handle, (CURLoption)option, value));
		}
		case Type::LARGE: {
			curl_off_t value = (curl_off_t)LuaNumberToInt64(luaL_checknumber(L, 3));
			return PushCurlResult(L, curl_easy_setopt(handle, (CURLoption)option, value));
		}
		case Type::BOOLEAN: {
			if (!lua_isboolean(L, 3)) return luaL_argerror(L, 3, "boolean value expected");
			long value = lua_toboolean(L, 3) ? 1 : 0;
			return PushCurlResult(L, curl_easy_setopt(handle, (CURLoption)option, value));
		}
		case Type::STRING: {
			const char* value = luaL_checkstring(L, 3);
			CURLcode code = curl_easy_setopt(handle, (CURLoption)option, value);
			if (option == CURLOPT_POSTFIELDS && code == CURLE_OK) {
				// libcurl keeps this one pointer without copying: the text stays referenced
				// until the option is set again or the object is closed.
				lua_pushvalue(L, 3);
				int ref = luaL_ref(L, LUA_REGISTRYINDEX);
				Unref(L, self->mPostFields);
				self->mPostFields = ref;
			}
			return PushCurlResult(L, code);
		}
		case Type::LIST:
			return SetStringList(L, self, named->mSlot, option);
		case Type::FUNCTION: {
			luaL_checktype(L, 3, LUA_TFUNCTION);
			lua_pushvalue(L, 3);
			int ref = luaL_ref(L, LUA_REGISTRYINDEX);
			Unref(L, self->mFunction[kind]);
			self->mFunction[kind] = ref;
			return PushCurlResult(L, SetCallbackOption(self, (LuaCurlEasy::Kind)kind));
		}
		case Type::DATA:
			Unref(L, self->mDataRef[dataKind]);
			self->mDataType[dataKind] = valueType;
			if (KeptByReference(valueType)) {
				lua_pushvalue(L, 3);
				self->mDataRef[dataKind] = luaL_ref(L, LUA_REGISTRYINDEX);
			}
			// libcurl's data pointer is the object only while the kind's trampoline is set:
			// with libcurl's own default callback it would be taken for a FILE.
			if (self->mFunction[dataKind] == LUA_NOREF) return PushCurlResult(L, CURLE_OK);
			return PushCurlResult(L, curl_easy_setopt(handle, (CURLoption)option, (void*)self));
		case Type::FORM:
			break;
	}
	// The multipart-form option (libcurl wants a form structure there, which nothing here
	// builds) and numbers that name no option.
	return luaL_error(L, "Not supported curl option %d", (int)option);
}

/// Lua: handle:perform() -> ok: boolean?, message: string?, code: integer?
/// Runs the transfer the options describe, blocking until it ends; returns true, or nil,
/// libcurl's message and its error code. Called from one of the handle's own callbacks (a
/// transfer inside its own transfer) it raises "attempt to use curl object inside its own
/// transfer callback". An error raised by a callback stops the transfer and
/// is raised again here.
/// Return: ok: true when the transfer succeeded; nil when it failed
/// Return: message: libcurl's error text when ok is nil
/// Return: code: libcurl's error code when ok is nil, as the error constants give it
int _perform(lua_State* L) {
	LuaCurlEasy* self = CheckIdle(L);
	self->mState = L;
	self->mError.Clear(L);
	self->mPerforming = true;
	CURLcode code = curl_easy_perform(self->mHandle);
	self->mPerforming = false;
	self->mState = nullptr;
	self->mError.RaiseIfSet(L);
	return PushCurlResult(L, code);
}

/// Lua: handle:getinfo(info: integer) -> value: string|number|string[]|nil, message: string?, code: integer?
/// Reads what the last transfer found out (an INFO_ constant): a string, a number, or a list of
/// strings. A failure returns nil, libcurl's message and its error code; an unknown info nil,
/// a message and -1. An info that is not a number raises an argument error.
/// Param: info: what to read, an INFO_ constant
/// Return: value: the answer: a string, a number, or a list of strings; nil when libcurl has no string or list for it, or on failure
/// Return: message: libcurl's error text when the read failed or info is unknown; nil when the read
///     succeeded
/// Return: code: libcurl's error code when the read failed; -1 when info is unknown; nil when the
///     read succeeded
int _getinfo(lua_State* L) {
	LuaCurlEasy* self = CheckOpen(L);
	long info = (long)LuaNumberToInt64(luaL_checknumber(L, 2));
	CURLINFO what = (CURLINFO)(info & 0x7fffff);
	CURLcode code;
	switch (info >= 0 && info <= 0x7fffff ? info & kInfoTypeMask : 0) {
		case kInfoString: {
			char* value = nullptr;
			code = curl_easy_getinfo(self->mHandle, what, &value);
			if (code != CURLE_OK) return PushCurlResult(L, code);
			if (value) lua_pushstring(L, value); else lua_pushnil(L);
			return 1;
		}
		case kInfoLong: {
			long value = 0;
			code = curl_easy_getinfo(self->mHandle, what, &value);
			if (code != CURLE_OK) return PushCurlResult(L, code);
			lua_pushnumber(L, (lua_Number)value);
			return 1;
		}
		case kInfoDouble: {
			double value = 0;
			code = curl_easy_getinfo(self->mHandle, what, &value);
			if (code != CURLE_OK) return PushCurlResult(L, code);
			lua_pushnumber(L, value);
			return 1;
		}
		case kInfoList:
			if (info == kInfoSslEngines || info == kInfoCookieList) {
				curl_slist* list = nullptr;
				code = curl_easy_getinfo(self->mHandle, what, &list);
				if (code != CURLE_OK) return PushCurlResult(L, code);
				if (!list) {
					lua_pushnil(L);
					return 1;
				}
				lua_newtable(L);
				int i = 1;
				for (curl_slist* item = list; item; item = item->next) {
					lua_pushstring(L, item->data);
					lua_rawseti(L, -2, i++);
				}
				curl_slist_free_all(list);
				return 1;
			}
			break;
		default:
			break;
	}
	// No class: libcurl's text for an unknown code, and the code -1.
	lua_pushnil(L);
	lua_pushstring(L, curl_easy_strerror(CURL_LAST));
	lua_pushnumber(L, -1);
	return 3;
}

/// Lua: handle:close() -> ok: boolean
/// Frees the handle and the values it holds; returns true. Further calls raise "attempt to use
/// closed curl object"; collecting the handle closes it too. Called from one of the handle's
/// own callbacks while its transfer runs, it raises "attempt to use curl object inside its own
/// transfer callback" and leaves the handle open.
/// Return: ok: always true, once the handle is closed
int _close(lua_State* L) {
	LuaCurlEasy* self = CheckIdle(L);
	self->Close(L);
	lua_pushboolean(L, 1);
	return 1;
}

int _gc(lua_State* L) {
	LuaCurlEasy* self = ToObject(L, 1);
	if (self) {
		self->Close(L);
		self->~LuaCurlEasy();
	}
	return 0;
}

const luaL_Reg kMethods[] = {
	{ "close", _close },
	{ "setopt", _setopt },
	{ "perform", _perform },
	{ "getinfo", _getinfo },
	{ "__gc", _gc },
	{ nullptr, nullptr },
};

const luaL_Reg kFunctions[] = {
	{ "new", _new },
	{ "escape", _escape },
	{ "unescape", _unescape },
	{ nullptr, nullptr },
};

} // namespace

int luaopen_luacurl(lua_State* L) {
	curl_global_init(CURL_GLOBAL_ALL);

	luaL_newmetatable(L, kMetatable);
	luaL_register(L, nullptr, kMethods);
	lua_pushvalue(L, -1);
	lua_setfield(L, -2, "__index");
	lua_pop(L, 1);

	luaL_register(L, "curl", kFunctions);
	lua_pushliteral(L, "Copyright (C) the kova engine developers");
	lua_setfield(L, -2, "_COPYRIGHT");
	lua_pushliteral(L, "LuaCurl binds the CURL easy interface to Lua");
	lua_setfield(L, -2, "_DESCRIPTION");
	lua_pushliteral(L, "luacurl");
	lua_setfield(L, -2, "_NAME");
	lua_pushliteral(L, "1.1.0");
	lua_setfield(L, -2, "_VERSION");
	lua_pushstring(L, curl_version());
	lua_setfield(L, -2, "_CURLVERSION");
	lua_pushliteral(L, "7.19.7");
	lua_setfield(L, -2, "_SUPPORTED_CURLVERSION");
	for (const LuaCurlConstant& c : LuaCurlConstants::All()) {
		lua_pushnumber(L, c.mValue);
		lua_setfield(L, -2, c.mName);
	}
	return 1;
}
