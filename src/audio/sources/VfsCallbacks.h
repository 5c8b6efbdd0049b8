// VfsCallbacks.h: the I/O tables through which the decoders read files of the engine's file
// layer, so sounds load from mounted archives like any other file.
#pragma once
#ifndef OV_EXCLUDE_STATIC_CALLBACKS
#define OV_EXCLUDE_STATIC_CALLBACKS  // vorbisfile.h would define unused static tables
#endif
#include <sndfile.h>
#include <vorbis/vorbisfile.h>

namespace ORVO {

/// vorbisfile callbacks over a VfsFile*; closing closes the file.
extern const ov_callbacks kVorbisVfsCallbacks;
/// libsndfile callbacks over a VfsFile* (read only); the caller closes the file.
extern SF_VIRTUAL_IO kSndfileVfsCallbacks;

} // namespace ORVO
