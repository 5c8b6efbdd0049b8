// ZipEntryStream.cpp: reading entry data: whole small entries, windowed large ones, and an
// inflater that restarts from the entry's start when a read goes back too far.
#include <core/files/ZipEntryStream.h>
#include <core/files/ZipBytes_private.h>
#include <core/files/heap.h>
#include <cstring>

namespace {

// Gives random access to one archive entry. Opening looks the entry up in the archive's tree,
// finds where its data begins and picks a mode by uncompressed size: either the whole entry is
// decoded into memory and the file closed, or two block windows are set up with nothing decoded
// yet. Seeking only moves the position; reading copies from memory or fills the windows block by
// block. For compressed entries the file cursor, the inflater and the last block number advance
// together, so they must also be reset together.
constexpr size_t kLocalHeaderSize = 30;

} // namespace

ZipEntryStream::ZipEntryStream()
	: mFile(nullptr), mEntry(nullptr), mDataOffset(0), mConsumed(0), mPosition(0), mWindowed(false),
	  mInflaterReady(false), mInflateStopped(false), mWholeInMemory(false), mBuffer(nullptr), mBufferSize(0),
	  mInput(nullptr), mInputLength(0), mLastBlock(-1) {
	// Null allocator fields make zlib use its default allocator, and zero avail_in makes the first
	// ReadInflated call fetch input.
	memset(&mInflater, 0, sizeof(mInflater));
}

ZipEntryStream::~ZipEntryStream() {
	if (mFile) fclose(mFile);
	// The flag keeps inflateEnd away from an inflater that was never set up or that LoadWhole has
	// already ended.
	if (mInflaterReady) inflateEnd(&mInflater);
	heap_free(mBuffer);
}

void ZipEntryStream::Close(ZipEntryStream* stream) { delete stream; }

ZipEntryStream* ZipEntryStream::Open(std::shared_ptr<const ZipArchive> archive, const char* path) {
	if (!archive) return nullptr;
	const ZipFileEntry* entry = archive->FindFile(path);
	if (!entry) return nullptr;

	// Held by a unique_ptr so that each early return below also closes the file and frees the
	// buffers.
	std::unique_ptr<ZipEntryStream> stream(new ZipEntryStream());
	stream->mEntry = entry;
	stream->mFile = fopen(archive->GetPath().c_str(), "rb");
	if (!stream->mFile) return nullptr;
	// The entry points into the archive's own store, so this share is what keeps mEntry valid. The
	// move comes after the last use of the archive parameter.
	stream->mArchive = std::move(archive);

	uint8_t header[kLocalHeaderSize];
	if (fseeko(stream->mFile, (off_t)entry->mHeaderOffset, SEEK_SET) != 0 ||
	    fread(header, 1, sizeof(header), stream->mFile) != sizeof(header) ||
	    ZipRead32(header) != ZipArchive::LOCAL_HEADER_SIGNATURE) {
		return nullptr;
	}
	// The name and extra lengths are taken from the local header because its extra field may
	// differ from the central directory's. A header at 1000 with a 9-byte name and 28 extra bytes
	// puts the data at 1067.
	stream->mDataOffset = (uint64_t)entry->mHeaderOffset + kLocalHeaderSize + ZipRead16(header + 26) + ZipRead16(header + 28);
	if (fseeko(stream->mFile, (off_t)stream->mDataOffset, SEEK_SET) != 0) return nullptr;

	bool ok = entry->mUncompressedSize > WHOLE_ENTRY_LIMIT ? stream->SetUpWindows() : stream->LoadWhole();
	if (!ok) return nullptr;
	return stream.release();
}

