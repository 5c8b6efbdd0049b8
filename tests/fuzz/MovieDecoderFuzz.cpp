// MovieDecoderFuzz.cpp: libFuzzer target: reads arbitrary bytes as a movie through the file
// layer and the demuxer's I/O glue, then decodes its pictures and sound for a bounded number
// of steps, on pictures of at most 256 x 256.
#include <host/movie/KovaMovieDecoder.h>
#include <core/files/vfs.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// One in-memory file for the whole run; each input replaces its contents.
int MemoryFile() {
	static int fd = memfd_create("kova_movie_fuzz", 0);
	return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	static bool started = [] {
		vfs_init();
		return true;
	}();
	(void)started;
	int fd = MemoryFile();
	if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != (ssize_t)size) return 0;
	std::string path = "/proc/self/fd/" + std::to_string(fd);

	KovaMovieDecoder decoder;
	// Small pictures only: a header claiming a huge one would spend the run clearing memory
	// for it rather than exercising the glue.
	decoder.SetMaxPixels(256 * 256);
	if (!decoder.Open(path, 22050)) return 0;
	KovaMovieDecoder::Picture picture;
	std::vector<float> sound;
	for (int step = 0; step < 400; ++step) {
		KovaMovieDecoder::Step result = decoder.Next(picture, sound);
		if (result == KovaMovieDecoder::END || result == KovaMovieDecoder::FAILED) break;
		if (result == KovaMovieDecoder::PICTURE && picture.mRGBA.size() != (size_t)picture.mWidth * picture.mHeight * 4) {
			__builtin_trap();
		}
		if (sound.size() % 2 != 0) __builtin_trap();
		sound.clear();
	}
	return 0;
}
