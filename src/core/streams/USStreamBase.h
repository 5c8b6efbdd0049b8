// USStreamBase.h: the byte-stream interface every engine stream implements: a cursor, a
// length, capability bits and a few virtual operations, with seek, peek, print and copy on top.
#pragma once
#include <core/strings/STLString.h>
#include <cstdarg>
#include <cstdint>

/// A stream of bytes with an unsigned 32-bit cursor and length. Not thread-safe: one thread
/// uses a stream at a time. Reads and writes never fail loudly; they handle fewer bytes.
class USStreamBase {
public:
	/// Capability bits returned by GetCaps.
	enum {
		CAN_READ = 0x01,
		CAN_WRITE = 0x02,
		CAN_SEEK = 0x04,
	};
	/// A length that is not known; also the failure value of status results.
	static constexpr uint32_t UNKNOWN_SIZE = 0xFFFFFFFF;
	/// Seek origins.
	enum {
		SEEK_FROM_SET = 0,
		SEEK_FROM_CUR = 1,
		SEEK_FROM_END = 2,
	};
	/// Bytes moved per pass by WriteAllFrom and WriteFrom (the copy buffer is on the stack).
	static constexpr uint32_t COPY_BLOCK_SIZE = 32768;

	USStreamBase() = default;
	USStreamBase(const USStreamBase&) = delete;
	USStreamBase& operator=(const USStreamBase&) = delete;

	/// Pushes buffered output to the device; the base does nothing.
	virtual void Flush();
	virtual uint32_t GetCaps() = 0;
	virtual uint32_t GetCursor() = 0;
	/// Length in bytes; UNKNOWN_SIZE when the stream cannot tell.
	virtual uint32_t GetLength();
	virtual bool IsAtEnd();
	/// Copies up to size bytes into buffer; returns the count copied.
	virtual uint32_t ReadBytes(void* buffer, uint32_t size);
	/// Moves the cursor without checking bounds (Seek does that); 0 on success, -1 on failure.
	virtual int SetCursor(uint32_t position);
	virtual ~USStreamBase();
	/// Writes up to size bytes; returns the count accepted.
	virtual uint32_t WriteBytes(const void* buffer, uint32_t size);

	/// Moves the cursor relative to an origin (SEEK_FROM_*). Arithmetic wraps modulo 2^32, so a
	/// negative offset moves backwards. A target beyond the known length is refused; with an
	/// unknown length only backward moves are allowed. 0 on success, -1 on refusal.
	int Seek(long offset, int origin);
	/// Reads without moving the cursor; needs CAN_READ or CAN_SEEK, else returns 0.
	uint32_t PeekBytes(void* buffer, uint32_t size);
	/// printf-style output into the stream; needs CAN_WRITE. Returns the bytes written
	/// (0 for an empty result or when the text cannot be formatted).
	uint32_t Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
	uint32_t PrintArgs(const char* format, va_list args);
	/// One byte as a boolean; the default when no byte could be read.
	bool ReadBool(bool value);
	/// Up to size bytes as text, ending at the first zero byte.
	STLString ReadText(uint32_t size);
	/// Copies the source from its cursor on; needs CAN_READ on the source and CAN_WRITE here.
	/// Returns the bytes written.
	uint32_t WriteAllFrom(USStreamBase& source);
	/// Copies at most size bytes from the source; same capability checks as WriteAllFrom.
	uint32_t WriteFrom(USStreamBase& source, uint32_t size);
};
