// KOVALogMgr.cpp: numbered reports by level, the log file, script-registered messages
// (checked so engine code never passes a format arguments it does not have) and the
// Lua functions of the KOVALogMgr class table.
#include <core/log/KOVALogMgr.h>
#include <core/log/KOVAMessageCatalog.h>

#include <cstdarg>
#include <cstring>

namespace {

// The argument list a printf format consumes, one letter per argument:
// i int (and narrower), l 64-bit integer, d double, D long double, s string, p pointer,
// w wide string. False for "%n" and anything vfprintf could not handle safely.
bool FormatSignature(const char* format, STLString& signature, STLString& problem) {
	signature.clear();
	for (const char* c = format; *c; ++c) {
		if (*c != '%') continue;
		++c;
		if (*c == '%') continue;
		while (*c && strchr("-+ #0'", *c)) ++c;
		if (*c == '*') { signature += 'i'; ++c; }
		else while (*c >= '0' && *c <= '9') ++c;
		if (*c == '.') {
			++c;
			if (*c == '*') { signature += 'i'; ++c; }
			else while (*c >= '0' && *c <= '9') ++c;
		}
		int longs = 0;
		bool longDouble = false;
		bool wide = false;
		for (;; ++c) {
			if (*c == 'h') continue;
			if (*c == 'l') { ++longs; continue; }
			if (*c == 'L') { longDouble = true; continue; }
			if (*c == 'q' || *c == 'j' || *c == 'z' || *c == 't') { longs = 2; continue; }
			break;
		}
		switch (*c) {
			case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
				signature += longs ? 'l' : 'i';
				break;
			case 'c':
				signature += 'i';
				break;
			case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
				signature += longDouble ? 'D' : 'd';
				break;
			case 's':
				wide = longs > 0;
				signature += wide ? 'w' : 's';
				break;
			case 'p':
				signature += 'p';
				break;
			case 'n':
				problem = "'%n' is not allowed";
				return false;
			default:
				problem = "unknown conversion";
				return false;
		}
		if (!*c) break;
	}
	return true;
}

} // namespace

