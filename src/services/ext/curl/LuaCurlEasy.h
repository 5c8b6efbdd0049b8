// LuaCurlEasy.h: the curl module: the global table `curl` and its objects (metatable
// "curlT"), each one libcurl easy handle driven directly from Lua, with Lua functions as
// transfer callbacks.
#pragma once
#include <services/ext/LuaPendingError.h>
#include <curl/curl.h>
#include <cstddef>

struct lua_State;

/// Registers the metatable "curlT" and the global table `curl`; leaves `curl` on the stack.
int luaopen_luacurl(lua_State* L);

/// One curl object (the userdata's contents).
class LuaCurlEasy {
public:
	/// Transfer callback kinds, each with its function and data options.
	enum Kind { WRITE, READ, PROGRESS, HEADER, IOCTL, KIND_COUNT };
	/// Options whose values are string lists the object owns.
	enum List { HTTPHEADER, QUOTE, POSTQUOTE, TELNETOPTIONS, PREQUOTE, HTTP200ALIASES,
		SOURCE_QUOTE, SOURCE_PREQUOTE, SOURCE_POSTQUOTE, LIST_COUNT };

	CURL* mHandle = nullptr;             ///< null once closed
	lua_State* mState = nullptr;         ///< the state whose perform runs the callbacks
	int mFunction[KIND_COUNT];           ///< registry references, LUA_NOREF when unset
	int mDataType[KIND_COUNT];           ///< Lua type of each kind's data value
	int mDataRef[KIND_COUNT];            ///< registry references of table, function, userdata, thread data
	curl_slist* mLists[LIST_COUNT] = {}; ///< owned; libcurl keeps pointers to them
	int mPostFields;                     ///< registry reference keeping the POSTFIELDS text alive
	bool mPerforming = false;            ///< inside curl_easy_perform (callbacks are running)
	LuaPendingError mError;              ///< a callback's error, raised when perform returns

	LuaCurlEasy();
	/// Cleans up the handle, drops every reference and frees the lists.
	void Close(lua_State* L);

	// Trampolines handed to libcurl; userdata is the object.
	static size_t WriteTrampoline(char* bytes, size_t size, size_t count, void* userdata);
	static size_t HeaderTrampoline(char* bytes, size_t size, size_t count, void* userdata);
	static size_t ReadTrampoline(char* buffer, size_t size, size_t count, void* userdata);
	static int ProgressTrampoline(void* userdata, double dlTotal, double dlNow, double ulTotal, double ulNow);
	static curlioerr IoctlTrampoline(CURL* handle, int command, void* userdata);
};
