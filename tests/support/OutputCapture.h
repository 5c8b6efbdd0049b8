// OutputCapture.h: captures what the process writes to standard output (or another file
// descriptor) while it lives: C stdio, C++ streams' underlying descriptor and Lua's print.
#pragma once
#include <string>
#include <unistd.h>

class OutputCapture {
public:
	/// Starts capturing fd (flushing what was written before).
	explicit OutputCapture(int fd = STDOUT_FILENO);
	/// Stops capturing if Take was not called.
	~OutputCapture();

	/// Stops capturing and returns everything written meanwhile.
	std::string Take();

private:
	int mFd;
	int mSaved = -1;
	FILE* mFile = nullptr;
};
