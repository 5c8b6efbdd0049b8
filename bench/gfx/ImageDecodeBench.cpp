// ImageDecodeBench.cpp: decode speed of the engine's PNG, JPEG and WebP loading, each beside
// the bare library decode of the same file in the same run (bytes of file per second). The
// engine should stay within 1.2x of the bare decode.
#include <gfx/images/KOVAImage.h>
#include <core/streams/USBlockStream.h>

#include <benchmark/benchmark.h>
#include <png.h>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <string>
#include <vector>
#include <webp/decode.h>
#include <webp/encode.h>

namespace {

// Times repeated decodes of one synthetic picture, which is encoded in memory once per format, so
// disk access stays out of the figures. An engine benchmark and its bare counterpart take the same
// cached string, fetched before the timed loop so that encoding is not measured. Both report
// throughput by encoded size, so their rates can be divided directly. The bare decoders size
// buffers and row strides from this side length, not from the file's header.
constexpr uint32_t kSize = 512;

/// A photo-like RGBA picture: smooth gradients with some grain, so every codec has work.
std::vector<uint8_t> Picture() {
	std::vector<uint8_t> pixels((size_t)kSize * kSize * 4);
	uint32_t seed = 12345;
	for (uint32_t y = 0; y < kSize; ++y) {
		for (uint32_t x = 0; x < kSize; ++x) {
			// Unsigned overflow wraps modulo 2^32, and the fixed seed gives the same pixels on
			// every run.
			seed = seed * 1103515245u + 12345u;
			uint8_t* p = &pixels[((size_t)y * kSize + x) * 4];
			// The top four bits add 0 to 15 of grain. The mask wraps rather than clamps: at x =
			// 511, 255 + 15 = 270 becomes 14.
			p[0] = (uint8_t)((x / 2 + (seed >> 28)) & 0xFF);
			p[1] = (uint8_t)((y / 2 + (seed >> 29)) & 0xFF);
			p[2] = (uint8_t)(((x + y) / 4) & 0xFF);
			p[3] = 255;
		}
	}
	return pixels;
}

void AppendBytes(png_structp png, png_bytep data, size_t length) {
	// libpng delivers the file in pieces, so each is appended to the string registered with
	// png_set_write_fn.
	static_cast<std::string*>(png_get_io_ptr(png))->append((const char*)data, length);
}

const std::string& PNGFile() {
	// Built on the first call only; the static keeps the returned reference valid for later
	// benchmarks.
	static const std::string file = [] {
		std::vector<uint8_t> pixels = Picture();
		std::string out;
		png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
		png_infop info = png_create_info_struct(png);
		png_set_write_fn(png, &out, AppendBytes, nullptr);
		png_set_IHDR(png, info, kSize, kSize, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
		             PNG_FILTER_TYPE_DEFAULT);
		png_write_info(png, info);
		for (uint32_t y = 0; y < kSize; ++y) png_write_row(png, &pixels[(size_t)y * kSize * 4]);
		png_write_end(png, nullptr);
		png_destroy_write_struct(&png, &info);
		return out;
	}();
	return file;
}

const std::string& JPEGFile() {
	static const std::string file = [] {
		std::vector<uint8_t> pixels = Picture();
		jpeg_compress_struct info;
		jpeg_error_mgr errors;
		// The error handler must be in place before jpeg_create_compress, which can itself report
		// errors.
		info.err = jpeg_std_error(&errors);
		jpeg_create_compress(&info);
		unsigned char* buffer = nullptr;
		unsigned long size = 0;
		// Given a null buffer, libjpeg allocates its own and sets both variables. They are final
		// only after jpeg_finish_compress, and the caller must free the buffer.
		jpeg_mem_dest(&info, &buffer, &size);
		info.image_width = kSize;
		info.image_height = kSize;
		info.input_components = 3;
		info.in_color_space = JCS_RGB;
		// The defaults depend on in_color_space, so this has to follow it.
		jpeg_set_defaults(&info);
		jpeg_set_quality(&info, 90, TRUE);
		jpeg_start_compress(&info, TRUE);
		std::vector<uint8_t> row(kSize * 3);
		while (info.next_scanline < kSize) {
			// Drops alpha by copying three of every four bytes. jpeg_write_scanlines advances
			// next_scanline, which ends the loop.
			for (uint32_t x = 0; x < kSize; ++x) memcpy(&row[x * 3], &pixels[((size_t)info.next_scanline * kSize + x) * 4], 3);
			JSAMPROW pointer = row.data();
			jpeg_write_scanlines(&info, &pointer, 1);
		}
		jpeg_finish_compress(&info);
		std::string out((const char*)buffer, size);
		jpeg_destroy_compress(&info);
		free(buffer);
		return out;
	}();
	return file;
}

const std::string& WebPFile() {
	static const std::string file = [] {
		std::vector<uint8_t> pixels = Picture();
		uint8_t* output = nullptr;
		size_t size = WebPEncodeRGBA(pixels.data(), kSize, kSize, kSize * 4, 80.0f, &output);
		std::string out((const char*)output, size);
		WebPFree(output);
		return out;
	}();
	return file;
}

void EngineDecode(benchmark::State& state, const std::string& file, uint32_t transform) {
	KOVAImage image;
	for (auto _ : state) {
		USBlockStream stream;
		// A new stream each iteration starts from the file's first byte; the image object is
		// reused.
		stream.SetBuffer((void*)file.data(), (uint32_t)file.size(), (uint32_t)file.size());
		if (!image.Load(stream, transform)) state.SkipWithError("the engine did not decode the file");
		benchmark::DoNotOptimize(image.GetBitmap());
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)file.size());
}

