// KOVAImagePNG.cpp: PNG decoding into an image and PNG writing, through libpng and the
// engine's streams. libpng reports errors by jumping back to the setjmp here, so the frames
// in between hold nothing that needs a destructor; a corrupt or short file leaves the image empty.
#include <gfx/images/KOVAImage.h>
#include <core/files/heap.h>
#include <core/math/USPixelMath.h>
#include <core/streams/USStreamBase.h>

#include <png.h>
#include <cstring>

namespace {

/// What the read and write callbacks reach; the scratch block is freed by the caller on
/// every path, the error jumps included.
struct PNGStreamState {
	USStreamBase* mStream;
	uint8_t* mScratch;
};

void OnPNGError(png_structp png, png_const_charp) {
	png_longjmp(png, 1);
}

void OnPNGWarning(png_structp, png_const_charp) {}

void ReadPNGData(png_structp png, png_bytep data, size_t length) {
	PNGStreamState* state = static_cast<PNGStreamState*>(png_get_io_ptr(png));
	if (length > 0xFFFFFFFFu || state->mStream->ReadBytes(data, (uint32_t)length) != length) {
		png_error(png, "unexpected end of data");
	}
}

void WritePNGData(png_structp png, png_bytep data, size_t length) {
	PNGStreamState* state = static_cast<PNGStreamState*>(png_get_io_ptr(png));
	if (length > 0xFFFFFFFFu || state->mStream->WriteBytes(data, (uint32_t)length) != length) {
		png_error(png, "the stream refused the bytes");
	}
}

void FlushPNGData(png_structp png) {
	static_cast<PNGStreamState*>(png_get_io_ptr(png))->mStream->Flush();
}

uint8_t* AllocScratch(png_structp png, PNGStreamState& state, size_t size) {
	state.mScratch = static_cast<uint8_t*>(heap_malloc(size));
	if (!state.mScratch) png_error(png, "out of memory");
	return state.mScratch;
}

/// Packs one byte an index into the image's 4-bit layout (the even x in the low nibble).
void PackIndexRow(uint8_t* row, const uint8_t* indices, uint32_t width) {
	for (uint32_t x = 0; x < width; x += 2) {
		uint8_t high = x + 1 < width ? (uint8_t)(indices[x + 1] & 0x0F) : 0;
		row[x / 2] = (uint8_t)((indices[x] & 0x0F) | (high << 4));
	}
}

} // namespace

bool KOVAImage::LoadPNG(KOVAImage& image, USStreamBase& stream, uint32_t transform) {
	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPNGError, OnPNGWarning);
	if (!png) return false;
	png_infop info = png_create_info_struct(png);
	if (!info) {
		png_destroy_read_struct(&png, nullptr, nullptr);
		return false;
	}
	PNGStreamState state = {&stream, nullptr};
	volatile bool loaded = false;
	// Any libpng call below may come back here through png_longjmp.
	if (setjmp(png_jmpbuf(png)) == 0) {
		png_set_read_fn(png, &state, ReadPNGData);
		png_set_user_limits(png, MAX_DIMENSION, MAX_DIMENSION);
		png_read_info(png, info);

		png_uint_32 width = 0, height = 0;
		int bitDepth = 0, colorType = 0, interlace = 0;
		png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
		png_colorp palette = nullptr;
		int paletteCount = 0;
		if (png_get_valid(png, info, PNG_INFO_PLTE)) png_get_PLTE(png, info, &palette, &paletteCount);
		png_bytep alphas = nullptr;
		int alphaCount = 0;
		bool hasTRNS = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
		if (hasTRNS) png_get_tRNS(png, info, &alphas, &alphaCount, nullptr);

		uint32_t pixelFormat = USPixelFormat::PIXEL_TRUECOLOR;
		uint32_t decodedFormat = COLOR_FMT_NONE;
		switch (colorType) {
			case PNG_COLOR_TYPE_GRAY:
				// A grey picture becomes an alpha-only image; low depths are scaled to 0-255.
				decodedFormat = USPixelFormat::COLOR_A_8;
				if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
				break;
			case PNG_COLOR_TYPE_RGB:
				decodedFormat = USPixelFormat::COLOR_RGB_888;
				break;
			case PNG_COLOR_TYPE_RGB_ALPHA:
				decodedFormat = USPixelFormat::COLOR_RGBA_8888;
				break;
			case PNG_COLOR_TYPE_PALETTE:
				if (!palette || paletteCount <= 0 || paletteCount > 256) break;
				decodedFormat = hasTRNS ? USPixelFormat::COLOR_RGBA_8888 : USPixelFormat::COLOR_RGB_888;
				if (transform & TRUECOLOR) {
					png_set_palette_to_rgb(png);
					if (hasTRNS) png_set_tRNS_to_alpha(png);
				} else {
					pixelFormat = paletteCount <= 16 ? USPixelFormat::PIXEL_INDEX_4 : USPixelFormat::PIXEL_INDEX_8;
					// One index a byte from libpng, whatever the file's depth.
					if (bitDepth < 8) png_set_packing(png);
				}
				break;
			default:
				break;  // grey with alpha and anything else: not taken
		}

		if (decodedFormat != COLOR_FMT_NONE) {
			if (bitDepth == 16) png_set_strip_16(png);
			uint32_t passes = interlace != PNG_INTERLACE_NONE ? (uint32_t)png_set_interlace_handling(png) : 1;
			png_read_update_info(png, info);
			size_t rowBytes = png_get_rowbytes(png, info);
			size_t pixelBytes = pixelFormat == USPixelFormat::PIXEL_TRUECOLOR ? USPixelFormat::ColorBytes(decodedFormat) : 1;

			// A row of any other length is a layout this decoder did not ask libpng for.
			if (rowBytes == (size_t)width * pixelBytes && image.InitForDecode(width, height, decodedFormat, pixelFormat, transform)) {
				// Rows arrive pass by pass (7 for interlaced files); a scratch holding them is a
				// whole frame for interlaced files, one row otherwise.
				bool wholeFrame = passes > 1;
				uint8_t* scratch = nullptr;
				bool direct = pixelFormat == USPixelFormat::PIXEL_INDEX_8 ||
				              (pixelFormat == USPixelFormat::PIXEL_TRUECOLOR && image.GetColorFormat() == decodedFormat);
				if (!direct) scratch = AllocScratch(png, state, rowBytes * (wholeFrame ? height : 1));

				if (pixelFormat != USPixelFormat::PIXEL_TRUECOLOR) {
					for (int i = 0; i < paletteCount; ++i) {
						uint32_t a = i < alphaCount ? alphas[i] : 255;
						uint32_t r = palette[i].red, g = palette[i].green, b = palette[i].blue;
						if (transform & PREMULTIPLY_ALPHA) {
							r = (a * r) >> 8;
							g = (a * g) >> 8;
							b = (a * b) >> 8;
						}
						image.SetPaletteColor((uint32_t)i, USPixelMath::PackRGBA(r, g, b, a));
					}
				}

				for (uint32_t pass = 0; pass < passes; ++pass) {
					for (uint32_t y = 0; y < height; ++y) {
						uint8_t* target = direct ? image.GetRowAddress(y) : scratch + (wholeFrame ? rowBytes * y : 0);
						png_read_row(png, target, nullptr);
						if (direct || wholeFrame) continue;
						if (pixelFormat == USPixelFormat::PIXEL_INDEX_4) {
							PackIndexRow(image.GetRowAddress(y), scratch, width);
						} else {
							image.StoreDecodedRow(y, scratch, decodedFormat, width, transform);
						}
					}
				}
				for (uint32_t y = 0; !direct && wholeFrame && y < height; ++y) {
					if (pixelFormat == USPixelFormat::PIXEL_INDEX_4) {
						PackIndexRow(image.GetRowAddress(y), scratch + rowBytes * y, width);
					} else {
						image.StoreDecodedRow(y, scratch + rowBytes * y, decodedFormat, width, transform);
					}
				}
				if (direct && pixelFormat == USPixelFormat::PIXEL_TRUECOLOR) image.PremultiplyRows(width, height, transform);
				image.FinishDecode(width, height);
				loaded = true;
			}
		}
	}
	heap_free(state.mScratch);
	png_destroy_read_struct(&png, &info, nullptr);
	if (!loaded) image.Clear();
	return loaded;
}

