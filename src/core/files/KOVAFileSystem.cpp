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

/// Lua singleton: KOVAFileSystem
/// Area: Core
/// Files and folders through the engine's file layer: existence checks, copies, deletes,
/// listings, the working folder, and zip archives mounted as read-only folders. Relative
/// paths start at the working folder (the game's folder at start). Only a path that starts with
/// '/' or a backslash is absolute: this system has no drive letters, so "c:x" names the file
/// c:x in the working folder, as the system's own calls would open it.
/// Example:
///     KOVAFileSystem.affirmPath("saves")
///     for _, name in ipairs(KOVAFileSystem.listFiles("saves") or {}) do print(name) end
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

/// Lua: KOVAFileSystem.affirmPath(path: string) -> nil
/// Creates the folder and any missing parents.
/// Param: path: the folder to make, relative to the working folder or absolute
int KOVAFileSystem::_affirmPath(lua_State* L) {
	KOVALuaState state(L);
	USFileUtil::AffirmPath(PathArg(state, 1));
	return 0;
}

/// Lua: KOVAFileSystem.checkFileExists(path: string) -> exists: boolean
/// True when a file (not a folder) is there, mounted archives included.
/// Param: path: the file's path, relative to the working folder or absolute
/// Return: exists: true when a file is there, false when nothing or a folder is
int KOVAFileSystem::_checkFileExists(lua_State* L) {
	KOVALuaState state(L);
	state.PushBool(USFileUtil::CheckFileExists(PathArg(state, 1)));
	return 1;
}

/// Lua: KOVAFileSystem.checkPathExists(path: string) -> exists: boolean
/// True when a folder (not a file) is there, mounted archives included.
/// Param: path: the folder's path, relative to the working folder or absolute
/// Return: exists: true when a folder is there, false when nothing or a file is
int KOVAFileSystem::_checkPathExists(lua_State* L) {
	KOVALuaState state(L);
	state.PushBool(USFileUtil::CheckPathExists(PathArg(state, 1)));
	return 1;
}

/// Lua: KOVAFileSystem.copy(source: string, destination: string) -> ok: boolean
/// Copies a file or a whole folder; false when anything fails.
/// Param: source: the file or folder to copy
/// Param: destination: the path of the copy
/// Return: ok: true when everything was copied, false when anything failed
int KOVAFileSystem::_copy(lua_State* L) {
	KOVALuaState state(L);
	state.PushBool(USFileUtil::Copy(PathArg(state, 1), PathArg(state, 2)));
	return 1;
}

/// Lua: KOVAFileSystem.deleteDirectory(path: string, [recursive: boolean = false]) -> ok: boolean
/// Deletes a folder: an empty one, or, with recursive, everything in it too.
/// Param: path: the folder to delete
/// Param: recursive: true to delete everything in it too; false or absent deletes only an empty folder
/// Return: ok: true when the folder was deleted, false otherwise
int KOVAFileSystem::_deleteDirectory(lua_State* L) {
	KOVALuaState state(L);
	bool recursive = state.GetBool(2, false);
	state.PushBool(USFileUtil::DeleteDirectory(PathArg(state, 1), recursive, recursive));
	return 1;
}

/// Lua: KOVAFileSystem.deleteFile(path: string) -> ok: boolean
/// Deletes a file; true when there is no such file either.
/// Param: path: the file to delete
/// Return: ok: true when the file is gone or was never there, false when it could not be deleted
int KOVAFileSystem::_deleteFile(lua_State* L) {
	KOVALuaState state(L);
	state.PushBool(USFileUtil::DeleteFile(PathArg(state, 1)));
	return 1;
}

/// Lua: KOVAFileSystem.getAbsoluteDirectoryPath(path: string) -> path: string
/// The folder path made absolute and normalised, ending in '/'. Outside mounted archives a '..' after a symbolic link leads where the system goes (the link target's parent).
/// Param: path: the folder's path, relative to the working folder or absolute
/// Return: path: the absolute, normalised folder path, ending in '/'
int KOVAFileSystem::_getAbsoluteDirectoryPath(lua_State* L) {
	KOVALuaState state(L);
	state.PushString(USFileUtil::GetAbsoluteDirectoryPath(PathArg(state, 1)));
	return 1;
}

