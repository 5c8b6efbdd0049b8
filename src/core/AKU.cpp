// AKU.cpp: the host API: the context map, callbacks, scripts and forwarding of frames,
// input and screen values to the current context's singletons.
#include <core/AKU.h>
#include <core/AKU_private.h>
#include <core/KOVAEngineStart.h>
#include <core/KOVAGlobals.h>
#include <core/KOVALuaRuntime.h>
#include <gfx/KOVAGfxDevice.h>
#include <gfx/KOVARenderMgr.h>
#include <platform/KOVAEnvironment.h>
#include <sim/KOVAInputMgr.h>
#include <sim/KOVASim.h>

#include <lua.hpp>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

// One host context. It is allocated with calloc and released with free, so it must stay plain
// data: a member with a constructor or destructor would never have it run. The context owns
// mGlobals, while mUserData is the host's pointer, only kept and handed back.
struct AKUContext {
	AKUEnterFullscreenModeFunc mEnterFullscreenModeFunc;
	AKUErrorTracebackFunc mErrorTracebackFunc;
	AKUExitFullscreenModeFunc mExitFullscreenModeFunc;
	AKUOpenWindowFunc mOpenWindowFunc;
	AKUSetSimStepFunc mSetSimStepFunc;
	KOVAGlobals* mGlobals;
	void* mUserData;
};

