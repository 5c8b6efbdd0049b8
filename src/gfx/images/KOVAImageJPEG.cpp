// KOVAImageJPEG.cpp: JPEG decoding into an image through libjpeg, reading from an engine
// stream. Library errors jump back to the setjmp here (nothing between needs a destructor),
// and data that ends before the picture does counts as a failure: the image is left empty.
#include <gfx/images/KOVAImage.h>
#include <core/files/heap.h>
#include <core/streams/USStreamBase.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <jerror.h>

namespace {

constexpr uint32_t SOURCE_BUFFER_SIZE = 2048;

struct JPEGErrorManager {
	jpeg_error_mgr mPub;
	jmp_buf mJump;
};

void OnJPEGError(j_common_ptr info) {
	longjmp(reinterpret_cast<JPEGErrorManager*>(info->err)->mJump, 1);
}

// Messages are not printed. A warning that the entropy data ended early (a marker, or the
// end of the file, met inside a scan) ends the decode: libjpeg would go on and make the rest
// of the picture out of nothing, for as many rows as the header claims.
void OnJPEGMessage(j_common_ptr info, int level) {
	if (level < 0 && (info->err->msg_code == JWRN_HIT_MARKER || info->err->msg_code == JWRN_JPEG_EOF)) {
		OnJPEGError(info);
	}
}

/// The source manager, allocated in the decompressor's permanent pool (freed with it).
struct JPEGSource {
	jpeg_source_mgr mPub;
	USStreamBase* mStream;
	bool mEndOfData;  ///< the data ran out before the decoder was done
	JOCTET mBuffer[SOURCE_BUFFER_SIZE];
};

void InitSource(j_decompress_ptr) {}

void TermSource(j_decompress_ptr) {}

// Never suspends: at the end of the data it supplies an end-of-image marker, as libjpeg
// expects, and notes that the file was short.
boolean FillInput(j_decompress_ptr info) {
	JPEGSource* source = reinterpret_cast<JPEGSource*>(info->src);
	uint32_t count = source->mStream->ReadBytes(source->mBuffer, SOURCE_BUFFER_SIZE);
	if (count == 0) {
		source->mEndOfData = true;
		source->mBuffer[0] = 0xFF;
		source->mBuffer[1] = JPEG_EOI;
		count = 2;
	}
	source->mPub.next_input_byte = source->mBuffer;
	source->mPub.bytes_in_buffer = count;
	return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
	if (count <= 0) return;
	JPEGSource* source = reinterpret_cast<JPEGSource*>(info->src);
	if ((size_t)count <= source->mPub.bytes_in_buffer) {
		source->mPub.next_input_byte += count;
		source->mPub.bytes_in_buffer -= (size_t)count;
		return;
	}
	long rest = count - (long)source->mPub.bytes_in_buffer;
	source->mPub.bytes_in_buffer = 0;
	source->mPub.next_input_byte = source->mBuffer;
	// The next fill reads on from the far side. A skip past the end leaves nothing to read.
	if (source->mStream->Seek(rest, USStreamBase::SEEK_FROM_CUR) == 0) return;
	while (rest > 0) {
		uint32_t step = rest < (long)SOURCE_BUFFER_SIZE ? (uint32_t)rest : SOURCE_BUFFER_SIZE;
		uint32_t got = source->mStream->ReadBytes(source->mBuffer, step);
		if (got == 0) break;
		rest -= got;
	}
}

} // namespace

bool KOVAImage::LoadJPEG(KOVAImage& image, USStreamBase& stream, uint32_t transform) {
	jpeg_decompress_struct info;
	memset(&info, 0, sizeof(info));
	JPEGErrorManager errors;
	info.err = jpeg_std_error(&errors.mPub);
	errors.mPub.error_exit = OnJPEGError;
	errors.mPub.emit_message = OnJPEGMessage;

	uint8_t* volatile scratch = nullptr;
	volatile bool loaded = false;
	// Any libjpeg call below may come back here through OnJPEGError.
	if (setjmp(errors.mJump) == 0) {
		jpeg_create_decompress(&info);
		// Progressive files keep every coefficient in memory: a header asking for more than
		// an image may hold fails instead of taking the memory.
		info.mem->max_memory_to_use = (long)MAX_BITMAP_BYTES;
		JPEGSource* source = static_cast<JPEGSource*>(
			(*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, sizeof(JPEGSource)));
		source->mPub.init_source = InitSource;
		source->mPub.fill_input_buffer = FillInput;
		source->mPub.skip_input_data = SkipInput;
		source->mPub.resync_to_restart = jpeg_resync_to_restart;
		source->mPub.term_source = TermSource;
		source->mPub.bytes_in_buffer = 0;
		source->mPub.next_input_byte = nullptr;
		source->mStream = &stream;
		source->mEndOfData = false;
		info.src = &source->mPub;

		uint32_t decodedFormat = COLOR_FMT_NONE;
		if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && info.image_width <= MAX_DIMENSION &&
		    info.image_height <= MAX_DIMENSION) {
			if (info.out_color_space == JCS_GRAYSCALE) decodedFormat = USPixelFormat::COLOR_A_8;
			if (info.out_color_space == JCS_RGB) decodedFormat = USPixelFormat::COLOR_RGB_888;
		}
		// A short file is a failure: stop as soon as the data runs out (progressive files read
		// every scan while starting), rather than decode a whole picture of filler.
		if (decodedFormat != COLOR_FMT_NONE && jpeg_start_decompress(&info) && !source->mEndOfData) {
			uint32_t width = info.output_width, height = info.output_height;
			uint32_t components = (uint32_t)info.output_components;
			if (components == USPixelFormat::ColorBytes(decodedFormat) &&
			    image.InitForDecode(width, height, decodedFormat, USPixelFormat::PIXEL_TRUECOLOR, transform)) {
				bool direct = image.GetColorFormat() == decodedFormat;
				if (!direct) scratch = static_cast<uint8_t*>(heap_malloc((size_t)width * components));
				bool complete = direct || scratch;
				while (complete && info.output_scanline < height && !source->mEndOfData) {
					uint32_t y = info.output_scanline;
					JSAMPROW row = direct ? image.GetRowAddress(y) : scratch;
					if (jpeg_read_scanlines(&info, &row, 1) != 1) {
						complete = false;
						break;
					}
					if (!direct) image.StoreDecodedRow(y, scratch, decodedFormat, width, transform);
				}
				if (complete && info.output_scanline == height) {
					if (direct) image.PremultiplyRows(width, height, transform);
					image.FinishDecode(width, height);
					jpeg_finish_decompress(&info);
					loaded = !source->mEndOfData;
				}
			}
		}
	}
	heap_free(scratch);
	jpeg_destroy_decompress(&info);
	if (!loaded) image.Clear();
	return loaded;
}
