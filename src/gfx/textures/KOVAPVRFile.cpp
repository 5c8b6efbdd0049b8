// KOVAPVRFile.cpp: the PVR header, its formats and levels, and the bounded stream reader.
#include <gfx/textures/KOVAPVRFile.h>
#include <core/files/heap.h>
#include <core/streams/USStreamBase.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <cstring>

namespace {

// Joins the bytes lowest first, so the result depends on neither the host's byte order nor the
// pointer's alignment: 34 00 00 00 (hex) gives 52. Each byte is widened before its shift, because
// a byte promoted to int could be shifted into the sign bit.
uint32_t ReadU32(const uint8_t* bytes) {
	return (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16) | ((uint32_t)bytes[3] << 24);
}

} // namespace

bool KOVAPVRFile::ReadHeader(const void* data, size_t size, Header& header) {
	if (!data || size < HEADER_SIZE) return false;
	const uint8_t* bytes = (const uint8_t*)data;
	if (memcmp(bytes + 44, "PVR!", 4) != 0) return false;
	// Height comes before width in the file.
	header.mHeight = ReadU32(bytes + 4);
	header.mWidth = ReadU32(bytes + 8);
	header.mMipCount = ReadU32(bytes + 12);
	// Only the low byte selects the format; flags of 0x8019 give 0x19, which is 25, TYPE_PVRTC_4.
	header.mPixelType = ReadU32(bytes + 16) & 0xff;
	header.mDataLength = ReadU32(bytes + 20);
	header.mBitsPerPixel = ReadU32(bytes + 24);
	header.mAlphaMask = ReadU32(bytes + 40);
	return true;
}

KOVAPVRFile::Format KOVAPVRFile::GetFormat(const Header& header) {
	Format format;
	// Leaves mCompressed false, which makes GetLevelSize use the bytes per texel set here.
	auto plain = [&format](uint32_t glFormat, uint32_t glType, uint32_t bytes) {
		format.mKnown = true;
		format.mGLFormat = glFormat;
		format.mGLType = glType;
		format.mBytesPerTexel = bytes;
	};
	switch (header.mPixelType) {
		case TYPE_RGBA_4444: plain(GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2); break;
		case TYPE_RGBA_5551: plain(GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2); break;
		case TYPE_RGBA_8888: plain(GL_RGBA, GL_UNSIGNED_BYTE, 4); break;
		case TYPE_RGB_565: plain(GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2); break;
		case TYPE_RGB_888: plain(GL_RGB, GL_UNSIGNED_BYTE, 3); break;
		case TYPE_I_8: plain(GL_LUMINANCE, GL_UNSIGNED_BYTE, 1); break;
		case TYPE_AI_88: plain(GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2); break;
		case TYPE_BGRA_8888: plain(GL_BGRA_EXT, GL_UNSIGNED_BYTE, 4); break;
		case TYPE_A_8: plain(GL_ALPHA, GL_UNSIGNED_BYTE, 1); break;
		case TYPE_PVRTC_2:
			format.mKnown = format.mCompressed = true;
			format.mGLFormat = header.mAlphaMask ? GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG : GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG;
			break;
		case TYPE_PVRTC_4:
			format.mKnown = format.mCompressed = true;
			format.mGLFormat = header.mAlphaMask ? GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG : GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG;
			break;
		default: break;
	}
	return format;
}

uint64_t KOVAPVRFile::GetLevelSize(const Header& header, const Format& format, uint32_t width, uint32_t height) {
	// Widened before multiplying: 65536 x 65536 texels would wrap to 0 in 32 bits.
	uint64_t texels = (uint64_t)width * height;
	if (!format.mCompressed) return texels * format.mBytesPerTexel;
	// At 4 bits per pixel an 8 x 8 level takes 64 * 4 / 8 = 32 bytes; a 4 x 4 one works out at 8
	// and is raised to 32.
	uint64_t bytes = texels * header.mBitsPerPixel / 8;
	return bytes < MIN_COMPRESSED_LEVEL ? MIN_COMPRESSED_LEVEL : bytes;
}

