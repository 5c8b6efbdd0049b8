// AKU.h: the host API. Plain functions through which a host creates, selects and deletes
// engine contexts and drives them frame by frame. Every function except the context
// life cycle and the callback getters works on the current context.
//
// Threads: every function here is main-thread only (they read the current context, which
// no other thread may touch). Other threads hand events to the host, which posts them.
#pragma once
#include <cstdint>

struct lua_State;

typedef void (*AKUEnterFullscreenModeFunc)();
typedef void (*AKUErrorTracebackFunc)(const char* message, lua_State* L, int level);
typedef void (*AKUExitFullscreenModeFunc)();
/// The size is the one the script asked for, in points, unchecked (it may be fractional, out of
/// range or not finite): the host refuses what it cannot give and reports the asked values.
typedef void (*AKUOpenWindowFunc)(const char* title, double width, double height);
typedef void (*AKUSetSimStepFunc)(double step);

// Context life cycle and access
int AKUNewContext();
void AKUSelectContext(int id);
void AKURemoveContext(int id);
void AKUShutdown();
void AKUAttachUserData(void* userData);
void* AKUGetUserData();
lua_State* AKUGetMainLuaState();

AKUEnterFullscreenModeFunc AKUGetEnterFullscreenCallback();
AKUErrorTracebackFunc AKUGetErrorTracebackCallback();
AKUExitFullscreenModeFunc AKUGetExitFullscreenCallback();
AKUOpenWindowFunc AKUGetOpenWindowCallback();
AKUSetSimStepFunc AKUGetSimStepCallback();

/// The current context's host callbacks (a new context has none but the error traceback,
/// which defaults to AKUPrintErrorTraceback; setting it null restores that default).
void AKUSetEnterFullscreenCallback(AKUEnterFullscreenModeFunc func);
void AKUSetErrorTracebackCallback(AKUErrorTracebackFunc func);
void AKUSetExitFullscreenCallback(AKUExitFullscreenModeFunc func);
void AKUSetOpenWindowCallback(AKUOpenWindowFunc func);
void AKUSetSimStepCallback(AKUSetSimStepFunc func);

/// The default error-traceback callback: the message, then the stack trace, to standard output.
void AKUPrintErrorTraceback(const char* message, lua_State* L, int level);

// Screen, environment and files
void AKUSetDisplayResolution(int width, int height);
void AKUSetDisplayDpi(int dpi);
void AKUResizeView(int width, int height);
/// Hands the host's GL frame buffer (the name its view draws into) to the graphics device's
/// default frame buffer; call before AKUProbeGfxContext.
void AKUSetFrameBuffer(uint32_t glName);
void AKUProbeGfxContext();
/// Gives the graphics device a 1×1 opaque white default texture, so props without a texture
/// (or with one that cannot bind) show their own colours; call after AKUProbeGfxContext.
void AKUSetWhiteDefaultTexture();
void AKUChangeWorkingDirectory(const char* path);

// Input
void AKUNameInputConfiguration(const char* name);
void AKUAllocInputDevices(uint8_t count);
void AKUNameInputDevice(uint8_t device, const char* name);
void AKUAllocDeviceSensors(uint8_t device, uint8_t count);
void AKUAddCompassSensor(uint8_t device, uint8_t sensor, const char* name);
void AKUAddLevelSensor(uint8_t device, uint8_t sensor, const char* name);
void AKUAddLocationSensor(uint8_t device, uint8_t sensor, const char* name);
void AKUAddTouchSensor(uint8_t device, uint8_t sensor, const char* name);
/// A keyboard sensor: keys 0-255 by character code, then shift, control and alt
/// (KOVAKeyboardSensor::SHIFT, CONTROL, ALT).
void AKUAddKeyboardSensor(uint8_t device, uint8_t sensor, const char* name);
/// A button (down or up), a pointer (a position) and a wheel (deltas that add up).
void AKUAddButtonSensor(uint8_t device, uint8_t sensor, const char* name);
void AKUAddPointerSensor(uint8_t device, uint8_t sensor, const char* name);
void AKUAddWheelSensor(uint8_t device, uint8_t sensor, const char* name);
void AKUPostCompassEvent(uint8_t device, uint8_t sensor, float heading);
void AKUPostLevelEvent(uint8_t device, uint8_t sensor, float x, float y, float z);
void AKUPostLocationEvent(uint8_t device, uint8_t sensor, double longitude, double latitude, double altitude,
                          float hAccuracy, float vAccuracy, float speed);
void AKUPostTouchEvent(uint8_t device, uint8_t sensor, int touchID, bool down, float x, float y);
void AKUPostTouchCancel(uint8_t device, uint8_t sensor);
/// A key went down or up; keys past the sensor's last are dropped by the sensor.
void AKUPostKeyboardEvent(uint8_t device, uint8_t sensor, uint32_t key, bool down);
void AKUPostButtonEvent(uint8_t device, uint8_t sensor, bool down);
void AKUPostPointerEvent(uint8_t device, uint8_t sensor, int32_t x, int32_t y);
void AKUPostWheelEvent(uint8_t device, uint8_t sensor, float delta);

// Scripts, pause and frames
/// Runs a chunk of source text or bytecode held in memory; size 0 runs nothing and succeeds.
/// Returns 0 on success, non-zero when the chunk failed to load or run or the size is negative.
/// Bytecode is trusted like native code: LuaJIT does not verify it.
int AKURunMemoryChunk(const void* data, int size);
/// Runs a Lua file resolved against the engine's working directory, if it exists.
/// Returns 0 on success, -1 when the file is missing, otherwise the Lua status.
int AKURunScriptFile(const char* path);
void AKUSetPaused(int paused);
/// One frame's simulation step and render. Never inlined into the host's loop, even by
/// link-time optimisation: profilers (bench/scene/bunny_compare.sh callgrind=1) count a
/// frame's work between their entry and return. One call a frame: the cost is nil.
[[gnu::noinline]] void AKUUpdate();
[[gnu::noinline]] void AKURender();

/// Lua errors reported by the current context's traceback handler since it was created, or,
/// with no context current (after AKUShutdown, say), by every context of the process; lets a
/// host tell a script that failed inside a callback (even a finalize listener) from one that
/// ran cleanly.
uint32_t AKUGetScriptErrorCount();