namespace {

// Process-wide state, main thread only. Plain pointers rather than function-local statics,
// so that an exit handler running after static destruction still finds them valid.
bool sStarted = false;
std::map<int, AKUContext*>* sContexts = nullptr;
// Incremented before use, so the first context gets id 1 and 0 can mean that none is selected.
// Shutdown does not reset it, so ids are not reused after a restart.
int sContextIDCounter = 0;
int sContextID = 0;
// The map entry for sContextID, kept to spare a lookup; null when that id names no live context.
AKUContext* sContext = nullptr;
bool sFrameTiming = false;

// The four empty callbacks are what the getters below return while no context is selected, so a
// caller then still gets a function it can call.
void DefaultEnterFullscreen() {}
void DefaultExitFullscreen() {}
void DefaultOpenWindow(const char*, int, int) {}
void DefaultSetSimStep(double) {}

// Both callers make the context current first, so code that runs while the singletons are deleted
// still sees its own context.
void FreeContext(AKUContext* context) {
	if (context->mGlobals) KOVAContextTable::DeleteContext(context->mGlobals);
	free(context);
}

// Engine paths are resolved against the engine's working directory.
std::string ResolvePath(const char* path) {
	// An absolute path passes unchanged. With the working directory /data, "main.lua" becomes
	// "/data/main.lua"; in the root, which already ends in a slash, it becomes "/main.lua".
	if (path[0] == '/') return path;
	char buffer[4096];
	// On failure the path stays relative, and the system resolves it against the working directory
	// itself.
	if (!getcwd(buffer, sizeof(buffer))) return path;
	std::string dir = buffer;
	if (dir.empty() || dir.back() != '/') dir += '/';
	return dir + path;
}

// Seconds on a steady clock, which never jumps back. Only differences between two readings mean
// anything, not the wall time.
double Now() {
	using namespace std::chrono;
	return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Runs the work, with a timing line before and after it when timing is on. Work lasting from
// 12.000 to 12.016 ends with stage 1, time 12.016 and elapsed 0.016; the stage 0 line only shows
// the gap between two clock readings.
template <typename FUNC>
void TimedWork(const char* label, FUNC work) {
	int stage = 0;
	double reference = 0.0;
	bool printed = false;
	if (sFrameTiming) {
		double t0 = Now();
		if (sFrameTiming) {
			double t1 = Now();
			printf("%s %d %10.10f %10.10f\n", label, stage, t1, t1 - t0);
			reference = t1;
			stage = 1;
			printed = true;
		}
	}
	work();
	// The flag is read again because the work may switch timing. Turned on midway, there is no
	// starting time, so the line shows stage 0 and elapsed 0.0; turned off midway, no closing line
	// appears.
	if (sFrameTiming) {
		double t = Now();
		printf("%s %d %10.10f %10.10f\n", label, stage, t, printed ? t - reference : 0.0);
	}
}

} // namespace

void AKUSetFrameTiming(bool enabled) { sFrameTiming = enabled; }
bool AKUGetFrameTiming() { return sFrameTiming; }

//----------------------------------------------------------------//
// Context life cycle

int AKUNewContext() {
	// True for the first context and again after AKUShutdown, which clears the flag, so the engine
	// can be started anew in the same process.
	if (!sStarted) {
		EngineStartLibraries();
		if (!sContexts) sContexts = new std::map<int, AKUContext*>();
		// Outlives a shutdown, so a restart does not register the exit handler twice.
		static bool registered = false;
		if (!registered) {
			atexit(AKUShutdown);
			registered = true;
		}
		sStarted = true;
	}
	if (!sContexts) sContexts = new std::map<int, AKUContext*>();

	AKUContext* context = (AKUContext*)calloc(1, sizeof(AKUContext));
	sContext = context;
	sContextID = ++sContextIDCounter;
	(*sContexts)[sContextID] = context;

	context->mUserData = nullptr;
	// The globals must exist before the next call, which makes them current and creates the
	// singletons and the Lua state in them.
	context->mGlobals = KOVAContextTable::CreateContext();
	EngineInitContextGlobals(context->mGlobals);

	context->mErrorTracebackFunc = AKUPrintErrorTraceback;
	return sContextID;
}

// An unknown id is still recorded but leaves no context: selecting 7 when there is no context 7
// sets sContextID to 7, sContext to null and the current globals to null.
void AKUSelectContext(int id) {
	if (id == sContextID) return;
	sContextID = id;
	sContext = nullptr;
	if (sContexts) {
		auto it = sContexts->find(id);
		if (it != sContexts->end()) sContext = it->second;
	}
	KOVAContextTable::SetCurrent(sContext ? sContext->mGlobals : nullptr);
}

// Leaves nothing selected afterwards, even if another context was current before the call; the
// host must select one again. An unknown id removes nothing but still deselects.
void AKURemoveContext(int id) {
	AKUSelectContext(id);
	if (!sContext) return;
	AKUContext* context = sContext;
	FreeContext(context);
	sContexts->erase(id);
	sContext = nullptr;
	sContextID = 0;
	KOVAContextTable::SetCurrent(nullptr);
}

// May run twice, once by the host and once at exit: the second run finds no map and a cleared
// start flag, and only resets the selection.
void AKUShutdown() {
	if (sContexts) {
		// Copy first: freeing a context must not invalidate the walk.
		std::map<int, AKUContext*> contexts;
		contexts.swap(*sContexts);
		for (auto& entry : contexts) {
			sContextID = entry.first;
			sContext = entry.second;
			KOVAContextTable::SetCurrent(entry.second->mGlobals);
			FreeContext(entry.second);
		}
		delete sContexts;
		sContexts = nullptr;
	}
	sContext = nullptr;
	sContextID = 0;
	KOVAContextTable::SetCurrent(nullptr);
	// Comes after the contexts are freed, since stopping the libraries finalizes the context table
	// they were deleted through.
	if (sStarted) {
		EngineStopLibraries();
		sStarted = false;
	}
}

void AKUAttachUserData(void* userData) {
	if (sContext) sContext->mUserData = userData;
}

void* AKUGetUserData() {
	return sContext ? sContext->mUserData : nullptr;
}

lua_State* AKUGetMainLuaState() {
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	return runtime ? runtime->GetMainState() : nullptr;
}

AKUEnterFullscreenModeFunc AKUGetEnterFullscreenCallback() {
	return sContext ? sContext->mEnterFullscreenModeFunc : DefaultEnterFullscreen;
}
AKUErrorTracebackFunc AKUGetErrorTracebackCallback() {
	return sContext ? sContext->mErrorTracebackFunc : AKUPrintErrorTraceback;
}
AKUExitFullscreenModeFunc AKUGetExitFullscreenCallback() {
	return sContext ? sContext->mExitFullscreenModeFunc : DefaultExitFullscreen;
}
AKUOpenWindowFunc AKUGetOpenWindowCallback() {
	return sContext ? sContext->mOpenWindowFunc : DefaultOpenWindow;
}
AKUSetSimStepFunc AKUGetSimStepCallback() {
	return sContext ? sContext->mSetSimStepFunc : DefaultSetSimStep;
}

// The traceback is pushed as one string and popped again, so the Lua stack ends as it began. A
// null state prints the message alone.
void AKUPrintErrorTraceback(const char* message, lua_State* L, int level) {
	printf("%s\n", message ? message : "");
	if (L) {
		luaL_traceback(L, L, nullptr, level);
		printf("%s\n", lua_tostring(L, -1));
		lua_pop(L, 1);
	}
	fflush(stdout);
}

//----------------------------------------------------------------//
// Screen, environment and files

void AKUSetDisplayResolution(int width, int height) {
	KOVAEnvironment* env = KOVAGlobals::AffirmGlobal<KOVAEnvironment>();
	env->SetValue<int>("horizontalResolution", width);
	env->SetValue<int>("verticalResolution", height);
}

void AKUSetDisplayDpi(int dpi) {
	KOVAGlobals::AffirmGlobal<KOVAEnvironment>()->SetValue<int>("screenDpi", dpi);
}

void AKUResizeView(int width, int height) {
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (!device) return;
	// An unchanged size returns early, so a host may repeat the call without setting the buffer
	// size again.
	if (device->GetWidth() == (uint32_t)width && device->GetHeight() == (uint32_t)height) return;
	device->SetBufferSize((uint32_t)width, (uint32_t)height);
}

void AKUProbeGfxContext() {
	if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) device->DetectContext();
}

