// AKU.cpp: the host API: the context map, callbacks, scripts and forwarding of frames,
// input and screen values to the current context's singletons.
#include <aku/AKU.h>
#include <aku/KOVAEngineStart.h>
#include <core/registry/KOVAGlobals.h>
#include <core/lua/KOVABinding.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/tasks/USClock.h>
#include <core/files/VirtualFileSystem.h>
#include <core/files/vfs.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/images/KOVAImage.h>
#include <gfx/textures/KOVATexture.h>
#include <gfx/render/KOVAFrameBuffer.h>
#include <gfx/render/KOVARenderMgr.h>
#include <platform/KOVAEnvironment.h>
#include <sim/input/KOVAInputMgr.h>
#include <sim/input/KOVASensor.h>
#include <sim/loop/KOVASim.h>

#include <lua.hpp>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

// The host's callbacks live in the context's registry (KOVAHostCallbacks), where the engine
// reads them without linking to this file.
struct AKUContext {
	// Owned by the context and deleted in FreeContext. It is null from calloc until CreateContext
	// returns.
	KOVAGlobals* mGlobals;
	// The host's pointer, handed back as given and not freed with the context.
	void* mUserData;
};

namespace {

// Process-wide state, main thread only. Plain pointers rather than function-local statics,
// so that an exit handler running after static destruction still finds them valid.
bool sStarted = false;
// True once the process's exit handlers run (AKUShutdown among them).
bool sExiting = false;
// Ordered by ID, so AKUShutdown, which takes the first entry each time, frees the oldest context
// first.
std::map<int, AKUContext*>* sContexts = nullptr;
// Counts up before use and is not reset by AKUShutdown: the first context gets 1, and 0 is left to
// mean none.
int sContextIDCounter = 0;
// May hold an ID that has no context, after AKUSelectContext was given an unknown one. Whether a
// context is current is told by sContext, not by this.
int sContextID = 0;
AKUContext* sContext = nullptr;

// These empty functions are what the getters return while no context is current, so that a caller
// gets something it can call instead of null.
void DefaultEnterFullscreen() {}
void DefaultExitFullscreen() {}
void DefaultOpenWindow(const char*, double, double) {}
void DefaultSetSimStep(double) {}

// Null without a current context, and also while a new one has no registry yet. The getters and
// setters below all go through this check.
KOVAHostCallbacks* CurrentCallbacks() {
	return (sContext && sContext->mGlobals) ? &sContext->mGlobals->GetHostCallbacks() : nullptr;
}

// The globals are finalized while their registry still exists, and only then is the registry
// deleted. free matches the calloc in AKUNewContext.
void FreeContext(AKUContext* context) {
	if (context->mGlobals) {
		EngineFinalizeContextGlobals(context->mGlobals);
		KOVAContextTable::DeleteContext(context->mGlobals);
	}
	free(context);
}

// os.exit asked for while a context was destroyed (KOVAContextTable::RequestExit): the
// process ends now that it is gone; the exit handlers shut down the rest. Once they run, the
// process is already ending, with the status it was asked for first.
void ExitIfAsked() {
	// The request is taken even when the exit handlers are already running, but exit is not called
	// again then: a second call is undefined in C.
	int status = 0;
	if (KOVAContextTable::TakeExitRequest(status) && !sExiting) exit(status);
}

void ShutdownAtExit() {
	// Set before the shutdown, so that an exit request made while the contexts are freed does not
	// call exit from inside an exit handler.
	sExiting = true;
	AKUShutdown();
}

// Engine paths are resolved against the file layer's working directory.
std::string ResolvePath(const char* path) {
	return VirtualFileSystem::Get().GetAbsoluteFilePath(path);
}

double Now() { return USClock::GetSeconds(); }

// Runs the work exactly once and, with frame timing on, logs a line before and after it. If the
// first line is logged at 5.000 and the work ends at 5.004, the second shows stage 1, 5.004 and
// 0.004. The flag is read again after the work, which may have changed it: switched on meanwhile,
// the only line shows stage 0 and 0.0; switched off, the second line is left out.
template <typename FUNC>
void TimedWork(const char* label, FUNC work) {
	int stage = 0;
	double reference = 0.0;
	bool printed = false;
	if (KOVAFrameHooks::GetFrameTiming()) {
		double t0 = Now();
		// The check sits between two clock reads, so the difference in the first line is the cost
		// of a check, not of the work.
		if (KOVAFrameHooks::GetFrameTiming()) {
			double t1 = Now();
			LogPrintf("%s %d %10.10f %10.10f\n", label, stage, t1, t1 - t0);
			reference = t1;
			stage = 1;
			printed = true;
		}
	}
	work();
	if (KOVAFrameHooks::GetFrameTiming()) {
		double t = Now();
		LogPrintf("%s %d %10.10f %10.10f\n", label, stage, t, printed ? t - reference : 0.0);
	}
}

} // namespace


