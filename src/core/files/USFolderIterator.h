// USFolderIterator.h: walks the entries of the file layer's working directory, folders and
// files separately.
#pragma once
#include <core/strings/STLString.h>

struct VfsDir;

/// Lists the working directory at the time Start is called; callers change the working
/// directory first to walk another folder.
class USFolderIterator {
public:
	USFolderIterator();
	~USFolderIterator();
	USFolderIterator(const USFolderIterator&) = delete;
	USFolderIterator& operator=(const USFolderIterator&) = delete;

	/// Closes any walk in progress and opens a listing of the working directory.
	void Start();
	/// The next folder's name ("." and ".." included for real folders), or null at the end.
	const char* NextFolder();
	/// The next file's name, or null at the end.
	const char* NextFile();
	/// The name last returned, or null.
	const char* Current() const;
	void Close();

private:
	const char* Next(bool wantFolder);

	VfsDir* mDir;          ///< null when closed
	STLString mCurrent;    ///< empty when there is none
};
