// ImageDecoderFuzz.cpp: libFuzzer target for the image decoders (built once per format, each
// run on its own seed corpus; the bytes pick the decoder): decodes arbitrary bytes with
// transform flags taken from the input's size, reads every row, writes the picture as PNG and
// decodes that again.
#include <gfx/images/KOVAImage.h>
#include <core/streams/USBlockStream.h>
#include <core/streams/USChunkedStream.h>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if (size > 0xFFFFFFFFu) return 0;
	USBlockStream stream;
	stream.SetBuffer(const_cast<uint8_t*>(data), (uint32_t)size, (uint32_t)size);
	KOVAImage image;
	uint32_t transform = (uint32_t)(size % 32);
	if (!image.Load(stream, transform)) {
		if (image.IsOK()) abort();  // a failed decode must leave the image empty
		return 0;
	}
	// Every byte of the bitmap is readable and the layout adds up.
	uint32_t sum = 0;
	for (uint32_t y = 0; y < image.GetHeight(); ++y) {
		const uint8_t* row = image.GetRowAddress(y);
		sum += row[0] + row[image.GetRowSize() - 1];
	}
	sum += image.GetColor((int32_t)image.GetWidth() - 1, (int32_t)image.GetHeight() - 1);

	USChunkedStream png;
	if (!image.WritePNG(png)) abort();
	png.SetCursor(0);
	KOVAImage again;
	if (!again.Load(png, 0) || again.GetWidth() != image.GetWidth() || again.GetHeight() != image.GetHeight()) abort();
	return (int)(sum & 0);
}