KOVALogMgr::KOVALogMgr() {
	RTTI_BEGIN(KOVALogMgr)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVALogMgr::~KOVALogMgr() {
	CloseFile();
	mMessages.clear();
}

void KOVALogMgr::RegisterMessage(uint32_t id, uint32_t level, const char* format) {
	KOVALogMessage& message = mMessages[id];
	message.mLevel = level;
	message.mFormat = format ? format : "";
}

void KOVALogMgr::RemoveMessage(uint32_t id) {
	mMessages.erase(id);
}

const KOVALogMessage* KOVALogMgr::FindMessage(uint32_t id) const {
	auto it = mMessages.find(id);
	return it == mMessages.end() ? nullptr : &it->second;
}

bool KOVALogMgr::RegisterScriptMessage(uint32_t id, uint32_t level, const char* format) {
	if (!format || !*format) {
		RemoveMessage(id);
		return true;
	}
	STLString signature, problem;
	bool ok = FormatSignature(format, signature, problem);
	if (ok) {
		// Engine code logs its own ids with the original arguments: a replacement must
		// consume exactly those, in that order.
		if (const char* original = KOVAMessageCatalog::GetStandardFormat(id)) {
			STLString expected, unused;
			FormatSignature(original, expected, unused);
			if (expected != signature) {
				ok = false;
				problem.clear();
				problem.AppendFormat("engine message %u takes the arguments of \"%s\"", id, original);
			}
		}
	}
	if (!ok) {
		vfs_fprintf(GetFile(), "registerLogMessage: format for message %u refused (%s)\n", id, problem.c_str());
		vfs_fflush(GetFile());
		return false;
	}
	RegisterMessage(id, level, format);
	return true;
}

bool KOVALogMgr::OpenFile(const char* path) {
	if (!path) return false;
	VfsFile* file = vfs_fopen(path, "w");
	if (!file) return false;
	CloseFile();
	mFile = file;
	return true;
}

void KOVALogMgr::CloseFile() {
	if (mFile) vfs_fclose(mFile);
	mFile = nullptr;
}

void KOVALogMgr::LogVar(lua_State* L, uint32_t messageID, va_list args) {
	if (mLevel == LOG_NONE) return;
	const KOVALogMessage* message = FindMessage(messageID);
	if (!message || message->mLevel > mLevel) return;
	VfsFile* file = GetFile();
	if (L) vfs_fputs("----------------------------------------------------------------\n", file);
	vfs_vfprintf(file, message->mFormat.c_str(), args);
	vfs_fputc('\n', file);
	if (L) {
		STLString trace = KOVALuaState(L).FormatStackTrace(0);
		vfs_fwrite(trace.data(), 1, trace.size(), file);
		vfs_fputc('\n', file);
	}
	vfs_fflush(file);
}

void KOVALogMgr::PrintVar(const char* format, va_list args) {
	vfs_vfprintf(GetFile(), format, args);
	vfs_fflush(GetFile());
}

void LogByMessageID(lua_State* L, uint32_t messageID, ...) {
	KOVALogMgr* log = KOVAGlobals::GetGlobal<KOVALogMgr>();
	if (!log) return;
	va_list args;
	va_start(args, messageID);
	log->LogVar(L, messageID, args);
	va_end(args);
}

void LogPrintf(const char* format, ...) {
	KOVALogMgr* log = KOVAGlobals::GetGlobal<KOVALogMgr>();
	if (!log) return;
	va_list args;
	va_start(args, format);
	log->PrintVar(format, args);
	va_end(args);
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua singleton: KOVALogMgr
/// Area: Core
/// The log: the engine's numbered messages (the parameter-type message among them) written
/// to standard output or a file, the level that filters them, and the Lua type checks.
/// Constants: LOG_NONE, LOG_ERROR, LOG_WARNING, LOG_STATUS: log levels 0 to 3; a message is written when its level is at most the log's (LOG_STATUS, all, by default; LOG_NONE writes nothing)
/// Constants: KOVA_BadCast_DS, KOVA_FileNotFound_S, KOVA_FunctionDeprecated_S, KOVA_IndexNoReserved, KOVA_IndexOutOfRange_DDD, KOVA_NewIsUnsupported, KOVA_ParamTypeMismatch, KOVA_ParamTypeMismatch_DSS: ids of the engine's general messages, for registerLogMessage (KOVA_ParamTypeMismatch_DSS is the parameter-type message, id 8)
/// Constants: KOVAAction_Profile_PSFF, KOVABox2DBody_InvalidVertexCount_D, KOVABox2DBody_MissingInstance, KOVABox2DFixture_MissingInstance, KOVABox2DJoint_MissingInstance, KOVABox2DWorld_IsLocked, KOVAGfxDevice_OpenGLError_S, KOVAGfxResource_MissingDevice, KOVANode_AttributeNotFound, KOVAShader_ShaderInfoLog_S, KOVATexture_MemoryUse_SDFS, KOVATexture_NoFramebuffer, KOVATexture_NonPowerOfTwo_SDD: ids of the subsystems' messages, for registerLogMessage
/// Example:
///     KOVALogMgr.openFile("game.log")
///     KOVALogMgr.setLogLevel(KOVALogMgr.LOG_WARNING)
void KOVALogMgr::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "LOG_NONE", (uint32_t)LOG_NONE);
	state.SetField(-1, "LOG_ERROR", (uint32_t)LOG_ERROR);
	state.SetField(-1, "LOG_WARNING", (uint32_t)LOG_WARNING);
	state.SetField(-1, "LOG_STATUS", (uint32_t)LOG_STATUS);
	KOVAMessageCatalog::SetMessageIDConstants(state);

	luaL_Reg regTable[] = {
		{"closeFile", _closeFile},
		{"isDebugBuild", _isDebugBuild},
		{"log", _log},
		{"openFile", _openFile},
		{"registerLogMessage", _registerLogMessage},
		{"setLogLevel", _setLogLevel},
		{"setTypeCheckLuaParams", _setTypeCheckLuaParams},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: KOVALogMgr.closeFile() -> nil
/// Closes the log file; messages go to standard output again.
int KOVALogMgr::_closeFile(lua_State* L) {
	KOVALogMgr::Get().CloseFile();
	return 0;
}

/// Lua: KOVALogMgr.isDebugBuild() -> debug: boolean
/// Always false.
/// Return: debug: false in every build
int KOVALogMgr::_isDebugBuild(lua_State* L) {
	lua_pushboolean(L, 0);
	return 1;
}

/// Lua: KOVALogMgr.log(text: string) -> nil
/// Writes the text to standard output as it is (no newline added).
/// Param: text: the text written as it is, without a newline added
int KOVALogMgr::_log(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("S")
	printf("%s", state.GetString(1, ""));
	fflush(stdout);
	return 0;
}

/// Lua: KOVALogMgr.openFile(path: string) -> nil
/// Writes the log's messages to this file from now on (created or emptied); when it cannot
/// be opened the log stays where it was.
/// Param: path: the path of the log file, created or emptied
int KOVALogMgr::_openFile(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("S")
	KOVALogMgr::Get().OpenFile(state.GetString(1, nullptr));
	return 0;
}

/// Lua: KOVALogMgr.registerLogMessage(id: integer, [format: string = "", level: integer = LOG_STATUS]) -> nil
/// Sets the text (a printf format whose conversions must match the engine's arguments) and
/// level of a message id; an empty or missing format removes the message, and a format
/// that does not match is refused with a log line.
/// Param: id: the message's id, one of the singleton's message constants
/// Param: format: the printf format of the text, its conversions as the engine's; empty or absent removes the message
/// Param: level: LOG_ERROR, LOG_WARNING or LOG_STATUS; absent means LOG_STATUS
int KOVALogMgr::_registerLogMessage(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("N")
	uint32_t id = state.GetUInt(1, 0);
	const char* format = state.GetString(2, "");
	uint32_t level = state.GetUInt(3, LOG_STATUS);
	KOVALogMgr::Get().RegisterScriptMessage(id, level, format);
	return 0;
}

/// Lua: KOVALogMgr.setLogLevel([level: integer = LOG_NONE]) -> nil
/// Sets the level messages must not exceed to be written (LOG_NONE, 0, when missing,
/// silences the log).
/// Param: level: the highest level written, LOG_NONE to LOG_STATUS; absent means LOG_NONE, silencing the log
int KOVALogMgr::_setLogLevel(lua_State* L) {
	KOVALuaState state(L);
	KOVALogMgr::Get().SetLogLevel(state.GetUInt(1, LOG_NONE));
	return 0;
}

/// Lua: KOVALogMgr.setTypeCheckLuaParams([check: boolean = false]) -> nil
/// Turns the type checks of the bindings' arguments on or off (on at start); with them off,
/// a wrong argument is read as the binding's default instead of logging the parameter-type
/// message.
/// Param: check: true to check the bindings' argument types; false or absent turns the checks off
int KOVALogMgr::_setTypeCheckLuaParams(lua_State* L) {
	KOVALuaState state(L);
	KOVALogMgr::Get().SetTypeCheck(state.GetBool(1, false));
	return 0;
}