//----------------------------------------------------------------//
// Context life cycle

int AKUNewContext() {
	// Runs for the first context and again for the first one after AKUShutdown, which clears
	// sStarted. The exit handler is registered only once, because atexit keeps each registration
	// and would call it repeatedly.
	if (!sStarted) {
		EngineStartLibraries();
		if (!sContexts) sContexts = new std::map<int, AKUContext*>();
		static bool registered = false;
		if (!registered) {
			atexit(ShutdownAtExit);
			registered = true;
		}
		sStarted = true;
	}
	if (!sContexts) sContexts = new std::map<int, AKUContext*>();

	AKUContext* context = (AKUContext*)calloc(1, sizeof(AKUContext));
	// The context is current and in the map before its registry exists, which is why
	// CurrentCallbacks tests mGlobals as well.
	sContext = context;
	sContextID = ++sContextIDCounter;
	(*sContexts)[sContextID] = context;

	context->mUserData = nullptr;
	context->mGlobals = KOVAContextTable::CreateContext();
	EngineInitContextGlobals(context->mGlobals);
	// Callbacks belong to one context, so a host's own functions have to be set again for each new
	// context. This line runs after the globals are set up and replaces a traceback set there.
	context->mGlobals->GetHostCallbacks().mErrorTraceback = AKUPrintErrorTraceback;

	return sContextID;
}

// Switches this layer and the context table together, so that global lookups follow the selection.
// An unknown ID, 0 included, leaves no context current.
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

// Selects the context first, so it is current while its globals are finalized. Afterwards none is
// current, even if the host was using another one before: it must select that again. An unknown ID
// only deselects.
void AKURemoveContext(int id) {
	AKUSelectContext(id);
	if (!sContext) return;
	AKUContext* context = sContext;
	// Out of the map before it is freed, so a later AKUShutdown cannot free it a second time.
	sContexts->erase(id);
	FreeContext(context);
	sContext = nullptr;
	sContextID = 0;
	KOVAContextTable::SetCurrent(nullptr);
	// Last, because exit does not return: the exit handlers must find the state above already
	// cleared.
	ExitIfAsked();
}

// Frees the contexts one by one, then the map, and stops the libraries last, since finalizing a
// context may still need them. A second call finds an empty state and does nothing more.
// AKUNewContext can start the engine again afterwards.
void AKUShutdown() {
	// Each context leaves the table before it is freed: freeing one must not invalidate the
	// walk, and the exit it may ask for (ExitIfAsked) shuts the rest down from the exit
	// handlers.
	while (sContexts && !sContexts->empty()) {
		auto first = sContexts->begin();
		sContextID = first->first;
		sContext = first->second;
		sContexts->erase(first);
		// Made current before it is freed, so that lookups during finalizing reach this context's
		// own registry.
		KOVAContextTable::SetCurrent(sContext->mGlobals);
		FreeContext(sContext);
		sContext = nullptr;
		ExitIfAsked();
	}
	delete sContexts;
	sContexts = nullptr;
	sContext = nullptr;
	sContextID = 0;
	KOVAContextTable::SetCurrent(nullptr);
	if (sStarted) {
		EngineStopLibraries();
		// Cleared before the exit check: the exit handler calls AKUShutdown again, which must not
		// stop the libraries twice.
		sStarted = false;
		ExitIfAsked();
	}
}

