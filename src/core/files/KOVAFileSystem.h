// KOVAFileSystem.h: the script-visible face of the file helpers: fifteen class functions over
// USFileUtil and USFolderIterator (existence tests, copy, delete, rename, listings, mounts).
#pragma once
#include <core/lua/KOVALuaSingletonClass.h>

class KOVAFileSystem : public virtual KOVALuaObject {
	static int _affirmPath(lua_State* L);
	static int _checkFileExists(lua_State* L);
	static int _checkPathExists(lua_State* L);
	static int _copy(lua_State* L);
	static int _deleteDirectory(lua_State* L);
	static int _deleteFile(lua_State* L);
	static int _getAbsoluteDirectoryPath(lua_State* L);
	static int _getAbsoluteFilePath(lua_State* L);
	static int _getRelativePath(lua_State* L);
	static int _getWorkingDirectory(lua_State* L);
	static int _listDirectories(lua_State* L);
	static int _listFiles(lua_State* L);
	static int _mountVirtualDirectory(lua_State* L);
	static int _rename(lua_State* L);
	static int _setWorkingDirectory(lua_State* L);

	/// Pushes a table of the folder (or file) names of path (the working directory when
	/// null); false (nothing pushed) when the working directory cannot be changed to path.
	static bool PushListing(KOVALuaState& state, const char* path, bool folders);

public:
	KOVA_DECL_LUA_SINGLETON(KOVAFileSystem)

	KOVAFileSystem();
	~KOVAFileSystem() override;
	void FillClassTable(KOVALuaState& state) override;
};
