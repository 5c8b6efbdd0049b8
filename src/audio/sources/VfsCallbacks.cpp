// VfsCallbacks.cpp: thin forwards from the decoders' I/O hooks to the file layer.
#include <audio/sources/VfsCallbacks.h>
#include <core/files/vfs.h>
#include <cstdio>

namespace ORVO {

namespace {

size_t VorbisRead(void* buffer, size_t size, size_t count, void* file) {
	return vfs_fread(buffer, size, count, (VfsFile*)file);
}

// vorbisfile expects 0 or -1 here, so every non-zero result of the file layer becomes -1.
int VorbisSeek(void* file, ogg_int64_t offset, int origin) {
	return vfs_fseek((VfsFile*)file, (long)offset, origin) == 0 ? 0 : -1;
}

int VorbisClose(void* file) {
	return vfs_fclose((VfsFile*)file);
}

long VorbisTell(void* file) {
	return vfs_ftell((VfsFile*)file);
}

// Measures the length by seeking to the end, then returns to the saved position, because
// libsndfile goes on reading from where it was. Gives -1 when the position cannot be read or the
// end cannot be reached.
sf_count_t SndLength(void* file) {
	VfsFile* f = (VfsFile*)file;
	long here = vfs_ftell(f);
	if (here < 0 || vfs_fseek(f, 0, SEEK_END) != 0) return -1;
	long end = vfs_ftell(f);
	vfs_fseek(f, here, SEEK_SET);
	return end;
}

// libsndfile wants the new absolute position, not fseek's 0, hence the tell after the seek.
sf_count_t SndSeek(sf_count_t offset, int origin, void* file) {
	VfsFile* f = (VfsFile*)file;
	if (vfs_fseek(f, (long)offset, origin) != 0) return -1;
	return vfs_ftell(f);
}

// An item size of 1 makes the returned item count a byte count.
sf_count_t SndRead(void* buffer, sf_count_t count, void* file) {
	return (sf_count_t)vfs_fread(buffer, 1, (size_t)count, (VfsFile*)file);
}

sf_count_t SndWrite(const void* buffer, sf_count_t count, void* file) {
	return 0;  // sounds are only read
}

sf_count_t SndTell(void* file) {
	return vfs_ftell((VfsFile*)file);
}

} // namespace

// Entries are matched by position: read, seek, close, tell.
const ov_callbacks kVorbisVfsCallbacks = {VorbisRead, VorbisSeek, VorbisClose, VorbisTell};
SF_VIRTUAL_IO kSndfileVfsCallbacks = {SndLength, SndSeek, SndRead, SndWrite, SndTell};

} // namespace ORVO
