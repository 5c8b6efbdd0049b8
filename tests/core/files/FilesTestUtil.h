// FilesTestUtil.h: the file tests' temporary folder, which also starts the file layer and,
// when it goes, removes every mount and puts the layer's working directory back.
#pragma once
#include <support/TestTempDir.h>
#include <core/files/VirtualFileSystem.h>
#include <core/files/vfs.h>

class FilesTempDir : public TestTempDir {
public:
	FilesTempDir() { vfs_init(); }
	~FilesTempDir() override {
		vfs_cleanup();
		RestoreWorkingDirectory();
		vfs_init();
	}
};