// Changes the directory of the whole process, and with it the base for relative paths given to
// AKURunScriptFile. A null path is ignored.
void AKUChangeWorkingDirectory(const char* path) {
	if (path && chdir(path) != 0) fprintf(stderr, "cannot change directory to %s\n", path);
}

//----------------------------------------------------------------//
// Input

void AKUNameInputConfiguration(const char* name) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->SetConfigurationName(name);
}
void AKUAllocInputDevices(uint8_t count) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->ReserveDevices(count);
}
void AKUNameInputDevice(uint8_t device, const char* name) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->SetDevice(device, name);
}
void AKUAllocDeviceSensors(uint8_t device, uint8_t count) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->ReserveSensors(device, count);
}
// The four sensor calls differ only in the kind they pass on.
void AKUAddCompassSensor(uint8_t device, uint8_t sensor, const char* name) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->SetSensor(device, sensor, name, KOVAInputMgr::COMPASS);
}
void AKUAddLevelSensor(uint8_t device, uint8_t sensor, const char* name) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->SetSensor(device, sensor, name, KOVAInputMgr::LEVEL);
}
void AKUAddLocationSensor(uint8_t device, uint8_t sensor, const char* name) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->SetSensor(device, sensor, name, KOVAInputMgr::LOCATION);
}
void AKUAddTouchSensor(uint8_t device, uint8_t sensor, const char* name) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->SetSensor(device, sensor, name, KOVAInputMgr::TOUCH);
}
void AKUPostCompassEvent(uint8_t device, uint8_t sensor, float heading) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->EnqueueCompassEvent(device, sensor, heading);
}
void AKUPostLevelEvent(uint8_t device, uint8_t sensor, float x, float y, float z) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->EnqueueLevelEvent(device, sensor, x, y, z);
}
void AKUPostLocationEvent(uint8_t device, uint8_t sensor, double longitude, double latitude, double altitude,
                          float hAccuracy, float vAccuracy, float speed) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->EnqueueLocationEvent(device, sensor, longitude, latitude, altitude,
	                                                                hAccuracy, vAccuracy, speed);
}
void AKUPostTouchEvent(uint8_t device, uint8_t sensor, int touchID, bool down, float x, float y) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->EnqueueTouchEvent(device, sensor, touchID, down, x, y);
}
// Takes no touch id: the cancel names the whole sensor rather than one finger.
void AKUPostTouchCancel(uint8_t device, uint8_t sensor) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->EnqueueTouchCancel(device, sensor);
}

//----------------------------------------------------------------//
// Scripts, pause and frames

int AKURunMemoryChunk(const void* data, int size) {
	// An empty chunk counts as success. Otherwise the result is -1 without a Lua state, or the Lua
	// status, where 0 is success.
	if (!data || size <= 0) return 0;
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->GetMainState()) return -1;
	lua_State* L = runtime->GetMainState();
	int top = lua_gettop(L);
	// The leading "=" makes Lua show the chunk name as it stands, "(memory)", in its messages.
	int status = luaL_loadbuffer(L, (const char*)data, (size_t)size, "=(memory)");
	if (status != 0) {
		// A chunk that fails to compile never reaches ProtectedCall, so its message is printed
		// here and the error count does not rise.
		printf("-- %s\n", lua_tostring(L, -1));
	} else {
		status = runtime->ProtectedCall(L, 0, 0);
	}
	// Drops whatever is left above the saved top, such as the compile message.
	lua_settop(L, top);
	return status;
}

int AKURunScriptFile(const char* path) {
	if (!path) return -1;
	// Resolve once, check and load the same plain file: archive mounts never serve scripts.
	std::string resolved = ResolvePath(path);
	struct stat info;
	// Rejects directories and missing files before Lua is touched.
	if (stat(resolved.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;

	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->GetMainState()) return -1;
	lua_State* L = runtime->GetMainState();
	int top = lua_gettop(L);
	int status = luaL_loadfile(L, resolved.c_str());
	if (status != 0) {
		printf("-- %s\n", lua_tostring(L, -1));
		fflush(stdout);
	} else {
		status = runtime->ProtectedCall(L, 0, 0);
	}
	lua_settop(L, top);
	return status;
}

void AKUSetPaused(int paused) {
	KOVASim* sim = KOVAGlobals::GetGlobal<KOVASim>();
	if (!sim) return;
	// Only 1 pauses; any other value, 0 or 2 alike, resumes.
	if (paused == 1) sim->Pause(); else sim->Resume();
}

void AKUUpdate() {
	TimedWork("AKUUpdate", [] {
		if (KOVASim* sim = KOVAGlobals::GetGlobal<KOVASim>()) sim->Update();
	});
}

void AKURender() {
	TimedWork("AKURender", [] {
		if (KOVARenderMgr* renderMgr = KOVAGlobals::GetGlobal<KOVARenderMgr>()) renderMgr->Render();
	});
}

// Counts the errors that reached the traceback handler in the current context's runtime; 0 when
// there is none.
uint32_t AKUGetScriptErrorCount() {
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	return runtime ? runtime->GetErrorCount() : 0;
}
