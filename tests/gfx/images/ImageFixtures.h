// ImageFixtures.h: picture files made on the spot with libpng, libjpeg and libwebp (every PNG
// colour type, depth and interlace; grey, colour and CMYK JPEGs; lossy and lossless WebPs),
// and the expected colour of each pixel.
#pragma once
#include <gfx/images/KOVAImage.h>
#include <core/streams/USBlockStream.h>

#include <png.h>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <jpeglib.h>
#include <string>
#include <vector>
#include <webp/decode.h>
#include <webp/encode.h>

namespace fixtures {

using Bytes = std::string;

/// A deterministic pattern value 0-255 for channel c of pixel (x, y).
inline uint32_t Pattern(uint32_t x, uint32_t y, uint32_t c) {
	return (x * 37 + y * 91 + c * 53 + ((x * y) >> 2)) & 0xFF;
}

inline uint32_t RGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
	return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16) | ((a & 0xFF) << 24);
}

/// A PNG description: the sample of channel c at (x, y) is Pattern reduced to the bit depth
/// (for palette files: the index, reduced to the palette size).
struct PNGFixture {
	uint32_t mWidth = 13;
	uint32_t mHeight = 11;
	int mColorType = PNG_COLOR_TYPE_RGB_ALPHA;
	int mBitDepth = 8;
	bool mInterlaced = false;
	uint32_t mPaletteSize = 0;  ///< palette files; 0 means 2^depth (at most 256)
	uint32_t mAlphaCount = 0;   ///< palette files: tRNS entries

	uint32_t Channels() const {
		switch (mColorType) {
			case PNG_COLOR_TYPE_GRAY: return 1;
			case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
			case PNG_COLOR_TYPE_RGB: return 3;
			case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
		}
		return 1;
	}
	uint32_t MaxSample() const { return (1u << mBitDepth) - 1; }
	uint32_t Palette() const {
		uint32_t size = mPaletteSize ? mPaletteSize : (1u << mBitDepth);
		return size > 256 ? 256 : size;
	}
	/// The stored sample (0 .. 2^depth - 1).
	uint32_t Sample(uint32_t x, uint32_t y, uint32_t c) const {
		if (mColorType == PNG_COLOR_TYPE_PALETTE) return (x + 3 * y) % Palette();
		uint32_t v = Pattern(x, y, c);
		return mBitDepth == 16 ? (v << 8) | (255 - v) : v & MaxSample();
	}
	/// The sample as an 8-bit value once loaded (low depths scaled up, 16 bits stripped).
	uint32_t Sample8(uint32_t x, uint32_t y, uint32_t c) const {
		uint32_t v = Sample(x, y, c);
		if (mBitDepth == 16) return v >> 8;
		return v * 255 / MaxSample();
	}
	uint32_t PaletteColor(uint32_t index) const {
		uint32_t alpha = index < mAlphaCount ? (index * 29 + 7) & 0xFF : 255;
		return RGBA(index * 7, 255 - index, index * 3 + 1, alpha);
	}
	/// The expected colour as RGBA8888: grey loads as alpha-only (black with the grey as alpha).
	uint32_t Color(uint32_t x, uint32_t y) const {
		switch (mColorType) {
			case PNG_COLOR_TYPE_GRAY: return RGBA(0, 0, 0, Sample8(x, y, 0));
			case PNG_COLOR_TYPE_RGB: return RGBA(Sample8(x, y, 0), Sample8(x, y, 1), Sample8(x, y, 2), 255);
			case PNG_COLOR_TYPE_RGB_ALPHA: return RGBA(Sample8(x, y, 0), Sample8(x, y, 1), Sample8(x, y, 2), Sample8(x, y, 3));
			case PNG_COLOR_TYPE_PALETTE: return PaletteColor(Sample(x, y, 0));
		}
		return 0;
	}
};

inline void PNGWriteBytes(png_structp png, png_bytep data, size_t length) {
	static_cast<Bytes*>(png_get_io_ptr(png))->append((const char*)data, length);
}
inline void PNGFlush(png_structp) {}

