// KOVAImageWebP.cpp: WebP decoding into an image through libwebp. The file's RIFF size says
// how much to read, but never more than the stream holds: the decoder only sees bytes read.
#include <gfx/images/KOVAImage.h>
#include <core/files/heap.h>
#include <core/streams/USStreamBase.h>

#include <webp/decode.h>
#include <algorithm>

namespace {

/// Reads up to limit bytes from the stream's cursor into a new heap block; *size gets the
/// count read. Streams of unknown length are read in growing steps.
uint8_t* ReadUpTo(USStreamBase& stream, uint64_t limit, size_t* size) {
	*size = 0;
	uint32_t length = stream.GetLength();
	uint32_t cursor = stream.GetCursor();
	if (length != USStreamBase::UNKNOWN_SIZE) limit = std::min<uint64_t>(limit, length >= cursor ? length - cursor : 0);
	size_t capacity = (size_t)(length != USStreamBase::UNKNOWN_SIZE ? limit : std::min<uint64_t>(limit, 65536));
	if (capacity == 0) return nullptr;
	uint8_t* data = static_cast<uint8_t*>(heap_malloc(capacity));
	while (data) {
		uint32_t want = (uint32_t)std::min<uint64_t>(capacity - *size, 0xFFFFFFFFu);
		uint32_t got = stream.ReadBytes(data + *size, want);
		*size += got;
		if (got < want || *size >= limit) break;
		size_t grown = (size_t)std::min<uint64_t>(limit, (uint64_t)capacity * 2);
		uint8_t* larger = static_cast<uint8_t*>(heap_realloc(data, grown));
		if (!larger) {
			heap_free(data);
			data = nullptr;
			break;
		}
		data = larger;
		capacity = grown;
	}
	return data;
}

} // namespace

bool KOVAImage::LoadWebP(KOVAImage& image, USStreamBase& stream, uint32_t transform) {
	WebPDecoderConfig config;
	if (!WebPInitDecoderConfig(&config)) return false;

	uint8_t header[8];
	if (stream.PeekBytes(header, sizeof(header)) != sizeof(header)) return false;
	uint64_t riffSize = (uint64_t)USPixelFormat::ReadPackedValue(header + 4, 4) + 8;
	size_t size = 0;
	uint8_t* data = ReadUpTo(stream, std::min<uint64_t>(riffSize, MAX_BITMAP_BYTES), &size);
	if (!data) return false;

	bool loaded = false;
	if (WebPGetFeatures(data, size, &config.input) == VP8_STATUS_OK) {
		uint32_t decodedFormat = config.input.has_alpha ? USPixelFormat::COLOR_RGBA_8888 : USPixelFormat::COLOR_RGB_888;
		uint32_t width = (uint32_t)config.input.width, height = (uint32_t)config.input.height;
		if (image.InitForDecode(width, height, decodedFormat, USPixelFormat::PIXEL_TRUECOLOR, transform)) {
			config.output.colorspace = config.input.has_alpha ? MODE_RGBA : MODE_RGB;
			// Rows the image takes as they come are decoded straight into its bitmap.
			bool direct = image.GetColorFormat() == decodedFormat;
			if (direct) {
				config.output.is_external_memory = 1;
				config.output.u.RGBA.rgba = image.GetBitmap();
				config.output.u.RGBA.stride = (int)image.GetRowSize();
				config.output.u.RGBA.size = image.GetBitmapSize();
			}
			if (WebPDecode(data, size, &config) == VP8_STATUS_OK) {
				if (direct) {
					image.PremultiplyRows(width, height, transform);
				} else {
					const uint8_t* rows = config.output.u.RGBA.rgba;
					size_t stride = (size_t)config.output.u.RGBA.stride;
					for (uint32_t y = 0; y < height; ++y) image.StoreDecodedRow(y, rows + stride * y, decodedFormat, width, transform);
				}
				image.FinishDecode(width, height);
				loaded = true;
			}
			WebPFreeDecBuffer(&config.output);
		}
	}
	heap_free(data);
	if (!loaded) image.Clear();
	return loaded;
}
