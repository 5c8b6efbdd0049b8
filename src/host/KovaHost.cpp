// KovaHost.cpp: sets up a context the way the phone host does (same input configuration,
// device and sensor names) so game scripts run unchanged, then drives its frames.
#include <host/KovaHost.h>
#include <host/KovaTouchInput.h>
#include <core/aku/AKU.h>
#include <audio/lua/AKUAudio.h>

#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <climits>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool ParseHostOptions(int argc, char** argv, KovaHostOptions& options, std::string& error) {
	bool haveGame = false;
	for (int i = 1; i < argc; ++i) {
		const char* arg = argv[i];
		if (strcmp(arg, "--headless") == 0) {
			options.mHeadless = true;
		} else if (strcmp(arg, "--frames") == 0) {
			if (i + 1 >= argc) { error = "--frames needs a count"; return false; }
			char* end = nullptr;
			long n = strtol(argv[++i], &end, 10);
			if (!end || *end || n < 0 || n > INT_MAX) { error = std::string("bad frame count: ") + argv[i]; return false; }
			options.mFrames = (int)n;
		} else if (strcmp(arg, "--screenshot") == 0) {
			if (i + 1 >= argc) { error = "--screenshot needs a file"; return false; }
			options.mScreenshot = argv[++i];
		} else if (arg[0] == '-' && arg[1] == '-') {
			error = std::string("unknown option: ") + arg;
			return false;
		} else if (!haveGame) {
			options.mGame = arg;
			haveGame = true;
		} else {
			error = std::string("unexpected argument: ") + arg;
			return false;
		}
	}
	return true;
}

namespace {

bool IsDirectory(const std::string& path) {
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void ConfigureInput() {
	AKUNameInputConfiguration("iPhone");
	AKUAllocInputDevices(1);
	AKUNameInputDevice(0, "device");
	AKUAllocDeviceSensors(0, 4);
	AKUAddCompassSensor(0, 0, "compass");
	AKUAddLevelSensor(0, 1, "level");
	AKUAddLocationSensor(0, 2, "location");
	AKUAddTouchSensor(0, 3, "touch");
}

} // namespace

int RunHost(const KovaHostOptions& options) {
	// The game folder and the script to run in it.
	std::string folder = options.mGame;
	std::string script = "main.lua";
	if (!IsDirectory(folder)) {
		if (!IsFile(folder)) {
			fprintf(stderr, "kova: no game at %s\n", folder.c_str());
			return 2;
		}
		size_t slash = folder.find_last_of('/');
		script = slash == std::string::npos ? folder : folder.substr(slash + 1);
		folder = slash == std::string::npos ? "." : folder.substr(0, slash + 1);
	}
	char resolved[PATH_MAX];
	if (!realpath(folder.c_str(), resolved)) {
		fprintf(stderr, "kova: cannot resolve %s\n", folder.c_str());
		return 2;
	}
	if (!IsFile(std::string(resolved) + "/" + script)) {
		fprintf(stderr, "kova: %s/%s not found\n", resolved, script.c_str());
		return 2;
	}

	const int width = 320, height = 480;
	AKUNewContext();
	AKUInitOrvo();
	AKUInitAudioSampler();
	ConfigureInput();
	AKUSetDisplayResolution(width, height);
	AKUSetDisplayDpi(96);
	AKUResizeView(width, height);
	AKUProbeGfxContext();

	// Scripts load relative to the process's working directory as well as the engine's.
	if (chdir(resolved) != 0) {
		fprintf(stderr, "kova: cannot enter %s\n", resolved);
		AKUShutdown();
		return 2;
	}
	AKUChangeWorkingDirectory(resolved);

	int status = AKURunScriptFile(script.c_str());
	if (status != 0) {
		fprintf(stderr, "kova: %s failed to %s\n", script.c_str(), status == -1 ? "open" : "load or run");
		AKUShutdown();
		return 1;
	}

	if (!options.mHeadless) {
		fprintf(stderr, "kova: no window support yet; running headless\n");
	}
	// Desktop input arrives through SDL's event queue. Headless runs start SDL's video only
	// with the offscreen driver, so they never reach for a display.
	const char* driver = getenv("SDL_VIDEODRIVER");
	bool sdlVideo = false;
	if (!options.mHeadless || (driver && strcmp(driver, "offscreen") == 0)) {
		SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
		sdlVideo = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
	}
	KovaTouchInput touchInput;

	// Frames are paced at 60 Hz, as a display's refresh would pace them, so scripts see
	// simulation time pass the same way in headless runs.
	const auto framePeriod = std::chrono::microseconds(16667);
	auto nextFrame = std::chrono::steady_clock::now();
	int frames = options.mFrames < 0 ? 1 : options.mFrames;
	for (int i = 0; i < frames; ++i) {
		if (i > 0) {
			nextFrame += framePeriod;
			std::this_thread::sleep_until(nextFrame);
		}
		if (sdlVideo) {
			SDL_Event event;
			while (SDL_PollEvent(&event)) touchInput.HandleEvent(event);
		}
		AKUUpdate();
		AKURender();
	}
	if (sdlVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
	if (!options.mScreenshot.empty()) {
		fprintf(stderr, "kova: screenshots need the graphics device, which this build does not have yet\n");
	}

	fflush(stdout);
	// Counted after shutdown so errors in finalize listeners fail the run too.
	AKUShutdown();
	uint32_t errors = AKUGetScriptErrorCount();
	if (errors > 0) {
		fprintf(stderr, "kova: %u Lua error(s) reported\n", errors);
		return 1;
	}
	return 0;
}
