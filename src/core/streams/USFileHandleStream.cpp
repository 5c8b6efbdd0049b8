// USFileHandleStream.cpp: opening by mode, and the stream operations over the vfs_ calls.
#include <core/streams/USFileHandleStream.h>
#include <core/files/USFileUtil.h>
#include <core/files/vfs.h>
#include <cstdio>

// Opens a path through the vfs_ calls and presents it as a stream. Open turns the requested mode
// into an fopen-style string and capability flags, and takes the starting length from a stat.
// After that writes keep the length current, while the cursor is asked from the file each time.
USFileHandleStream::USFileHandleStream() : mFile(nullptr), mLength(0), mCaps(0) {}

USFileHandleStream::~USFileHandleStream() { Close(); }

bool USFileHandleStream::Close() {
	bool ok = true;
	if (mFile) ok = vfs_fclose(mFile) == 0;
	mFile = nullptr;
	mLength = 0;
	mCaps = 0;
	return ok;
}

bool USFileHandleStream::Open(const char* path, uint32_t mode) {
	Close();
	if (!path || !*path) return false;

	VfsStat info;
	// Must precede the open: a "w" mode creates the file, after which its earlier absence could
	// not be seen.
	bool exists = vfs_stat(path, &info) == 0;
	const char* modeString = nullptr;
	uint32_t caps = CAN_READ | CAN_WRITE | CAN_SEEK;
	bool affirmFolders = false;
	switch (mode) {
		case APPEND: modeString = "a+"; break;
		case READ: modeString = "rb"; caps = CAN_READ | CAN_SEEK; break;
		case READ_WRITE: modeString = "rb+"; break;
		case READ_WRITE_AFFIRM:
			// An existing file gets "rb+" because "wb+" would empty it.
			if (exists) modeString = "rb+";
			else {
				modeString = "wb+";
				affirmFolders = true;
			}
			break;
		case READ_WRITE_NEW: modeString = "wb+"; affirmFolders = true; break;
		case WRITE: modeString = "rb+"; caps = CAN_WRITE | CAN_SEEK; break;
		default: return false;
	}
	if (affirmFolders) {
		STLString folder = USFileUtil::GetDirectoryPart(path);
		// A bare file name has no directory part, so there is no folder to create.
		if (!folder.empty() && !USFileUtil::AffirmPath(folder.c_str())) return false;
	}
	mFile = vfs_fopen(path, modeString);
	if (!mFile) return false;
	// A "w" mode truncates, which makes the size from the stat stale: a 500-byte file starts at
	// length 0.
	bool emptied = modeString[0] == 'w';
	mLength = (exists && info.mExists && !emptied) ? info.mSize : 0;
	mCaps = caps;
	return true;
}

void USFileHandleStream::Flush() { vfs_fflush(mFile); }
uint32_t USFileHandleStream::GetCaps() { return mFile ? mCaps : 0; }
uint32_t USFileHandleStream::GetCursor() { return (uint32_t)vfs_ftell(mFile); }
uint32_t USFileHandleStream::GetLength() { return mLength; }

uint32_t USFileHandleStream::ReadBytes(void* buffer, uint32_t size) {
	return (uint32_t)vfs_fread(buffer, 1, size, mFile);
}

int USFileHandleStream::SetCursor(uint32_t position) {
	if (!mFile) return -1;
	return vfs_fseek(mFile, (long)position, SEEK_SET) == 0 ? 0 : -1;
}

uint32_t USFileHandleStream::WriteBytes(const void* buffer, uint32_t size) {
	uint32_t written = (uint32_t)vfs_fwrite(buffer, 1, size, mFile);
	long cursor = vfs_ftell(mFile);
	// Overwriting inside the file keeps the length: in a 100-byte file, 20 bytes written at 40
	// leave 100, at 90 they make it 110.
	if (cursor >= 0 && (uint64_t)cursor > mLength) mLength = (uint32_t)cursor;
	return written;
}