bool ZipEntryStream::LoadWhole() {
	uint32_t size = mEntry->mUncompressedSize;
	// Zero-filled: bytes that corrupt data fails to produce read as zeros.
	if (size) {
		mBuffer = (uint8_t*)heap_calloc(1, size);
		if (!mBuffer) return false;
		mBufferSize = size;
	}
	if (mEntry->mCompression == 0) {
		// Never past the entry's stored bytes, whatever the uncompressed size claims.
		uint32_t n = size < mEntry->mCompressedSize ? size : mEntry->mCompressedSize;
		// A short read leaves zeros; the entry keeps its size.
		size_t got = n ? fread(mBuffer, 1, n, mFile) : 0;
		(void)got;
	} else if (size) {
		uint8_t input[INPUT_BUFFER_SIZE];
		mInput = input;
		mInputLength = INPUT_BUFFER_SIZE;
		// Negative window bits select raw deflate, since zip entries carry no zlib header or
		// checksum.
		if (inflateInit2(&mInflater, -MAX_WBITS) != Z_OK) return false;
		mInflaterReady = true;
		ReadInflated(mBuffer, size);
		inflateEnd(&mInflater);
		mInflaterReady = false;
		// The input buffer is on this function's stack, so the pointer must not outlive the call.
		mInput = nullptr;
		mInputLength = 0;
	}
	fclose(mFile);
	mFile = nullptr;
	mWholeInMemory = true;
	return true;
}

bool ZipEntryStream::SetUpWindows() {
	bool compressed = mEntry->mCompression != 0;
	uint32_t inputLength = 0;
	if (compressed) {
		inputLength = mEntry->mCompressedSize < INPUT_BUFFER_SIZE ? mEntry->mCompressedSize : INPUT_BUFFER_SIZE;
		if (inflateInit2(&mInflater, -MAX_WBITS) != Z_OK) return false;
		mInflaterReady = true;
	}
	// One allocation holds the input area followed by the two windows: 4096 + 2 * 2048 = 8192
	// bytes at most, or 4096 for a stored entry, which needs no input area.
	mBufferSize = (size_t)inputLength + 2 * BLOCK_SIZE;
	mBuffer = (uint8_t*)heap_calloc(1, mBufferSize);
	if (!mBuffer) return false;
	mInput = inputLength ? mBuffer : nullptr;
	mInputLength = inputLength;
	mWindows[0].mData = mBuffer + inputLength;
	mWindows[1].mData = mBuffer + inputLength + BLOCK_SIZE;
	mWindowed = compressed;
	mLastBlock = -1;
	return true;
}

// Deflate data can't be entered midway, so going back means starting again at block 0. Leftover
// input is dropped because it belongs to the old file position.
bool ZipEntryStream::RewindInflater() {
	mConsumed = 0;
	mLastBlock = -1;
	mInflateStopped = false;
	mInflater.next_in = nullptr;
	mInflater.avail_in = 0;
	if (fseeko(mFile, (off_t)mDataOffset, SEEK_SET) != 0 || inflateReset(&mInflater) != Z_OK) {
		mInflateStopped = true;
		return false;
	}
	return true;
}

size_t ZipEntryStream::ReadInflated(uint8_t* output, size_t size) {
	mInflater.next_out = output;
	mInflater.avail_out = (uInt)size;
	while (mInflater.avail_out > 0) {
		// Refills only once zlib has used up its input, and asks for no more than the entry's
		// remaining compressed bytes, so the next entry's data is not read. With no input left,
		// inflate returns Z_BUF_ERROR, which ends the loop.
		if (mInflater.avail_in == 0 && mConsumed < mEntry->mCompressedSize && mInputLength) {
			uint32_t want = mEntry->mCompressedSize - mConsumed;
			if (want > mInputLength) want = mInputLength;
			size_t got = fread(mInput, 1, want, mFile);
			if (got == 0) break;
			mConsumed += (uint32_t)got;
			mInflater.next_in = mInput;
			mInflater.avail_in = (uInt)got;
		}
		// Z_STREAM_END lands here too: a normal end stops the inflater just as an error does, and
		// the bytes already produced still count.
		if (inflate(&mInflater, Z_SYNC_FLUSH) != Z_OK) {
			mInflateStopped = true;
			break;
		}
	}
	return size - mInflater.avail_out;
}