inline Bytes EncodePNG(const PNGFixture& fixture) {
	Bytes out;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		return Bytes();
	}
	png_set_write_fn(png, &out, PNGWriteBytes, PNGFlush);
	png_set_IHDR(png, info, fixture.mWidth, fixture.mHeight, fixture.mBitDepth, fixture.mColorType,
	             fixture.mInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
	             PNG_FILTER_TYPE_DEFAULT);
	std::vector<png_color> palette;
	std::vector<png_byte> alphas;
	if (fixture.mColorType == PNG_COLOR_TYPE_PALETTE) {
		for (uint32_t i = 0; i < fixture.Palette(); ++i) {
			uint32_t c = fixture.PaletteColor(i);
			palette.push_back(png_color{(png_byte)(c & 0xFF), (png_byte)((c >> 8) & 0xFF), (png_byte)((c >> 16) & 0xFF)});
			if (i < fixture.mAlphaCount) alphas.push_back((png_byte)(c >> 24));
		}
		png_set_PLTE(png, info, palette.data(), (int)palette.size());
		if (!alphas.empty()) png_set_tRNS(png, info, alphas.data(), (int)alphas.size(), nullptr);
	}
	png_write_info(png, info);
	uint32_t channels = fixture.Channels();
	size_t rowBits = (size_t)fixture.mWidth * channels * fixture.mBitDepth;
	std::vector<std::vector<png_byte>> rows(fixture.mHeight, std::vector<png_byte>((rowBits + 7) / 8, 0));
	for (uint32_t y = 0; y < fixture.mHeight; ++y) {
		size_t bit = 0;
		for (uint32_t x = 0; x < fixture.mWidth; ++x) {
			for (uint32_t c = 0; c < channels; ++c, bit += fixture.mBitDepth) {
				uint32_t v = fixture.Sample(x, y, c);
				if (fixture.mBitDepth == 16) {
					rows[y][bit / 8] = (png_byte)(v >> 8);
					rows[y][bit / 8 + 1] = (png_byte)v;
				} else {
					// Samples are packed from the most significant bit of each byte.
					rows[y][bit / 8] |= (png_byte)(v << (8 - fixture.mBitDepth - bit % 8));
				}
			}
		}
	}
	std::vector<png_bytep> pointers;
	for (auto& row : rows) pointers.push_back(row.data());
	png_write_image(png, pointers.data());
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return out;
}

/// A JPEG of flat 16 x 16 blocks (so that lossy coding and chroma subsampling keep colours
/// close); components 1 (grey), 3 (RGB) or 4 (CMYK).
inline uint32_t JPEGBlockColor(uint32_t x, uint32_t y, uint32_t c) {
	return ((x / 16) * 60 + (y / 16) * 100 + c * 70) & 0xFF;
}

struct JPEGOptions {
	bool mProgressive = false;
	bool mJFIF = true;          ///< without it the file starts FF D8 FF DB
	uint32_t mCommentBytes = 0; ///< an APP1 marker of this size (skipped by the decoder)
};

inline Bytes EncodeJPEG(uint32_t width, uint32_t height, int components, JPEGOptions options = {}) {
	jpeg_compress_struct info;
	jpeg_error_mgr errors;
	info.err = jpeg_std_error(&errors);
	jpeg_create_compress(&info);
	unsigned char* buffer = nullptr;
	unsigned long size = 0;
	jpeg_mem_dest(&info, &buffer, &size);
	info.image_width = width;
	info.image_height = height;
	info.input_components = components;
	info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
	jpeg_set_defaults(&info);
	jpeg_set_quality(&info, 100, TRUE);
	// No chroma subsampling: the decoder's smoothing would blend neighbouring blocks.
	for (int i = 0; i < info.num_components; ++i) {
		info.comp_info[i].h_samp_factor = 1;
		info.comp_info[i].v_samp_factor = 1;
	}
	if (options.mProgressive) jpeg_simple_progression(&info);
	info.write_JFIF_header = options.mJFIF ? TRUE : FALSE;
	jpeg_start_compress(&info, TRUE);
	if (options.mCommentBytes > 0) {
		std::vector<JOCTET> payload(options.mCommentBytes, 0x5A);
		jpeg_write_marker(&info, JPEG_APP0 + 1, payload.data(), (unsigned int)payload.size());
	}
	std::vector<JSAMPLE> row((size_t)width * components);
	while (info.next_scanline < height) {
		for (uint32_t x = 0; x < width; ++x) {
			for (int c = 0; c < components; ++c) row[(size_t)x * components + c] = (JSAMPLE)JPEGBlockColor(x, info.next_scanline, c);
		}
		JSAMPROW pointer = row.data();
		jpeg_write_scanlines(&info, &pointer, 1);
	}
	jpeg_finish_compress(&info);
	Bytes out((const char*)buffer, size);
	jpeg_destroy_compress(&info);
	free(buffer);
	return out;
}

