// USFileHandleStream.h: a stream over one file of the virtual file layer, opened in one of
// six modes.
#pragma once
#include <core/streams/USStreamBase.h>

struct VfsFile;

/// Reads and writes one file through the vfs_ functions. Closed after construction; a closed
/// stream reports capabilities 0 and reads and writes nothing.
class USFileHandleStream : public USStreamBase {
public:
	/// Open modes (the names scripts see).
	enum {
		APPEND = 0,             ///< "a+"; created when missing
		READ = 1,               ///< "rb"; read and seek only
		READ_WRITE = 2,         ///< "rb+"; the file must exist
		READ_WRITE_AFFIRM = 3,  ///< "rb+" when it exists, else folders created and "wb+"
		READ_WRITE_NEW = 4,     ///< folders created, then "wb+" (an existing file is emptied)
		WRITE = 5,              ///< "rb+": writes into an existing file without emptying it
	};

	USFileHandleStream();
	~USFileHandleStream() override;

	/// Closes any open file first, even when the new open fails. True on success.
	bool Open(const char* path, uint32_t mode);
	bool OpenRead(const char* path) { return Open(path, READ); }
	bool OpenWrite(const char* path) { return Open(path, READ_WRITE_NEW); }
	/// False when buffered bytes could not be written out.
	bool Close();

	void Flush() override;
	uint32_t GetCaps() override;
	uint32_t GetCursor() override;
	uint32_t GetLength() override;
	uint32_t ReadBytes(void* buffer, uint32_t size) override;
	int SetCursor(uint32_t position) override;
	uint32_t WriteBytes(const void* buffer, uint32_t size) override;

private:
	VfsFile* mFile;    ///< owned; null when closed
	uint32_t mLength;  ///< the file's length as this stream knows it
	uint32_t mCaps;
};
