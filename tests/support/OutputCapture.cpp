// OutputCapture.cpp: points the descriptor at a temporary file and back.
#include <support/OutputCapture.h>
#include <cstdio>

// Swaps a descriptor for a temporary file while keeping a duplicate of the original, which Take
// puts back before it reads the file; the destructor goes through Take, and a second Take returns
// an empty string.
OutputCapture::OutputCapture(int fd) : mFd(fd) {
	fflush(nullptr);
	mFile = tmpfile();
	if (!mFile) return;
	mSaved = dup(fd);
	if (mSaved < 0 || dup2(fileno(mFile), fd) < 0) {
		if (mSaved >= 0) close(mSaved);
		mSaved = -1;
	}
}

OutputCapture::~OutputCapture() {
	Take();
}

std::string OutputCapture::Take() {
	std::string out;
	if (!mFile) return out;
	fflush(nullptr);
	if (mSaved >= 0) {
		dup2(mSaved, mFd);
		close(mSaved);
		mSaved = -1;
	}
	rewind(mFile);
	char buffer[4096];
	size_t n;
	while ((n = fread(buffer, 1, sizeof(buffer), mFile)) > 0) out.append(buffer, n);
	fclose(mFile);
	mFile = nullptr;
	return out;
}