/// libjpeg's own decode of a file (grey or RGB samples, rows packed), for comparison.
inline std::vector<uint8_t> DecodeJPEGReference(const Bytes& file, uint32_t* components) {
	jpeg_decompress_struct info;
	jpeg_error_mgr errors;
	info.err = jpeg_std_error(&errors);
	jpeg_create_decompress(&info);
	jpeg_mem_src(&info, (const unsigned char*)file.data(), (unsigned long)file.size());
	jpeg_read_header(&info, TRUE);
	jpeg_start_decompress(&info);
	*components = (uint32_t)info.output_components;
	size_t rowBytes = (size_t)info.output_width * info.output_components;
	std::vector<uint8_t> pixels(rowBytes * info.output_height);
	while (info.output_scanline < info.output_height) {
		JSAMPROW row = pixels.data() + rowBytes * info.output_scanline;
		jpeg_read_scanlines(&info, &row, 1);
	}
	jpeg_finish_decompress(&info);
	jpeg_destroy_decompress(&info);
	return pixels;
}

/// RGBA pixels of the pattern; alpha 255 everywhere unless withAlpha.
inline std::vector<uint8_t> PatternRGBA(uint32_t width, uint32_t height, bool withAlpha) {
	std::vector<uint8_t> pixels((size_t)width * height * 4);
	for (uint32_t y = 0; y < height; ++y) {
		for (uint32_t x = 0; x < width; ++x) {
			for (uint32_t c = 0; c < 4; ++c) {
				pixels[((size_t)y * width + x) * 4 + c] = (uint8_t)(c == 3 && !withAlpha ? 255 : Pattern(x, y, c));
			}
		}
	}
	return pixels;
}

/// A WebP of the pattern: lossless keeps every pixel; lossy is close.
inline Bytes EncodeWebP(uint32_t width, uint32_t height, bool withAlpha, bool lossless) {
	std::vector<uint8_t> rgba = PatternRGBA(width, height, withAlpha);
	uint8_t* output = nullptr;
	size_t size = 0;
	if (withAlpha) {
		size = lossless ? WebPEncodeLosslessRGBA(rgba.data(), (int)width, (int)height, (int)width * 4, &output)
		                : WebPEncodeRGBA(rgba.data(), (int)width, (int)height, (int)width * 4, 90.0f, &output);
	} else {
		std::vector<uint8_t> rgb;
		for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
		size = lossless ? WebPEncodeLosslessRGB(rgb.data(), (int)width, (int)height, (int)width * 3, &output)
		                : WebPEncodeRGB(rgb.data(), (int)width, (int)height, (int)width * 3, 90.0f, &output);
	}
	Bytes out((const char*)output, size);
	WebPFree(output);
	return out;
}

/// libwebp's own decode of a file as RGBA, for comparison.
inline std::vector<uint8_t> DecodeWebPReference(const Bytes& file) {
	int width = 0, height = 0;
	uint8_t* rgba = WebPDecodeRGBA((const uint8_t*)file.data(), file.size(), &width, &height);
	std::vector<uint8_t> pixels(rgba, rgba + (size_t)width * height * 4);
	WebPFree(rgba);
	return pixels;
}

/// Loads bytes into image through a block stream.
inline bool LoadBytes(KOVAImage& image, const Bytes& bytes, uint32_t transform) {
	USBlockStream stream;
	stream.SetBuffer((void*)bytes.data(), (uint32_t)bytes.size(), (uint32_t)bytes.size());
	return image.Load(stream, transform);
}

} // namespace fixtures
