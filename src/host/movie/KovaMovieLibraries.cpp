// KovaMovieLibraries.cpp: opening FFmpeg's libraries by their versioned names and resolving
// the functions of the table.
#include <host/movie/KovaMovieLibraries.h>
#include <dlfcn.h>
#include <mutex>

namespace {

// The name each header's major version gives its library: the ABI these headers describe.
#define KOVA_SONAME(stem, major) "lib" stem ".so." AV_STRINGIFY(major)

} // namespace

std::vector<std::string> KovaMovieLibraries::DefaultNames() {
	std::vector<std::string> names(LIBRARY_COUNT);
	names[UTIL] = KOVA_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR);
	names[RESAMPLE] = KOVA_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR);
	names[SCALE] = KOVA_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR);
	names[CODEC] = KOVA_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR);
	names[FORMAT] = KOVA_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR);
	return names;
}

bool KovaMovieLibraries::Load(const std::vector<std::string>& names, std::string& why) {
	if (names.size() != LIBRARY_COUNT) {
		why = "the movie libraries are not all named";
		return false;
	}
	void* handles[LIBRARY_COUNT] = {};
	// What a failed load opened stays open: unloading a library FFmpeg depends on (the OpenMP
	// runtime among them) would leave its allocations and exit handlers behind it.
	auto fail = [&](const std::string& text) {
		why = text;
		return false;
	};
	for (int i = 0; i < LIBRARY_COUNT; ++i) {
		// Local: the movie code reaches the functions through this table only.
		handles[i] = dlopen(names[i].c_str(), RTLD_NOW | RTLD_LOCAL);
		if (!handles[i]) {
			const char* error = dlerror();
			return fail("the movie library " + names[i] + " cannot be loaded (" + (error ? error : "unknown") + ")");
		}
	}
#define KOVA_MOVIE_RESOLVE(library, name)                                                            \
	name = (decltype(name))dlsym(handles[library], #name);                                           \
	if (!name) return fail("the movie library " + names[library] + " lacks the function " #name);
	KOVA_MOVIE_FUNCTIONS(KOVA_MOVIE_RESOLVE)
#undef KOVA_MOVIE_RESOLVE
	// The handles stay open for the life of the process: the functions resolved live in them.
	return true;
}

const KovaMovieLibraries* KovaMovieLibraries::Get(std::string& why) {
	static std::once_flag once;
	// The table and the reason it failed, both made once and kept for the process.
	static KovaMovieLibraries table;
	static std::string failure;
	static bool loaded = false;
	std::call_once(once, [] { loaded = table.Load(DefaultNames(), failure); });
	if (!loaded) {
		why = failure;
		return nullptr;
	}
	return &table;
}
