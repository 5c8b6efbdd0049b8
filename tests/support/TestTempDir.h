// TestTempDir.h: a fresh temporary folder for one test, removed with everything in it when
// the object goes; the process's working directory is put back too. Small file helpers.
#pragma once
#include <string>

class TestTempDir {
public:
	TestTempDir();
	virtual ~TestTempDir();

	/// The folder's absolute, resolved path, ending in '/'.
	const std::string& Path() const { return mPath; }
	/// Absolute path of a name inside the folder.
	std::string operator/(const std::string& name) const { return mPath + name; }

protected:
	/// Returns the process to the working directory it had when the folder was made.
	void RestoreWorkingDirectory() const;

private:
	std::string mPath;
	std::string mSavedCwd;
};

void WriteFile(const std::string& path, const std::string& bytes);
/// The whole file ("" when it cannot be read).
std::string ReadFile(const std::string& path);
bool IsDirectory(const std::string& path);
/// True for anything at path, a dangling link included.
bool Exists(const std::string& path);
