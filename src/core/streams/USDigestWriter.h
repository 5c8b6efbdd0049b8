// USDigestWriter.h: base of the hash writers, streams that compute a checksum or digest
// (optionally an HMAC) over every byte written, passing the bytes on to an optional target.
#pragma once
#include <core/streams/USFilterWriter.h>

/// A hash writer: write-only while open, cursor and length always 0. Close finishes the
/// digest; the result stays readable until the next Open. ReadResult gives the result of
/// what was written so far at any time without ending anything. Each algorithm implements
/// the Digest* operations.
class USDigestWriter : public USFilterWriter {
public:
	USDigestWriter();
	~USDigestWriter() override;

	/// Finishes the digest (and the HMAC when a key is set), forgets the target and frees
	/// (and wipes) the key. A second Close changes nothing.
	void Close() override;
	/// Restarts the computation; target may be null (hash only). Always true.
	bool Open(USStreamBase* target) override;

	/// Turns this computation into an HMAC (RFC 2104) with the given key. Takes effect only
	/// while open and before any data was written; returns false (and changes nothing)
	/// otherwise. A key longer than the block is hashed first. The key block is
	/// max(block size, key length) bytes long: for the checksums (block size 1, result 4)
	/// a hashed key keeps all its 4 bytes. Setting another key before writing replaces it.
	bool SetHMACKey(const void* key, uint32_t size);

	/// The largest result of any algorithm, in bytes.
	static constexpr uint32_t MAX_DIGEST_SIZE = 64;
	/// Copies the result of everything written so far into out (MAX_DIGEST_SIZE bytes of
	/// room) and returns its size. While open, the digest (and HMAC) is finished on a copy
	/// of the running state, so the writer goes on counting and passing bytes on; once
	/// closed, the stored result.
	uint32_t ReadResult(uint8_t* out);

	uint32_t GetCaps() override;
	uint32_t GetCursor() override;
	uint32_t GetLength() override;
	int SetCursor(uint32_t position) override;
	/// With a target, the bytes go there first and only what it accepted is hashed and
	/// counted; without one everything is hashed. A closed writer takes nothing.
	uint32_t WriteBytes(const void* buffer, uint32_t size) override;

	/// Completes the computation and stores the result bytes.
	virtual void DigestFinish() = 0;
	/// Resets the computation and zeroes the stored result.
	virtual void DigestStart() = 0;
	/// Block size in bytes (used for HMAC only).
	virtual uint32_t DigestBlockSize() = 0;
	/// The 32-bit checksum for Adler-32 and CRC-32; 0 for the others.
	virtual uint32_t DigestChecksum();
	/// The stored result bytes (DigestSize of them).
	virtual const uint8_t* DigestBytes() = 0;
	virtual uint32_t DigestSize() = 0;
	/// Feeds bytes into the computation.
	virtual void DigestUpdate(const void* bytes, uint32_t size) = 0;
	/// A new closed writer of the same algorithm (and mode) whose computation is a copy of
	/// this one's running state; the caller owns it.
	virtual USDigestWriter* DigestCopy() = 0;

	bool IsOpen() const { return mOpen; }

private:
	void FreeKey();
	/// Feeds the key block, each byte xor pad, into the digest.
	void FeedKeyPad(uint8_t pad);

	bool mOpen;
	bool mWritten;           ///< data went into the digest since Open
	USStreamBase* mTarget;   ///< receives a copy of the bytes; optional, not owned
	uint8_t* mHMACKey;       ///< key block (heap), null without a key; owned, wiped when freed
	uint32_t mHMACKeySize;   ///< size of the key block
};
