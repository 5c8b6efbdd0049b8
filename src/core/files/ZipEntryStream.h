// ZipEntryStream.h: random-access reading of one archive entry, stored or raw-deflated.
#pragma once
#include <core/files/ZipArchive.h>
#include <zlib.h>
#include <cstdint>
#include <cstdio>
#include <memory>

/// One open entry. Small entries (up to WHOLE_ENTRY_LIMIT bytes) are read once into memory;
/// larger ones go through two 2048-byte windows, so memory per stream stays below 9 KB.
/// The stream holds a share of its archive, which therefore outlives it even when unmounted.
/// Each stream has its own file handle and inflater: streams may be used on different threads.
class ZipEntryStream {
public:
	static constexpr uint32_t WHOLE_ENTRY_LIMIT = 8192;
	static constexpr uint32_t BLOCK_SIZE = 2048;
	static constexpr uint32_t INPUT_BUFFER_SIZE = 4096;

	/// Opens the entry at path inside the archive; null when it is missing or unreadable.
	static ZipEntryStream* Open(std::shared_ptr<const ZipArchive> archive, const char* path);
	/// Closes the file, ends the inflater and frees the stream; null is allowed.
	static void Close(ZipEntryStream* stream);
	~ZipEntryStream();

	/// Copies up to count bytes from the position on; returns the bytes copied (fewer at the
	/// end of the entry or where its data is corrupt).
	size_t Read(void* buffer, size_t count);
	/// origin 0 start, 1 current, 2 end. A result below 0 or beyond the entry's size is refused
	/// (-1) and leaves the position alone; 0 on success.
	int Seek(long offset, int origin);
	uint32_t Tell() const { return mPosition; }
	/// The entry's uncompressed size, as the central directory gives it.
	uint32_t GetSize() const { return mEntry->mUncompressedSize; }

private:
	struct Window {
		int64_t mBlock = -1;
		uint32_t mStart = 0;
		uint32_t mValid = 0;
		uint8_t* mData = nullptr;
	};

	ZipEntryStream();
	ZipEntryStream(const ZipEntryStream&) = delete;
	ZipEntryStream& operator=(const ZipEntryStream&) = delete;

	bool LoadWhole();
	bool SetUpWindows();
	bool RewindInflater();
	size_t ReadInflated(uint8_t* output, size_t size);
	void FillWindow(int64_t block);

	std::shared_ptr<const ZipArchive> mArchive;
	FILE* mFile;
	const ZipFileEntry* mEntry;
	uint64_t mDataOffset;
	uint32_t mConsumed;       ///< compressed bytes handed to the inflater so far
	uint32_t mPosition;
	z_stream mInflater;
	bool mWindowed;           ///< windowed and compressed: the inflater is in use
	bool mInflaterReady;
	bool mInflateStopped;     ///< the inflater ended or failed; later blocks yield nothing
	bool mWholeInMemory;
	uint8_t* mBuffer;
	size_t mBufferSize;
	uint8_t* mInput;
	uint32_t mInputLength;
	Window mWindows[2];
	int64_t mLastBlock;       ///< block the inflater produced last, -1 before the first
};
