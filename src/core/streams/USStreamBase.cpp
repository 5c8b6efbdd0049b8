// USStreamBase.cpp: the non-virtual stream operations, written over the virtual ones.
#include <core/streams/USStreamBase.h>
#include <core/strings/USFormatBuffer.h>
#include <core/files/heap.h>
#include <cstdio>
#include <cstring>

// Gives streams inert defaults (nothing read or written, length unknown, cursor moves refused) and
// builds seeking, peeking, formatted output, text reads and copying on the virtual operations.
// Seek, peek, print and copy test the capability bits first, while ReadBool and ReadText rely on
// ReadBytes returning 0. Copies pass through a stack block and end at the first short read or
// short write.
void USStreamBase::Flush() {}
uint32_t USStreamBase::GetLength() { return UNKNOWN_SIZE; }
bool USStreamBase::IsAtEnd() { return GetCursor() == GetLength(); }
uint32_t USStreamBase::ReadBytes(void*, uint32_t) { return 0; }
int USStreamBase::SetCursor(uint32_t) { return -1; }
USStreamBase::~USStreamBase() {}
uint32_t USStreamBase::WriteBytes(const void*, uint32_t) { return 0; }

int USStreamBase::Seek(long offset, int origin) {
	if (!(GetCaps() & CAN_SEEK)) return -1;
	uint32_t cursor = GetCursor();
	uint32_t length = GetLength();
	uint32_t target;
	switch (origin) {
		case SEEK_FROM_SET: target = (uint32_t)offset; break;
		// Unsigned wrap-around handles negative offsets: cursor 10 with offset -4 gives 6. Cursor
		// 2 with offset -4 gives 0xFFFFFFFE, which a stream of length 100 refuses below as beyond
		// its end.
		case SEEK_FROM_CUR: target = cursor + (uint32_t)offset; break;
		case SEEK_FROM_END:
			if (length == UNKNOWN_SIZE) return -1;
			target = length + (uint32_t)offset;
			break;
		// An unknown origin rewinds to the start and ignores the offset.
		default: return SetCursor(0);
	}
	// Backward moves need no length, so they come before the length check.
	if (target <= cursor) return SetCursor(target);
	if (length == UNKNOWN_SIZE || target > length) return -1;
	return SetCursor(target);
}

uint32_t USStreamBase::PeekBytes(void* buffer, uint32_t size) {
	if (!(GetCaps() & (CAN_READ | CAN_SEEK))) return 0;
	uint32_t cursor = GetCursor();
	uint32_t n = ReadBytes(buffer, size);
	Seek((long)cursor, SEEK_FROM_SET);
	return n;
}

uint32_t USStreamBase::Print(const char* format, ...) {
	va_list args;
	va_start(args, format);
	uint32_t n = PrintArgs(format, args);
	va_end(args);
	return n;
}

uint32_t USStreamBase::PrintArgs(const char* format, va_list args) {
	if (!(GetCaps() & CAN_WRITE)) return 0;
	USFormatBuffer buffer;
	int r = buffer.Format(format, args);
	// At the growth bound, or on a formatting error, nothing is written.
	return r >= 1 ? WriteBytes(buffer.Text(), (uint32_t)r) : 0;
}

bool USStreamBase::ReadBool(bool value) {
	uint8_t byte = 0;
	if (ReadBytes(&byte, 1) == 1) return byte != 0;
	return value;
}

STLString USStreamBase::ReadText(uint32_t size) {
	if (size == 0) return STLString();
	char stackBuffer[1024];
	char* buffer = size <= sizeof(stackBuffer) ? stackBuffer : (char*)heap_malloc(size);
	if (!buffer) return STLString();
	uint32_t n = ReadBytes(buffer, size);
	// Keeps memchr inside the buffer should ReadBytes report more than was asked.
	if (n > size) n = size;
	const void* zero = memchr(buffer, 0, n);
	// Only the text is cut at the zero; the bytes after it have already been read from the stream.
	if (zero) n = (uint32_t)((const char*)zero - buffer);
	STLString text(buffer, n);
	if (buffer != stackBuffer) heap_free(buffer);
	return text;
}

uint32_t USStreamBase::WriteAllFrom(USStreamBase& source) {
	if (!(source.GetCaps() & CAN_READ) || !(GetCaps() & CAN_WRITE)) return 0;
	uint8_t block[COPY_BLOCK_SIZE];
	uint32_t total = 0;
	for (;;) {
		uint32_t read = source.ReadBytes(block, COPY_BLOCK_SIZE);
		if (read == 0) break;
		if (read > COPY_BLOCK_SIZE) read = COPY_BLOCK_SIZE;
		uint32_t written = WriteBytes(block, read);
		total += written;
		// A block that is not full counts as the end of the source: 70000 bytes go as 32768, 32768
		// and 4464, with no further read.
		if (written != read || read < COPY_BLOCK_SIZE) break;
	}
	return total;
}

uint32_t USStreamBase::WriteFrom(USStreamBase& source, uint32_t size) {
	if (!(source.GetCaps() & CAN_READ) || !(GetCaps() & CAN_WRITE)) return 0;
	uint8_t block[COPY_BLOCK_SIZE];
	uint32_t total = 0;
	while (total < size) {
		// Asking only for what remains keeps the source from being read past size: 40000 bytes are
		// requested as 32768, then 7232.
		uint32_t want = size - total;
		if (want > COPY_BLOCK_SIZE) want = COPY_BLOCK_SIZE;
		uint32_t read = source.ReadBytes(block, want);
		if (read == 0) break;
		if (read > want) read = want;
		uint32_t written = WriteBytes(block, read);
		total += written;
		// Stop at a short write: going on would leave a hole where the refused bytes were.
		if (written < read || read < COPY_BLOCK_SIZE) break;
	}
	return total;
}