// Without a current context the pointer is dropped, and AKUGetUserData returns null.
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
	KOVAHostCallbacks* callbacks = CurrentCallbacks();
	return callbacks ? callbacks->mEnterFullscreenMode : DefaultEnterFullscreen;
}
AKUErrorTracebackFunc AKUGetErrorTracebackCallback() {
	KOVAHostCallbacks* callbacks = CurrentCallbacks();
	return callbacks ? callbacks->mErrorTraceback : AKUPrintErrorTraceback;
}
AKUExitFullscreenModeFunc AKUGetExitFullscreenCallback() {
	KOVAHostCallbacks* callbacks = CurrentCallbacks();
	return callbacks ? callbacks->mExitFullscreenMode : DefaultExitFullscreen;
}
AKUOpenWindowFunc AKUGetOpenWindowCallback() {
	KOVAHostCallbacks* callbacks = CurrentCallbacks();
	return callbacks ? callbacks->mOpenWindow : DefaultOpenWindow;
}
AKUSetSimStepFunc AKUGetSimStepCallback() {
	KOVAHostCallbacks* callbacks = CurrentCallbacks();
	return callbacks ? callbacks->mSetSimStep : DefaultSetSimStep;
}

// Does nothing without a current context, so a host sets its callbacks after AKUNewContext. A null
// function is stored as it is, and the getter then returns null.
void AKUSetEnterFullscreenCallback(AKUEnterFullscreenModeFunc func) {
	if (KOVAHostCallbacks* callbacks = CurrentCallbacks()) callbacks->mEnterFullscreenMode = func;
}
void AKUSetErrorTracebackCallback(AKUErrorTracebackFunc func) {
	// Null brings back the default printer, so the traceback getter still returns a function.
	if (KOVAHostCallbacks* callbacks = CurrentCallbacks()) callbacks->mErrorTraceback = func ? func : AKUPrintErrorTraceback;
}
void AKUSetExitFullscreenCallback(AKUExitFullscreenModeFunc func) {
	if (KOVAHostCallbacks* callbacks = CurrentCallbacks()) callbacks->mExitFullscreenMode = func;
}
void AKUSetOpenWindowCallback(AKUOpenWindowFunc func) {
	if (KOVAHostCallbacks* callbacks = CurrentCallbacks()) callbacks->mOpenWindow = func;
}
void AKUSetSimStepCallback(AKUSetSimStepFunc func) {
	if (KOVAHostCallbacks* callbacks = CurrentCallbacks()) callbacks->mSetSimStep = func;
}

void AKUPrintErrorTraceback(const char* message, lua_State* L, int level) {
	KOVAHostCallbacks::PrintErrorTraceback(message, L, level);
}

//----------------------------------------------------------------//
// Screen, environment and files

void AKUSetDisplayResolution(int width, int height) {
	// Only records the values for the environment. The size of the drawing buffer is changed by
	// AKUResizeView.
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
	// An unchanged size ends here, so a host may call this repeatedly and the resize listener runs
	// only on a real change.
	if (device->GetWidth() == (uint32_t)width && device->GetHeight() == (uint32_t)height) return;
	device->SetBufferSize((uint32_t)width, (uint32_t)height);
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	// The device already has its new size at this point; without an open runtime just the script's
	// listener is skipped.
	if (!runtime || !runtime->IsOpen()) return;
	KOVALuaStateGuard state = runtime->AcquireState();
	// On success the listener is on the stack, and the call below passes it width and height and
	// expects no results.
	if (device->FetchListener(KOVAGfxDevice::EVENT_RESIZE, state)) {
		state.PushDouble(width);
		state.PushDouble(height);
		state.ProtectedCall(2, 0);
	}
}

void AKUSetFrameBuffer(uint32_t glName) {
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (device && device->GetDefaultFrameBuffer()) device->GetDefaultFrameBuffer()->SetGLFrameBuffer(glName);
}

void AKUProbeGfxContext() {
	if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) device->DetectContext();
}

void AKUSetWhiteDefaultTexture() {
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (!device) return;
	KOVAImage white;
	if (!white.Init(1, 1, USPixelFormat::COLOR_RGBA_8888)) return;
	// All four channels are 255, so the value is opaque white in any channel order.
	white.SetColor(0, 0, 0xffffffff);
	KOVATexture* texture = new KOVATexture();
	// Holds the texture while it is filled and handed over. The DropRef at the end leaves it to
	// the device.
	texture->AddRef();
	texture->InitFromImage(white, "default white");
	device->SetDefaultTexture(texture);  // the device holds it from here
	texture->DropRef();
}