void ZipEntryStream::FillWindow(int64_t block) {
	// Even blocks use window 0 and odd ones window 1, so two neighbouring blocks can stay loaded
	// and a short step back across their border needs no new decoding.
	Window& window = mWindows[block & 1];
	if (window.mBlock == block) return;
	window.mBlock = block;
	window.mStart = (uint32_t)(block * BLOCK_SIZE);
	window.mValid = 0;

	uint32_t size = mEntry->mUncompressedSize;
	if (!mWindowed) {
		// Stored: never past the uncompressed size, nor past the bytes the entry stores.
		uint32_t limit = size < mEntry->mCompressedSize ? size : mEntry->mCompressedSize;
		if (window.mStart >= limit) return;
		uint32_t n = limit - window.mStart;
		if (n > BLOCK_SIZE) n = BLOCK_SIZE;
		if (fseeko(mFile, (off_t)(mDataOffset + window.mStart), SEEK_SET) != 0) return;
		window.mValid = (uint32_t)fread(window.mData, 1, n, mFile);
		return;
	}

	// With block 5 decoded last, a request for block 3 finds block 5 in its window, rewinds and
	// inflates blocks 0 to 3. Skipped blocks pass through the wanted block's window, each
	// overwriting the one before, and the other window is untouched.
	if (block <= mLastBlock) RewindInflater();
	while (mLastBlock < block) {
		if (mInflateStopped) {
			// Nothing more comes out: the wanted block stays empty.
			mLastBlock = block;
			window.mValid = 0;
			break;
		}
		int64_t next = mLastBlock + 1;
		uint64_t start = (uint64_t)next * BLOCK_SIZE;
		// The last block is usually partial: for 10000 bytes, block 4 starts at 8192 and wants
		// 1808.
		uint32_t want = start >= size ? 0 : (uint32_t)(size - start < BLOCK_SIZE ? size - start : BLOCK_SIZE);
		size_t produced = want ? ReadInflated(window.mData, want) : 0;
		if (produced < want) mInflateStopped = true;
		mLastBlock = next;
		window.mValid = (uint32_t)produced;
	}
}

size_t ZipEntryStream::Read(void* buffer, size_t count) {
	uint32_t size = mEntry->mUncompressedSize;
	if (mPosition >= size || count == 0) return 0;
	uint8_t* out = (uint8_t*)buffer;

	if (mWholeInMemory) {
		size_t n = size - mPosition;
		if (count < n) n = count;
		memcpy(out, mBuffer + mPosition, n);
		mPosition += (uint32_t)n;
		return n;
	}

	size_t total = 0;
	while (total < count && mPosition < size) {
		int64_t block = mPosition / BLOCK_SIZE;
		FillWindow(block);
		const Window& window = mWindows[block & 1];
		// Corrupt data may leave the window short: copy only what it really holds.
		uint32_t offset = mPosition - window.mStart;
		if (window.mBlock != block || offset >= window.mValid) break;
		size_t n = window.mValid - offset;
		if (count - total < n) n = count - total;
		memcpy(out + total, window.mData + offset, n);
		total += n;
		mPosition += (uint32_t)n;
	}
	return total;
}

int ZipEntryStream::Seek(long offset, int origin) {
	int64_t base;
	switch (origin) {
		case SEEK_SET: base = 0; break;
		case SEEK_CUR: base = mPosition; break;
		case SEEK_END: base = mEntry->mUncompressedSize; break;
		default: return -1;
	}
	// Computed in 64 bits so that a negative result shows as such instead of wrapping: position
	// 100 with offset -200 gives -100 and is refused. A target equal to the size is allowed, and
	// reads there return 0.
	int64_t target = base + (int64_t)offset;
	if (target < 0 || target > (int64_t)mEntry->mUncompressedSize) return -1;
	mPosition = (uint32_t)target;
	return 0;
}
