// KOVALogMgr.h: the engine's logger, one per context. Engine code reports by message id
// (KOVAMessageCatalog.h); a report prints when its level is within the current log level,
// framed by a 64-dash line and followed by the Lua stack trace when it comes from a Lua
// call. Also owns the switch that turns Lua argument type checks on and off.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVABinding.h>
#include <core/lua/KOVALuaObject.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <core/strings/STLString.h>
#include <core/files/vfs.h>
#include <cstdarg>
#include <cstdint>
#include <map>

struct KOVALogMessage {
	uint32_t mLevel = 0;
	STLString mFormat;
};

class KOVALogMgr : public KOVAGlobalClass<KOVALogMgr, KOVALuaObject> {
	std::map<uint32_t, KOVALogMessage> mMessages;
	uint32_t mLevel = LOG_STATUS;
	VfsFile* mFile = nullptr;  ///< opened by "openFile"; null means standard output
	bool mTypeCheckLuaParams = true;

	static int _closeFile(lua_State* L);
	static int _isDebugBuild(lua_State* L);
	static int _log(lua_State* L);
	static int _openFile(lua_State* L);
	static int _registerLogMessage(lua_State* L);
	static int _setLogLevel(lua_State* L);
	static int _setTypeCheckLuaParams(lua_State* L);

public:
	KOVA_DECL_LUA_SINGLETON(KOVALogMgr)

	enum : uint32_t {
		LOG_NONE = 0,
		LOG_ERROR = 1,
		LOG_WARNING = 2,
		LOG_STATUS = 3,
	};

	KOVALogMgr();
	~KOVALogMgr() override;
	void FillClassTable(KOVALuaState& state) override;

	/// Registers or replaces a message. Engine code only; scripts go through
	/// "registerLogMessage", which checks the format first.
	void RegisterMessage(uint32_t id, uint32_t level, const char* format);
	void RemoveMessage(uint32_t id);
	const KOVALogMessage* FindMessage(uint32_t id) const;
	/// Script registration: an empty format removes; a format with "%n", or a new format
	/// for an engine id (0-21) whose conversions differ from the original's, is refused
	/// with a report to the log file. Returns whether the table changed.
	bool RegisterScriptMessage(uint32_t id, uint32_t level, const char* format);

	void SetLogLevel(uint32_t level) { mLevel = level; }
	uint32_t GetLogLevel() const { return mLevel; }
	bool IsTypeCheckOn() const { return mTypeCheckLuaParams; }
	void SetTypeCheck(bool check) { mTypeCheckLuaParams = check; }

	/// The log file: the file layer's standard output unless a script opened one.
	VfsFile* GetFile() const { return mFile ? mFile : vfs_stdout; }
	/// Opens path for writing ("w") as the log file; false (nothing changes) on failure.
	bool OpenFile(const char* path);
	void CloseFile();

	/// The report behind LogByMessageID.
	void LogVar(lua_State* L, uint32_t messageID, va_list args);
	void PrintVar(const char* format, va_list args);
};