void AKUChangeWorkingDirectory(const char* path) {
	// Moves the file layer's directory, which ResolvePath uses for later script paths. A failure
	// is only printed; the caller gets no result.
	if (path && vfs_chdir(path) != 0) fprintf(stderr, "cannot change directory to %s\n", path);
}

//----------------------------------------------------------------//
// Input

void AKUNameInputConfiguration(const char* name) {
	// The configuration calls from here to the wheel sensor use AffirmGlobal, which can create the
	// manager, so they belong on the main thread, unlike the posting calls further down.
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->SetConfigName(name);
}
void AKUAllocInputDevices(uint8_t count) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->SetDeviceCount(count);
}
void AKUNameInputDevice(uint8_t device, const char* name) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->DefineDevice(device, name);
}
void AKUAllocDeviceSensors(uint8_t device, uint8_t count) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->SetSensorCount(device, count);
}
void AKUAddCompassSensor(uint8_t device, uint8_t sensor, const char* name) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->DefineSensor(device, sensor, name, KOVASensor::COMPASS);
}
void AKUAddLevelSensor(uint8_t device, uint8_t sensor, const char* name) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->DefineSensor(device, sensor, name, KOVASensor::LEVEL);
}
void AKUAddLocationSensor(uint8_t device, uint8_t sensor, const char* name) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->DefineSensor(device, sensor, name, KOVASensor::LOCATION);
}
void AKUAddTouchSensor(uint8_t device, uint8_t sensor, const char* name) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->DefineSensor(device, sensor, name, KOVASensor::TOUCH);
}
void AKUAddKeyboardSensor(uint8_t device, uint8_t sensor, const char* name) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->DefineSensor(device, sensor, name, KOVASensor::KEYBOARD);
}
void AKUAddButtonSensor(uint8_t device, uint8_t sensor, const char* name) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->DefineSensor(device, sensor, name, KOVASensor::BUTTON);
}
void AKUAddPointerSensor(uint8_t device, uint8_t sensor, const char* name) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->DefineSensor(device, sensor, name, KOVASensor::POINTER);
}
void AKUAddWheelSensor(uint8_t device, uint8_t sensor, const char* name) {
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>()->DefineSensor(device, sensor, name, KOVASensor::WHEEL);
}
// Posting may come from any thread: look the manager up, never create it there.
namespace {
// Queues an event of the sensor kinds that read a packed record: the values in order, each
// in its own width.
template <typename... VALUES>
void QueueRecord(uint8_t device, uint8_t sensor, uint32_t type, VALUES... values) {
	KOVAInputMgr* input = KOVAGlobals::GetGlobal<KOVAInputMgr>();
	// Without a manager in the current context the event is dropped, and the host is not told.
	if (!input) return;
	// The fold below appends the values from left to right, so the callers' argument types and
	// order are the record's layout. A keyboard event is a 4-byte key and a 1-byte state, 5 bytes
	// in all; changing an argument's type changes what the sensor reads.
	KOVAInputMgr::Record payload;
	(payload.Put(values), ...);
	input->QueueRawEvent(device, sensor, type, payload.mBytes, payload.mSize);
}
} // namespace
void AKUPostCompassEvent(uint8_t device, uint8_t sensor, float heading) {
	if (KOVAInputMgr* input = KOVAGlobals::GetGlobal<KOVAInputMgr>()) input->QueueCompassEvent(device, sensor, heading);
}
void AKUPostLevelEvent(uint8_t device, uint8_t sensor, float x, float y, float z) {
	if (KOVAInputMgr* input = KOVAGlobals::GetGlobal<KOVAInputMgr>()) input->QueueLevelEvent(device, sensor, x, y, z);
}
void AKUPostLocationEvent(uint8_t device, uint8_t sensor, double longitude, double latitude, double altitude,
                          float hAccuracy, float vAccuracy, float speed) {
	if (KOVAInputMgr* input = KOVAGlobals::GetGlobal<KOVAInputMgr>()) {
		input->QueueLocationEvent(device, sensor, longitude, latitude, altitude, hAccuracy, vAccuracy, speed);
	}
}
void AKUPostTouchEvent(uint8_t device, uint8_t sensor, int touchID, bool down, float x, float y) {
	if (KOVAInputMgr* input = KOVAGlobals::GetGlobal<KOVAInputMgr>()) {
		// The ID is carried as unsigned: -1 arrives as 4294967295, still distinct from the other
		// IDs.
		input->QueueTouchEvent(device, sensor, (uint32_t)touchID, down, x, y);
	}
}
void AKUPostTouchCancel(uint8_t device, uint8_t sensor) {
	if (KOVAInputMgr* input = KOVAGlobals::GetGlobal<KOVAInputMgr>()) input->QueueTouchCancel(device, sensor);
}
void AKUPostKeyboardEvent(uint8_t device, uint8_t sensor, uint32_t key, bool down) {
	// The flag is sent as one byte holding 0 or 1, so the record does not depend on the size of
	// bool.
	QueueRecord(device, sensor, KOVASensor::KEYBOARD, key, (uint8_t)(down ? 1 : 0));
}
void AKUPostButtonEvent(uint8_t device, uint8_t sensor, bool down) {
	QueueRecord(device, sensor, KOVASensor::BUTTON, (uint8_t)(down ? 1 : 0));
}
void AKUPostPointerEvent(uint8_t device, uint8_t sensor, int32_t x, int32_t y) {
	QueueRecord(device, sensor, KOVASensor::POINTER, x, y);
}
void AKUPostWheelEvent(uint8_t device, uint8_t sensor, float delta) {
	QueueRecord(device, sensor, KOVASensor::WHEEL, delta);
}