/// Lua: KOVAFileSystem.getAbsoluteFilePath(path: string) -> path: string
/// The file path made absolute and normalised. Outside mounted archives a '..' after a symbolic link leads where the system goes (the link target's parent).
/// Param: path: the file's path, relative to the working folder or absolute
/// Return: path: the absolute, normalised file path
int KOVAFileSystem::_getAbsoluteFilePath(lua_State* L) {
	KOVALuaState state(L);
	state.PushString(USFileUtil::GetAbsoluteFilePath(PathArg(state, 1)));
	return 1;
}

/// Lua: KOVAFileSystem.getRelativePath(path: string) -> path: string
/// The path relative to the working folder.
/// Param: path: the path to express relative to the working folder
/// Return: path: the path relative to the working folder
int KOVAFileSystem::_getRelativePath(lua_State* L) {
	KOVALuaState state(L);
	state.PushString(USFileUtil::GetRelativePath(PathArg(state, 1)));
	return 1;
}

/// Lua: KOVAFileSystem.getWorkingDirectory() -> path: string
/// The working folder, absolute, ending in '/'.
/// Return: path: the working folder's absolute path, ending in '/'
int KOVAFileSystem::_getWorkingDirectory(lua_State* L) {
	KOVALuaState state(L);
	state.PushString(USFileUtil::GetWorkingDirectory());
	return 1;
}

/// Lua: KOVAFileSystem.listDirectories([path: string]) -> names: string[]?
/// The names of the folders in path (the working folder by default), "." and ".." left out; nothing when it cannot be read.
/// Param: path: the folder to list; absent means the working folder
/// Return: names: the folders' names, in the order the system gives them; nothing when the folder cannot be entered
int KOVAFileSystem::_listDirectories(lua_State* L) {
	KOVALuaState state(L);
	return PushListing(state, state.GetString(1, nullptr), true) ? 1 : 0;
}

/// Lua: KOVAFileSystem.listFiles([path: string]) -> names: string[]?
/// The names of the files in path (the working folder by default); nothing when it cannot be read.
/// Param: path: the folder to list; absent means the working folder
/// Return: names: the files' names, in the order the system gives them; nothing when the folder cannot be entered
int KOVAFileSystem::_listFiles(lua_State* L) {
	KOVALuaState state(L);
	return PushListing(state, state.GetString(1, nullptr), false) ? 1 : 0;
}

/// Lua: KOVAFileSystem.mountVirtualDirectory(path: string, [archive: string]) -> ok: boolean
/// Mounts a zip archive as the read-only folder path (without an archive, unmounts it). An
/// entry named with a leading '/' is served under its name without it ("/a.txt" as a.txt); one
/// whose name could lead out of the folder or that no path reaches (a ".." or "." component, an
/// empty one, a backslash, a drive form such as "C:x") is left out, unlisted and unreadable,
/// without a message, so that no archive can name a file outside its mount.
/// Param: path: the folder path the archive appears at
/// Param: archive: the zip archive's path; absent unmounts whatever is at path
/// Return: ok: true when the archive was mounted or unmounted, false otherwise
int KOVAFileSystem::_mountVirtualDirectory(lua_State* L) {
	KOVALuaState state(L);
	state.PushBool(USFileUtil::MountVirtualDirectory(PathArg(state, 1), state.GetString(2, nullptr)));
	return 1;
}

/// Lua: KOVAFileSystem.rename(oldPath: string, newPath: string) -> ok: boolean
/// Renames or moves a file or folder.
/// Param: oldPath: the file or folder to rename or move
/// Param: newPath: its new path
/// Return: ok: true when it was renamed, false otherwise
int KOVAFileSystem::_rename(lua_State* L) {
	KOVALuaState state(L);
	state.PushBool(USFileUtil::Rename(PathArg(state, 1), PathArg(state, 2)));
	return 1;
}

/// Lua: KOVAFileSystem.setWorkingDirectory(path: string) -> ok: boolean
/// Makes path the working folder; false when it is not a folder.
/// Param: path: the folder to work in, relative to the working folder or absolute
/// Return: ok: true when the working folder changed, false when path is not a folder
int KOVAFileSystem::_setWorkingDirectory(lua_State* L) {
	KOVALuaState state(L);
	state.PushBool(USFileUtil::SetWorkingDirectory(PathArg(state, 1)));
	return 1;
}
