// KOVAPVRFile.h: reading version-2 PVR texture files: the 52-byte header, the GL format of
// its pixel type, the mip levels that lie inside a block of bytes, and reading a whole file
// from a stream without trusting the sizes its header claims.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class USStreamBase;

class KOVAPVRFile {
public:
	static constexpr uint32_t HEADER_SIZE = 52;
	/// The smallest PVRTC block set: no compressed level is smaller.
	static constexpr uint32_t MIN_COMPRESSED_LEVEL = 32;

	enum : uint32_t {
		TYPE_RGBA_4444 = 16,
		TYPE_RGBA_5551 = 17,
		TYPE_RGBA_8888 = 18,
		TYPE_RGB_565 = 19,
		TYPE_RGB_888 = 21,
		TYPE_I_8 = 22,
		TYPE_AI_88 = 23,
		TYPE_PVRTC_2 = 24,
		TYPE_PVRTC_4 = 25,
		TYPE_BGRA_8888 = 26,
		TYPE_A_8 = 27,
	};

	struct Header {
		uint32_t mHeight = 0;
		uint32_t mWidth = 0;
		uint32_t mMipCount = 0;
		uint32_t mPixelType = 0;    ///< the low byte of the flags
		uint32_t mDataLength = 0;   ///< payload bytes after the header
		uint32_t mBitsPerPixel = 0;
		uint32_t mAlphaMask = 0;
	};

	struct Format {
		bool mKnown = false;
		bool mCompressed = false;
		uint32_t mGLFormat = 0;
		uint32_t mGLType = 0;        ///< 0 for compressed formats
		uint32_t mBytesPerTexel = 0; ///< 0 for compressed formats
	};

	struct Level {
		uint32_t mWidth = 0;
		uint32_t mHeight = 0;
		const uint8_t* mData = nullptr;
		uint32_t mSize = 0;
	};

	/// Reads the header at the start of data; false when the block is shorter than a header
	/// or the tag at byte 44 is not "PVR!".
	static bool ReadHeader(const void* data, size_t size, Header& header);
	/// The GL upload of a pixel type (mKnown false for types the engine cannot upload).
	static Format GetFormat(const Header& header);
	/// Bytes of a w x h level: texels x bytes per texel for plain formats; for compressed
	/// ones texels x the header's bits per pixel / 8, at least MIN_COMPRESSED_LEVEL.
	static uint64_t GetLevelSize(const Header& header, const Format& format, uint32_t width, uint32_t height);
	/// The levels stored in data (header included): level 0 alone when the mip count is 0,
	/// else halving each side (a side of 1 stays 1) down to 1 x 1. The walk stops at the first
	/// level that would run past the block; no levels when level 0 does not fit.
	static void GetLevels(const void* data, size_t size, std::vector<Level>& levels);
	/// Reads a PVR file from the stream's cursor: the header, then the payload length it
	/// names. Null (nothing kept, the cursor moved) when the stream ends first or the header is
	/// not a PVR one; the block grows with the bytes that arrive, so a header claiming more
	/// than the stream holds costs no more than the stream. Free the result with heap_free.
	static uint8_t* ReadFromStream(USStreamBase& stream, uint32_t* size);
	/// Whether the stream's next bytes are a PVR header (the cursor is not moved).
	static bool PeekHeader(USStreamBase& stream);
};
