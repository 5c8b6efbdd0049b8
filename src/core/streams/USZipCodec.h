// USZipCodec.h: one-shot raw deflate and inflate of a block of bytes into a byte array,
// and the error texts of the engine's zlib users.
#pragma once
#include <core/containers/USLeanArray.h>
#include <cstdint>

/// Stateless. Both directions use raw deflate data (no zlib or gzip header, window bits -15).
class USZipCodec {
public:
	/// zlib's memory level (1 ... 9) of every deflater the engine starts, one-shot or streaming.
	static constexpr int MEM_LEVEL = 7;
	/// Deflates size bytes at level (0 ... 9, or -1 for zlib's default) into output. 0 on
	/// success; zlib's code when deflate cannot start (-2 for a bad level); -1 when the
	/// output cannot be written. The output is replaced on success only.
	static int DeflateInto(const void* bytes, uint32_t size, USLeanArray<uint8_t>& output, int level);
	/// Inflates size bytes of raw deflate data into output. 0 on success; -3 for invalid,
	/// incomplete or dictionary-needing data; -4 when zlib runs out of memory; -1 when the
	/// output cannot be written; zlib's code when inflate cannot start. The output is
	/// replaced on success only.
	static int InflateInto(const void* bytes, uint32_t size, USLeanArray<uint8_t>& output);
	/// The same, producing at most limit bytes: data that inflates to more is cut there (a
	/// success; the rest is not examined). Bounds the memory that untrusted data can claim.
	static int InflateInto(const void* bytes, uint32_t size, USLeanArray<uint8_t>& output, uint32_t limit);
	/// The message for a zlib result code ("zpipe: ..."); writes "zpipe: " to standard
	/// error first. Codes that mean success give "zpipe: ok"; every failure code gives a
	/// failure message.
	static const char* ErrorText(int code);
};
