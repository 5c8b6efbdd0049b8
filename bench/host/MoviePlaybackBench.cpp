// MoviePlaybackBench.cpp: a 4-second H.264 movie at 30 pictures a second played over a running
// game in real time, frames paced at 60 Hz as the host paces them, at 640x360 and 1280x720.
// Reported: the main thread's cost per frame (the movie's update, the game's frame with the
// movie's upload and draw) beside the same game's frame without a movie, and the pictures
// dropped (decoded but passed over). The target: no more than one dropped picture a second at
// 1280x720 in a window under Xvfb on 2 cores:
//   taskset -c 0,1 xvfb-run -a env KOVA_BENCH_WINDOW=1 build/bin/kova_bench_movie
// The movies are made with Debian's ffmpeg tool; without it the benchmark is skipped.
#include <host/app/KovaAppDelegate.h>
#include <host/movie/KovaMoviePlayback.h>
#include <host/services/KovaDesktopMovies.h>
#include <aku/AKU.h>
#include <benchmark/benchmark.h>
#include "../support/BenchGameFolder.h"
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr int kSeconds = 4;

// The movie's length: a second in the suite's smoke run (KOVA_BENCH_SMOKE, bench/CMakeLists.txt),
// which plays it in real time as the benchmark does.
int MovieSeconds() {
	const char* smoke = getenv("KOVA_BENCH_SMOKE");
	return smoke && *smoke == '1' ? 1 : kSeconds;
}

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
	return std::chrono::duration<double, std::milli>(d).count();
}

bool MakeMovie(const std::string& path, int width, int height, int seconds) {
	std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=" +
	                      std::to_string(width) + "x" + std::to_string(height) + ":rate=30:duration=" +
	                      std::to_string(seconds) + " -f lavfi -i sine=frequency=440:duration=" +
	                      std::to_string(seconds) +
	                      " -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest '" + path + "'";
	return std::system(command.c_str()) == 0;
}

void BM_MoviePlayback(benchmark::State& state) {
	int width = (int)state.range(0), height = (int)state.range(1);
	setenv("SDL_AUDIODRIVER", "dummy", 0);
	setenv("KOVA_NETWORK", "wifi", 0);
	bool windowed = getenv("KOVA_BENCH_WINDOW") != nullptr;
	const int seconds = MovieSeconds();
	BenchGameFolder folder;
	std::string movie = folder.Path() + "/movie.mp4";
	if (!folder.IsMade() || !MakeMovie(movie, width, height, seconds)) {
		state.SkipWithError("no movie: the ffmpeg tool is needed");
		return;
	}
	{
		KovaDesktopMovies movies;
		KOVAMovieBackend::Install(&movies);
		KovaAppDelegate app;
		KovaLaunchOptions options;
		options.mGameFolder = folder.Path();
		options.mWantWindow = windowed;
		options.mCheckNetwork = false;
		if (app.DidFinishLaunching(options) != KovaAppDelegate::LAUNCHED || !app.GetGfx()->IsCreated()) {
			state.SkipWithError("the game did not launch with a GL context");
		} else {
			KovaView* view = app.GetView();
			view->AddOverlayLayer(&movies);
			app.DidBecomeActive();
			const auto period = std::chrono::microseconds(16667);
			// The game's frame alone, then with the movie over it, each frame paced to 60 Hz.
			double plain = 0.0;
			int plainFrames = 60;
			auto next = Clock::now();
			for (int i = 0; i < plainFrames; ++i) {
				next += period;
				if (!windowed) std::this_thread::sleep_until(next);
				auto start = Clock::now();
				view->OnUpdateAnim();
				plain += Milliseconds(Clock::now() - start);
			}
			double withMovie = 0.0, worst = 0.0;
			int frames = 0;
			uint64_t dropped = 0, shown = 0;
			for (auto _ : state) {
				int ends = 0;
				movies.Open(movie, 0, [&ends] { ++ends; });
				movies.Play();
				next = Clock::now();
				while (ends == 0 && frames < 100 * 60 * seconds) {
					// Paced as the host paces: a window's frames by its vsync, headless ones by sleeping.
					next += period;
					if (!windowed) std::this_thread::sleep_until(next);
					auto start = Clock::now();
					movies.Update();
					view->OnUpdateAnim();
					double ms = Milliseconds(Clock::now() - start);
					withMovie += ms;
					if (ms > worst) {
						worst = ms;
						state.counters["worst_frame_index"] = frames;
					}
					++frames;
				}
				dropped += movies.GetPlayback()->GetDroppedPictures();
				shown += movies.GetPlayback()->GetShownPictures();
				movies.Close();
			}
			state.counters["frame_ms_with_movie"] = frames ? withMovie / frames : 0.0;
			state.counters["frame_ms_worst"] = worst;
			state.counters["frame_ms_game_alone"] = plain / plainFrames;
			state.counters["pictures_shown"] = (double)shown / state.iterations();
			state.counters["pictures_dropped"] = (double)dropped / state.iterations();
			state.counters["dropped_per_second"] = (double)dropped / state.iterations() / seconds;
			app.WillTerminate();
		}
		KOVAMovieBackend::Install(nullptr);
	}
	AKUShutdown();
}

} // namespace

BENCHMARK(BM_MoviePlayback)->Args({640, 360})->Args({1280, 720})->Iterations(1)->Unit(benchmark::kMillisecond);
