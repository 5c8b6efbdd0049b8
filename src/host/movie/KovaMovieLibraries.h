// KovaMovieLibraries.h: FFmpeg's libraries, opened when the first movie is played rather than
// linked into the program, so a game that plays no movie never loads them (nor the many
// libraries they bring in). Every FFmpeg function the movie code calls is resolved into one
// table; the code calls it through the table, never by its linked name.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <string>
#include <vector>

// The functions, each with the library that holds it (an index into the sonames below).
#define KOVA_MOVIE_FUNCTIONS(X)                          \
	X(UTIL, av_log_set_level)                            \
	X(UTIL, av_log_set_callback)                         \
	X(UTIL, av_strerror)                                 \
	X(UTIL, av_malloc)                                   \
	X(UTIL, av_free)                                     \
	X(UTIL, av_freep)                                    \
	X(UTIL, av_dict_set)                                 \
	X(UTIL, av_dict_free)                                \
	X(UTIL, av_frame_alloc)                              \
	X(UTIL, av_frame_free)                               \
	X(UTIL, av_frame_unref)                              \
	X(UTIL, av_get_pix_fmt_name)                         \
	X(UTIL, av_channel_layout_default)                   \
	X(UTIL, av_channel_layout_copy)                      \
	X(UTIL, av_channel_layout_uninit)                    \
	X(CODEC, avcodec_find_decoder)                       \
	X(CODEC, avcodec_get_name)                           \
	X(CODEC, avcodec_alloc_context3)                     \
	X(CODEC, avcodec_parameters_to_context)              \
	X(CODEC, avcodec_open2)                              \
	X(CODEC, avcodec_free_context)                       \
	X(CODEC, avcodec_send_packet)                        \
	X(CODEC, avcodec_receive_frame)                      \
	X(CODEC, av_packet_alloc)                            \
	X(CODEC, av_packet_free)                             \
	X(CODEC, av_packet_unref)                            \
	X(FORMAT, avformat_alloc_context)                    \
	X(FORMAT, avformat_open_input)                       \
	X(FORMAT, av_probe_input_buffer2)                    \
	X(FORMAT, avformat_find_stream_info)                 \
	X(FORMAT, avformat_close_input)                      \
	X(FORMAT, av_find_best_stream)                       \
	X(FORMAT, av_read_frame)                             \
	X(FORMAT, avio_alloc_context)                        \
	X(FORMAT, avio_context_free)                         \
	X(SCALE, sws_getContext)                             \
	X(SCALE, sws_scale)                                  \
	X(SCALE, sws_freeContext)                            \
	X(RESAMPLE, swr_alloc_set_opts2)                     \
	X(RESAMPLE, swr_init)                                \
	X(RESAMPLE, swr_free)                                \
	X(RESAMPLE, swr_get_out_samples)                     \
	X(RESAMPLE, swr_convert)

struct KovaMovieLibraries {
	/// The libraries, in the order they are opened (each after those it needs).
	enum Library { UTIL, RESAMPLE, SCALE, CODEC, FORMAT, LIBRARY_COUNT };

#define KOVA_MOVIE_MEMBER(library, name) decltype(&::name) name = nullptr;
	KOVA_MOVIE_FUNCTIONS(KOVA_MOVIE_MEMBER)
#undef KOVA_MOVIE_MEMBER

	/// The versioned file names of the libraries whose headers this build was compiled with
	/// (Debian's, e.g. libavformat.so.59), indexed by Library.
	static std::vector<std::string> DefaultNames();
	/// The process's table, loaded on the first call (from any thread; later calls wait for
	/// it). Null when a library or a function is missing: why then says which, the same text
	/// at every call. Once loaded, the libraries stay for the life of the process.
	static const KovaMovieLibraries* Get(std::string& why);
	/// Opens the libraries named (indexed by Library) and resolves every function; false with
	/// why set when one is missing. The process-wide table uses DefaultNames.
	bool Load(const std::vector<std::string>& names, std::string& why);
};