bool KOVAImage::WritePNG(USStreamBase& stream) const {
	if (!IsOK()) return false;

	// PNG holds 8-bit grey, RGB and RGBA: the 16-bit formats and palettes are widened to the
	// nearest of these (an alpha-only image is written as grey, as grey PNGs load as alpha).
	// Set before the setjmp below and only read after it.
	volatile int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
	volatile uint32_t outFormat = USPixelFormat::COLOR_RGBA_8888;
	if (mColorFormat == USPixelFormat::COLOR_A_8) {
		colorType = PNG_COLOR_TYPE_GRAY;
		outFormat = USPixelFormat::COLOR_A_8;
	} else if (mColorFormat == USPixelFormat::COLOR_RGB_888 || mColorFormat == USPixelFormat::COLOR_RGB_565) {
		colorType = PNG_COLOR_TYPE_RGB;
		outFormat = USPixelFormat::COLOR_RGB_888;
	}

	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPNGError, OnPNGWarning);
	if (!png) return false;
	png_infop info = png_create_info_struct(png);
	if (!info) {
		png_destroy_write_struct(&png, nullptr);
		return false;
	}
	PNGStreamState state = {&stream, nullptr};
	volatile bool written = false;
	if (setjmp(png_jmpbuf(png)) == 0) {
		png_set_write_fn(png, &state, WritePNGData, FlushPNGData);
		png_set_IHDR(png, info, mWidth, mHeight, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
		             PNG_FILTER_TYPE_DEFAULT);
		png_write_info(png, info);
		bool direct = mPixelFormat == USPixelFormat::PIXEL_TRUECOLOR && mColorFormat == outFormat;
		uint32_t outBytes = USPixelFormat::ColorBytes(outFormat);
		uint8_t* scratch = direct ? nullptr : AllocScratch(png, state, (size_t)mWidth * outBytes);
		for (uint32_t y = 0; y < mHeight; ++y) {
			const uint8_t* row = GetRowAddress(y);
			if (direct) {
				png_write_row(png, row);
				continue;
			}
			if (mPixelFormat == USPixelFormat::PIXEL_TRUECOLOR) {
				USPixelFormat::ConvertRun(scratch, outFormat, row, mColorFormat, mWidth);
			} else {
				for (uint32_t x = 0; x < mWidth; ++x) {
					uint32_t packed = USPixelFormat::PackColor(GetColor((int32_t)x, (int32_t)y), outFormat);
					USPixelFormat::WritePackedValue(scratch + (size_t)x * outBytes, packed, outBytes);
				}
			}
			png_write_row(png, scratch);
		}
		png_write_end(png, nullptr);
		written = true;
	}
	heap_free(state.mScratch);
	png_destroy_write_struct(&png, &info);
	return written;
}
