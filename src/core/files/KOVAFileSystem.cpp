// KOVAFileSystem.cpp: the file-system singleton's class functions.
#include <core/files/KOVAFileSystem.h>
#include <core/files/USFileUtil.h>
#include <core/files/USFolderIterator.h>
#include <cstring>

namespace {

/// Every path argument: the string at idx, or "" for anything else.
const char* PathArg(KOVALuaState& state, int idx) {
	return state.GetString(idx, "");
}

} // namespace

KOVAFileSystem::KOVAFileSystem() {
	RTTI_BEGIN(KOVAFileSystem)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAFileSystem::~KOVAFileSystem() {}

void KOVAFileSystem::FillClassTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"affirmPath", _affirmPath},
		{"checkFileExists", _checkFileExists},
		{"checkPathExists", _checkPathExists},
		{"copy", _copy},
		{"deleteDirectory", _deleteDirectory},
		{"deleteFile", _deleteFile},
		{"getAbsoluteDirectoryPath", _getAbsoluteDirectoryPath},
		{"getAbsoluteFilePath", _getAbsoluteFilePath},
		{"getRelativePath", _getRelativePath},
		{"getWorkingDirectory", _getWorkingDirectory},
		{"listDirectories", _listDirectories},
		{"listFiles", _listFiles},
		{"mountVirtualDirectory", _mountVirtualDirectory},
		{"rename", _rename},
		{"setWorkingDirectory", _setWorkingDirectory},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

namespace {

/// Puts the layer's working directory back when the scope ends (also when a Lua error unwinds).
class WorkingDirectoryGuard {
	STLString mSaved;
	bool mActive = false;

public:
	/// Changes to path; false (nothing to restore) when that fails.
	bool Enter(const char* path) {
		mSaved = USFileUtil::GetWorkingDirectory();
		mActive = USFileUtil::SetWorkingDirectory(path);
		return mActive;
	}
	~WorkingDirectoryGuard() {
		if (mActive) USFileUtil::SetWorkingDirectory(mSaved.c_str());
	}
};

} // namespace

bool KOVAFileSystem::PushListing(KOVALuaState& state, const char* path, bool folders) {
	// The walk lists the layer's working directory, so it moves there and back.
	WorkingDirectoryGuard guard;
	if (path && !guard.Enter(path)) return false;

	lua_State* L = state;
	lua_newtable(L);
	int n = 0;
	USFolderIterator iterator;
	iterator.Start();
	while (const char* name = folders ? iterator.NextFolder() : iterator.NextFile()) {
		if (folders && (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)) continue;
		lua_pushstring(L, name);
		lua_rawseti(L, -2, ++n);
	}
	iterator.Close();
	return true;
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua: KOVAFileSystem.affirmPath(path) -> nil   (creates the folder and its parents)
int KOVAFileSystem::_affirmPath(lua_State* L) {
	KOVALuaState state(L);
	USFileUtil::AffirmPath(PathArg(state, 1));
	return 0;
}

/// Lua: KOVAFileSystem.checkFileExists(path) -> boolean   (false for a folder)
int KOVAFileSystem::_checkFileExists(lua_State* L) {
	KOVALuaState state(L);
	state.PushBool(USFileUtil::CheckFileExists(PathArg(state, 1)));
	return 1;
}

/// Lua: KOVAFileSystem.checkPathExists(path) -> boolean   (false for a file)
int KOVAFileSystem::_checkPathExists(lua_State* L) {
	KOVALuaState state(L);
	state.PushBool(USFileUtil::CheckPathExists(PathArg(state, 1)));
	return 1;
}

/// Lua: KOVAFileSystem.copy(source, destination) -> boolean   (a file or a whole folder)
int KOVAFileSystem::_copy(lua_State* L) {
	KOVALuaState state(L);
	state.PushBool(USFileUtil::Copy(PathArg(state, 1), PathArg(state, 2)));
	return 1;
}

/// Lua: KOVAFileSystem.deleteDirectory(path [, recursive = false]) -> boolean
int KOVAFileSystem::_deleteDirectory(lua_State* L) {
	KOVALuaState state(L);
	bool recursive = state.GetBool(2, false);
	state.PushBool(USFileUtil::DeleteDirectory(PathArg(state, 1), recursive, recursive));
	return 1;
}

/// Lua: KOVAFileSystem.deleteFile(path) -> boolean   (true when there is no such file)
int KOVAFileSystem::_deleteFile(lua_State* L) {
	KOVALuaState state(L);
	state.PushBool(USFileUtil::DeleteFile(PathArg(state, 1)));
	return 1;
}

/// Lua: KOVAFileSystem.getAbsoluteDirectoryPath(path) -> string   (ends in '/')
int KOVAFileSystem::_getAbsoluteDirectoryPath(lua_State* L) {
	KOVALuaState state(L);
	state.PushString(USFileUtil::GetAbsoluteDirectoryPath(PathArg(state, 1)));
	return 1;
}

/// Lua: KOVAFileSystem.getAbsoluteFilePath(path) -> string
int KOVAFileSystem::_getAbsoluteFilePath(lua_State* L) {
	KOVALuaState state(L);
	state.PushString(USFileUtil::GetAbsoluteFilePath(PathArg(state, 1)));
	return 1;
}

/// Lua: KOVAFileSystem.getRelativePath(path) -> string   (relative to the working directory)
int KOVAFileSystem::_getRelativePath(lua_State* L) {
	KOVALuaState state(L);
	state.PushString(USFileUtil::GetRelativePath(PathArg(state, 1)));
	return 1;
}

/// Lua: KOVAFileSystem.getWorkingDirectory() -> string
int KOVAFileSystem::_getWorkingDirectory(lua_State* L) {
	KOVALuaState state(L);
	state.PushString(USFileUtil::GetWorkingDirectory());
	return 1;
}

/// Lua: KOVAFileSystem.listDirectories([path]) -> { name, ... } or nothing   ("." and ".." left out)
int KOVAFileSystem::_listDirectories(lua_State* L) {
	KOVALuaState state(L);
	return PushListing(state, state.GetString(1, nullptr), true) ? 1 : 0;
}

/// Lua: KOVAFileSystem.listFiles([path]) -> { name, ... } or nothing
int KOVAFileSystem::_listFiles(lua_State* L) {
	KOVALuaState state(L);
	return PushListing(state, state.GetString(1, nullptr), false) ? 1 : 0;
}

/// Lua: KOVAFileSystem.mountVirtualDirectory(path [, archive]) -> boolean   (no archive: unmounts)
int KOVAFileSystem::_mountVirtualDirectory(lua_State* L) {
	KOVALuaState state(L);
	state.PushBool(USFileUtil::MountVirtualDirectory(PathArg(state, 1), state.GetString(2, nullptr)));
	return 1;
}

/// Lua: KOVAFileSystem.rename(oldPath, newPath) -> boolean
int KOVAFileSystem::_rename(lua_State* L) {
	KOVALuaState state(L);
	state.PushBool(USFileUtil::Rename(PathArg(state, 1), PathArg(state, 2)));
	return 1;
}

/// Lua: KOVAFileSystem.setWorkingDirectory(path) -> boolean
int KOVAFileSystem::_setWorkingDirectory(lua_State* L) {
	KOVALuaState state(L);
	state.PushBool(USFileUtil::SetWorkingDirectory(PathArg(state, 1)));
	return 1;
}