void KOVAPVRFile::GetLevels(const void* data, size_t size, std::vector<Level>& levels) {
	levels.clear();
	Header header;
	if (!ReadHeader(data, size, header)) return;
	Format format = GetFormat(header);
	if (!format.mKnown || !header.mWidth || !header.mHeight) return;

	const uint8_t* bytes = (const uint8_t*)data;
	uint64_t offset = HEADER_SIZE;
	uint32_t width = header.mWidth;
	uint32_t height = header.mHeight;
	for (;;) {
		uint64_t levelSize = GetLevelSize(header, format, width, height);
		// The first test keeps the cast to mSize lossless. Levels already pushed stay in the list,
		// so a truncated file still yields its larger levels.
		if (levelSize > 0xFFFFFFFFull || offset + levelSize > size) return;
		Level level;
		level.mWidth = width;
		level.mHeight = height;
		// Points into the caller's block, so the levels must not outlive it.
		level.mData = bytes + offset;
		level.mSize = (uint32_t)levelSize;
		levels.push_back(level);
		offset += levelSize;
		// The mip count serves only as a yes or no. With any non-zero count, 8 x 2 goes on to 4 x
		// 1, 2 x 1 and 1 x 1 while the data lasts.
		if (header.mMipCount == 0 || (width == 1 && height == 1)) return;
		width = width > 1 ? width / 2 : 1;
		height = height > 1 ? height / 2 : 1;
	}
}

bool KOVAPVRFile::PeekHeader(USStreamBase& stream) {
	uint8_t bytes[HEADER_SIZE];
	if (stream.PeekBytes(bytes, HEADER_SIZE) != HEADER_SIZE) return false;
	Header header;
	return ReadHeader(bytes, HEADER_SIZE, header);
}

uint8_t* KOVAPVRFile::ReadFromStream(USStreamBase& stream, uint32_t* size) {
	if (size) *size = 0;
	uint8_t head[HEADER_SIZE];
	// Peeking leaves the cursor on the header, so the loop below copies it too and the block is a
	// whole file, as ReadHeader and GetLevels expect.
	if (stream.PeekBytes(head, HEADER_SIZE) != HEADER_SIZE) return nullptr;
	Header header;
	if (!ReadHeader(head, HEADER_SIZE, header)) return nullptr;
	uint64_t total = (uint64_t)header.mDataLength + HEADER_SIZE;
	if (total > 0xFFFFFFFFull) return nullptr;

	// Grow with what arrives rather than trust the header's length up front.
	static constexpr uint32_t CHUNK = 1u << 16;
	uint8_t* block = nullptr;
	uint32_t filled = 0;
	uint32_t capacity = 0;
	while (filled < total) {
		uint32_t want = (uint32_t)(total - filled) < CHUNK ? (uint32_t)(total - filled) : CHUNK;
		// Capacity doubles, but to no less than this read needs and no more than the total. For
		// 200052 bytes it goes 65536, 131072, then 200052 instead of 262144.
		if (filled + want > capacity) {
			uint64_t grown = (uint64_t)capacity * 2;
			if (grown < (uint64_t)filled + want) grown = (uint64_t)filled + want;
			if (grown > total) grown = total;
			// Kept in a second pointer so that on failure block still holds the old memory for the
			// clean-up below.
			uint8_t* bigger = (uint8_t*)heap_realloc(block, (size_t)grown);
			if (!bigger) break;
			block = bigger;
			capacity = (uint32_t)grown;
		}
		uint32_t got = stream.ReadBytes(block + filled, want);
		filled += got;
		// A short read counts as the end of the stream.
		if (got < want) break;
	}
	// Both breaks arrive here with too few bytes; the partial file is freed and size stays 0.
	if (filled < total) {
		heap_free(block);
		return nullptr;
	}
	if (size) *size = filled;
	return block;
}
