// KOVAAppIOS.h: the application singleton scripts reach the host through: the JSON bridge
// (luaRpcCall out, the RPCCALL_FROM_HOST listener in), the application's folders, the
// network state, the clock, mail and pictures. Created by the platform start-up
// (AKUIosInit), which gives it the application's description; it owns the listener that
// keeps the environment's connection type current.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <platform/app/KOVAAppInfo.h>
#include <platform/network/ReachabilityListener.h>
#include <memory>
#include <string>

class KOVALuaHostBridge;

class KOVAAppIOS : public KOVAGlobalClass<KOVAAppIOS, KOVALuaObject> {
public:
	enum : uint32_t {
		APP_OPENED_FROM_URL = 0,
		SESSION_START = 1,
		SESSION_END = 2,
		RPCCALL_FROM_HOST = 3,
		TOTAL_EVENTS = 4,
	};

	enum : uint32_t {
		NETWORK_TYPE_NONE = 0,
		NETWORK_TYPE_WIFI = 1,
		NETWORK_TYPE_OTHER = 2,
	};

private:
	KOVALuaHostBridge* mHostBridge = nullptr;  ///< not owned; null until the host sets one
	KOVAAppInfo mApp;
	KOVALuaRef mListeners[TOTAL_EVENTS];       ///< strong
	std::unique_ptr<ReachabilityListener> mReachability;
	KOVALuaRef mCameraCallback;                ///< strong; the function given to takeCamera

	static int _getDirectoryInDomain(lua_State* L);
	static int _getNetworkState(lua_State* L);
	static int _getUTCTime(lua_State* L);
	static int _luaRpcCall(lua_State* L);
	static int _sendMail(lua_State* L);
	static int _setListener(lua_State* L);
	static int _takeCamera(lua_State* L);

public:
	KOVA_DECL_LUA_SINGLETON(KOVAAppIOS)

	KOVAAppIOS();
	~KOVAAppIOS() override;
	void FillClassTable(KOVALuaState& state) override;

	/// The application's description (from the platform start-up).
	void SetApp(const KOVAAppInfo& app) { mApp = app; }
	const KOVAAppInfo& GetApp() const { return mApp; }

	/// The host's bridge (not owned); null clears it.
	void SetHostBridge(KOVALuaHostBridge* bridge) { mHostBridge = bridge; }
	KOVALuaHostBridge* GetHostBridge() const { return mHostBridge; }

	/// Lua to host: the bridge's reply to text, copied; "" without a bridge.
	std::string CallFromLua(const char* text);
	/// Host to Lua: calls the RPCCALL_FROM_HOST listener with text; its first result when
	/// that is a string, else "" (also with no listener or when the listener fails).
	std::string CallLuaFromHost(const char* text);

	/// The folder of a directory kind, made when missing; "" for kind 0, unknown kinds, or
	/// when it cannot be made (then a line on standard error says why).
	std::string GetDirectoryInDomain(uint32_t kind);
	/// NETWORK_TYPE_WIFI whenever a network is reachable (a desktop connection needs no
	/// setting up), else NETWORK_TYPE_NONE.
	static uint32_t GetNetworkState();
	static double GetUTCTime();

	/// mailto:recipient?subject=...&body=... with every part percent-encoded (line breaks in
	/// the body become CR LF, as mail URLs want).
	static std::string MakeMailtoURL(const char* recipient, const char* subject, const char* body);
	/// Opens a new mail in the desktop's mail client; false when none took it.
	bool SendMail(const char* recipient, const char* subject, const char* body);

	/// A picked picture: written as PNG under the documents folder with a new GUID for a
	/// name (a temporary file renamed into place), then the camera callback gets the path.
	/// A picture that cannot be written still reaches the callback.
	void NotifyPicture(const void* png, size_t size);
	/// Calls the camera callback with a path; nothing without one.
	void NotifyPicturePath(const char* path);

	/// Per-frame work of the platform: the network listener's notifications.
	void Update();
	ReachabilityListener* GetReachabilityListener() { return mReachability.get(); }
};