struct Reader {
	const std::string* mFile;
	size_t mOffset;
};

void ReadFromMemory(png_structp png, png_bytep data, size_t length) {
	Reader* reader = static_cast<Reader*>(png_get_io_ptr(png));
	// png_error does not return, so the copy below never runs past the end of the string.
	if (reader->mOffset + length > reader->mFile->size()) png_error(png, "short");
	memcpy(data, reader->mFile->data() + reader->mOffset, length);
	reader->mOffset += length;
}

void BM_PNGEngine(benchmark::State& state) { EngineDecode(state, PNGFile(), 0); }

void BM_PNGBare(benchmark::State& state) {
	const std::string& file = PNGFile();
	std::vector<uint8_t> pixels((size_t)kSize * kSize * 4);
	for (auto _ : state) {
		Reader reader = {&file, 0};
		png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
		png_infop info = png_create_info_struct(png);
		png_set_read_fn(png, &reader, ReadFromMemory);
		png_read_info(png, info);
		// No conversions were requested, so rows stay 8-bit RGBA: 512 * 4 = 2048 bytes, the
		// spacing used below.
		png_read_update_info(png, info);
		for (uint32_t y = 0; y < kSize; ++y) png_read_row(png, &pixels[(size_t)y * kSize * 4], nullptr);
		png_destroy_read_struct(&png, &info, nullptr);
		benchmark::DoNotOptimize(pixels.data());
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)file.size());
}

void BM_JPEGEngine(benchmark::State& state) { EngineDecode(state, JPEGFile(), 0); }

void BM_JPEGBare(benchmark::State& state) {
	const std::string& file = JPEGFile();
	std::vector<uint8_t> pixels((size_t)kSize * kSize * 3);
	for (auto _ : state) {
		jpeg_decompress_struct info;
		jpeg_error_mgr errors;
		info.err = jpeg_std_error(&errors);
		jpeg_create_decompress(&info);
		jpeg_mem_src(&info, (const unsigned char*)file.data(), (unsigned long)file.size());
		jpeg_read_header(&info, TRUE);
		jpeg_start_decompress(&info);
		while (info.output_scanline < info.output_height) {
			// jpeg_read_scanlines advances output_scanline, so the target row is worked out afresh
			// each time. All rows must be read before jpeg_finish_decompress.
			JSAMPROW row = &pixels[(size_t)info.output_scanline * kSize * 3];
			jpeg_read_scanlines(&info, &row, 1);
		}
		jpeg_finish_decompress(&info);
		jpeg_destroy_decompress(&info);
		benchmark::DoNotOptimize(pixels.data());
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)file.size());
}

void BM_WebPEngine(benchmark::State& state) { EngineDecode(state, WebPFile(), 0); }

void BM_WebPBare(benchmark::State& state) {
	const std::string& file = WebPFile();
	// RGB rows of 1536 bytes use 786,432 of these 1,048,576 bytes; libwebp returns null if the
	// size it is given is too small.
	std::vector<uint8_t> pixels((size_t)kSize * kSize * 4);
	for (auto _ : state) {
		// The picture is opaque: RGB, as the engine decodes it.
		if (!WebPDecodeRGBInto((const uint8_t*)file.data(), file.size(), pixels.data(), pixels.size(), kSize * 3)) {
			state.SkipWithError("libwebp did not decode the file");
		}
		benchmark::DoNotOptimize(pixels.data());
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)file.size());
}

// The transforms cost extra on top of the decode: a quantised, premultiplied texture load.
void BM_PNGEngineQuantizePremultiply(benchmark::State& state) {
	// Decodes the same PNG as BM_PNGEngine, so the difference between the two times is the cost of
	// these flags.
	EngineDecode(state, PNGFile(), KOVAImage::QUANTIZE | KOVAImage::PREMULTIPLY_ALPHA | KOVAImage::POW_TWO);
}

} // namespace

// Benchmarks run in registration order by default, so each bare decode directly follows its engine
// counterpart.
BENCHMARK(BM_PNGEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PNGBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JPEGEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JPEGBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebPEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebPBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PNGEngineQuantizePremultiply)->Unit(benchmark::kMillisecond);
