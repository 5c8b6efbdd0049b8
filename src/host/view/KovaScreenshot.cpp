// KovaScreenshot.cpp: PNG writing with libpng. libpng reports failures by longjmp, so no
// C++ object with a destructor lives between setjmp and the calls that can fail.
#include <host/view/KovaScreenshot.h>
#include <png.h>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

// One write's state, shared with libpng's callbacks: KovaWritePNG keeps it on its stack and hands
// libpng its address, OnPngError stores the message and jumps, and WriteRows turns the jump into
// false, leaving the clean-up to KovaWritePNG.
struct PngWrite {
	FILE* mFile = nullptr;
	png_structp mPng = nullptr;
	png_infop mInfo = nullptr;
	char mMessage[256] = "";
};

void OnPngError(png_structp png, png_const_charp message) {
	PngWrite* write = (PngWrite*)png_get_error_ptr(png);
	snprintf(write->mMessage, sizeof(write->mMessage), "%s", message ? message : "libpng error");
	// An error handler must not return to libpng; the text is copied first and cut to 255
	// characters.
	png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Everything that can fail, kept free of objects with destructors (longjmp skips them).
bool WriteRows(PngWrite& write, uint32_t width, uint32_t height, const uint8_t* rgba) {
	// Zero when armed, 1 when OnPngError jumps back here, so it comes before the calls that can
	// fail.
	if (setjmp(png_jmpbuf(write.mPng))) return false;
	png_init_io(write.mPng, write.mFile);
	png_set_IHDR(write.mPng, write.mInfo, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
	             PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(write.mPng, write.mInfo);
	// Widened before multiplying: at width 40000, row 30000 starts at byte 4,800,000,000, past 32
	// bits.
	for (uint32_t y = 0; y < height; ++y) png_write_row(write.mPng, rgba + (size_t)y * width * 4);
	png_write_end(write.mPng, write.mInfo);
	return true;
}

} // namespace

bool KovaWritePNG(const std::string& path, uint32_t width, uint32_t height, const uint8_t* rgba, std::string& error) {
	if (!rgba || width == 0 || height == 0) {
		error = "no pixels";
		return false;
	}
	PngWrite write;
	write.mFile = fopen(path.c_str(), "wb");
	if (!write.mFile) {
		error = std::string("cannot open ") + path + ": " + strerror(errno);
		return false;
	}
	write.mPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, &write, OnPngError, OnPngWarning);
	write.mInfo = write.mPng ? png_create_info_struct(write.mPng) : nullptr;
	bool ok = write.mPng && write.mInfo && WriteRows(write, width, height, rgba);
	png_destroy_write_struct(write.mPng ? &write.mPng : nullptr, write.mInfo ? &write.mInfo : nullptr);
	// Closing flushes buffered bytes, so a full disk may show only here, with mMessage still
	// empty.
	if (fclose(write.mFile) != 0) ok = false;
	if (!ok) {
		error = std::string("cannot write ") + path + (write.mMessage[0] ? std::string(": ") + write.mMessage : "");
		// No partial PNG stays behind.
		remove(path.c_str());
	}
	return ok;
}