//----------------------------------------------------------------//
// Scripts, pause and frames

int AKURunMemoryChunk(const void* data, int size) {
	// A negative size is an error, while an empty chunk counts as run and returns 0, even without
	// a runtime.
	if (size < 0) return -1;
	if (!data || size == 0) return 0;
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return -1;
	KOVALuaStateGuard state = runtime->AcquireState();
	return state.RunBuffer(data, (size_t)size, 0, 0);
}

int AKURunScriptFile(const char* path) {
	if (!path) return -1;
	// Resolve once against the layer's working directory, then check and load that same plain
	// file: archive mounts never serve scripts, so a path only an archive holds is missing.
	std::string resolved = ResolvePath(path);
	struct stat info;
	// A missing path or a directory gives -1 before Lua is involved. The same resolved string is
	// then loaded, so check and load cannot mean different paths.
	if (stat(resolved.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;

	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return -1;
	KOVALuaStateGuard state = runtime->AcquireState();
	int status = luaL_loadfile(state, resolved.c_str());
	// A load error is printed and its Lua status returned, so callers can tell it from the -1 of a
	// bad path or closed runtime.
	if (state.PrintLoadError(nullptr, status)) return status;
	// Runs the chunk that luaL_loadfile left on the stack, without arguments and with its results
	// discarded.
	return state.ProtectedCall(0, 0);
}

void AKUSetPaused(int paused) {
	KOVASim* sim = KOVAGlobals::GetGlobal<KOVASim>();
	if (!sim) return;
	// Only the value 1 pauses; any other, 2 or -1 included, resumes.
	if (paused == 1) sim->PauseLoop(); else sim->ResumeLoop();
}

void AKUUpdate() {
	TimedWork("AKUUpdate", [] {
		if (KOVASim* sim = KOVAGlobals::GetGlobal<KOVASim>()) sim->RunFrame();
	});
}

void AKURender() {
	TimedWork("AKURender", [] {
		if (KOVARenderMgr* renderMgr = KOVAGlobals::GetGlobal<KOVARenderMgr>()) renderMgr->Render();
		// The hooks run after the drawing and even without a render manager. They are part of the
		// timed work, so their cost shows in the AKURender figure.
		if (KOVAFrameHooks* hooks = KOVAFrameHooks::Current()) hooks->Run(KOVAFrameHooks::AFTER_RENDER);
	});
}

uint32_t AKUGetScriptErrorCount() {
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	// Without a runtime, as after a shutdown, the count kept for the whole process is returned
	// instead of the context's own.
	return runtime ? runtime->GetErrorCount() : KOVALuaRuntime::GetProcessErrorCount();
}
