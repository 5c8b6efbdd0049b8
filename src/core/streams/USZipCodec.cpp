// USZipCodec.cpp: block compression over the engine's streams, with 16 KB passes.
#include <core/streams/USZipCodec.h>
#include <core/streams/USBlockStream.h>
#include <core/streams/USChunkedStream.h>
#include <core/files/vfs.h>
#include <cstdio>
#include <cstring>
#include <zlib.h>

namespace {

constexpr uint32_t kPassSize = 16384;
constexpr int kRawWindowBits = -15;

int DeflateStream(USStreamBase& source, USStreamBase& target, int level) {
	z_stream zs;
	memset(&zs, 0, sizeof(zs));
	int result = deflateInit2(&zs, level, Z_DEFLATED, kRawWindowBits, USZipCodec::MEM_LEVEL, Z_DEFAULT_STRATEGY);
	if (result != Z_OK) return result;
	uint8_t in[kPassSize];
	uint8_t out[kPassSize];
	int flush;
	do {
		uint32_t got = source.ReadBytes(in, kPassSize);
		flush = source.IsAtEnd() || got == 0 ? Z_FINISH : Z_NO_FLUSH;
		zs.next_in = in;
		zs.avail_in = got;
		do {
			zs.next_out = out;
			zs.avail_out = kPassSize;
			deflate(&zs, flush);  // cannot fail here: the state is sound and output space is given
			uint32_t produced = kPassSize - zs.avail_out;
			if (produced && target.WriteBytes(out, produced) != produced) {
				deflateEnd(&zs);
				return Z_ERRNO;
			}
		} while (zs.avail_out == 0);
	} while (flush != Z_FINISH);
	deflateEnd(&zs);
	return Z_OK;
}

// limit: the most bytes to produce; inflating stops there successfully (what follows in the
// data is neither inflated nor checked).
int InflateStream(USStreamBase& source, USStreamBase& target, uint64_t limit) {
	z_stream zs;
	memset(&zs, 0, sizeof(zs));
	int result = inflateInit2(&zs, kRawWindowBits);
	if (result != Z_OK) return result;
	uint8_t in[kPassSize];
	uint8_t out[kPassSize];
	result = Z_OK;
	while (result != Z_STREAM_END) {
		uint32_t got = source.ReadBytes(in, kPassSize);
		if (got == 0) break;
		zs.next_in = in;
		zs.avail_in = got;
		do {
			zs.next_out = out;
			zs.avail_out = kPassSize;
			result = inflate(&zs, Z_NO_FLUSH);
			// Z_BUF_ERROR only says no progress was possible (the output filled exactly); the
			// next pass brings more input or the loop ends and reports the data incomplete.
			if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_STREAM_ERROR) result = Z_DATA_ERROR;
			if (result == Z_DATA_ERROR || result == Z_MEM_ERROR) {
				inflateEnd(&zs);
				return result;
			}
			uint32_t produced = kPassSize - zs.avail_out;
			if (produced > limit) produced = (uint32_t)limit;
			if (produced && target.WriteBytes(out, produced) != produced) {
				inflateEnd(&zs);
				return Z_ERRNO;
			}
			limit -= produced;
			if (limit == 0 && result != Z_STREAM_END) {
				inflateEnd(&zs);
				return Z_OK;
			}
		} while (zs.avail_out == 0 && result != Z_STREAM_END);
	}
	inflateEnd(&zs);
	return result == Z_STREAM_END ? Z_OK : Z_DATA_ERROR;
}

// Runs one direction from a block of bytes into a chunked stream, then copies the result
// into the array, which is touched only once the transform has worked.
template <typename RUN>
int Transform(const void* bytes, uint32_t size, USLeanArray<uint8_t>& output, RUN run) {
	USBlockStream source;
	source.SetBuffer(const_cast<void*>(bytes), size, size);
	USChunkedStream sink;
	int result = run(source, sink);
	if (result != Z_OK) return result;
	uint32_t length = sink.GetLength();
	output.Init(length);
	if (length && !output.Data()) return Z_MEM_ERROR;
	sink.SetCursor(0);
	sink.ReadBytes(output.Data(), length);
	return Z_OK;
}

}  // namespace

int USZipCodec::DeflateInto(const void* bytes, uint32_t size, USLeanArray<uint8_t>& output, int level) {
	return Transform(bytes, size, output, [level](USStreamBase& source, USStreamBase& target) {
		return DeflateStream(source, target, level);
	});
}

int USZipCodec::InflateInto(const void* bytes, uint32_t size, USLeanArray<uint8_t>& output) {
	return Transform(bytes, size, output, [](USStreamBase& source, USStreamBase& target) {
		return InflateStream(source, target, UINT64_MAX);
	});
}

int USZipCodec::InflateInto(const void* bytes, uint32_t size, USLeanArray<uint8_t>& output, uint32_t limit) {
	return Transform(bytes, size, output, [limit](USStreamBase& source, USStreamBase& target) {
		return InflateStream(source, target, limit);
	});
}

const char* USZipCodec::ErrorText(int code) {
	vfs_fputs("zpipe: ", vfs_stderr);
	switch (code) {
		case Z_VERSION_ERROR: return "zpipe: zlib version mismatch!";
		case Z_MEM_ERROR: return "zpipe: out of memory";
		case Z_DATA_ERROR: return "zpipe: invalid or incomplete deflate data";
		case Z_STREAM_ERROR: return "zpipe: invalid compression level";
		case Z_ERRNO:
			if (vfs_ferror(vfs_stdin)) return "zpipe: error reading stdin";
			if (vfs_ferror(vfs_stdout)) return "zpipe: error writing stdout";
			return "zpipe: ok";
		// Neither is success: a dictionary request means the data cannot be inflated here,
		// and a buffer error means zlib could make no progress (usually truncated data).
		case Z_NEED_DICT: return "zpipe: invalid or incomplete deflate data";
		case Z_BUF_ERROR: return "zpipe: buffer error";
		default: return "zpipe: ok";
	}
}
