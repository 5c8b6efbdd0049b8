// USFolderIterator.cpp: folder and file walks over a vfs_ directory listing.
#include <core/files/USFolderIterator.h>
#include <core/files/vfs.h>

// Walks one directory listing and filters it by kind: both public steps go through Next, which
// reads past entries of the other kind, so walking the second kind needs another Start.
USFolderIterator::USFolderIterator() : mDir(nullptr) {}

USFolderIterator::~USFolderIterator() { Close(); }

void USFolderIterator::Start() {
	Close();
	mDir = vfs_dir_open();
}

const char* USFolderIterator::Next(bool wantFolder) {
	mCurrent.clear();
	if (!mDir) return nullptr;
	while (vfs_dir_read_entry(mDir)) {
		if ((vfs_dir_entry_is_subdir(mDir) != 0) != wantFolder) continue;
		const char* name = vfs_dir_entry_name(mDir);
		if (!name) continue;
		// The returned pointer is into mCurrent, so it lasts only until the next step, Start or
		// Close.
		mCurrent = name;
		return mCurrent.c_str();
	}
	return nullptr;
}

const char* USFolderIterator::NextFolder() { return Next(true); }
const char* USFolderIterator::NextFile() { return Next(false); }
const char* USFolderIterator::Current() const { return mCurrent.empty() ? nullptr : mCurrent.c_str(); }

void USFolderIterator::Close() {
	vfs_dir_close(mDir);
	mDir = nullptr;
	mCurrent.clear();
}
