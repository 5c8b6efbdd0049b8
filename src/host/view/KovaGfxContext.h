// KovaGfxContext.h: the host's OpenGL ES 2 context and the frame buffer the engine draws
// into: an SDL2 window when a display exists and a window is wanted (its context through GLX
// where the X server offers ES 2 contexts there, else EGL), otherwise an EGL surfaceless
// context drawing into a frame buffer object. Made before the engine probes the context;
// destroyed after the engine shuts down.
#pragma once
#include <gfx/device/KOVAEGLHeadlessContext.h>
#include <SDL.h>
#include <cstdint>
#include <string>
#include <vector>

class KovaGfxContext {
public:
	/// Through which interface a window's GL ES context was made.
	enum WindowApi {
		API_NONE,  ///< no window (headless, or not created)
		API_GLX,   ///< GLX (X11 with GLX_EXT_create_context_es2_profile)
		API_EGL,   ///< EGL (Wayland, an X server without GLX or its ES profile)
	};

private:
	SDL_Window* mWindow = nullptr;
	SDL_GLContext mGLContext = nullptr;
	bool mVideoStarted = false;
	KOVAEGLHeadlessContext mHeadless;
	uint32_t mWidth = 0;        ///< frame buffer size in pixels
	uint32_t mHeight = 0;
	uint32_t mPointWidth = 0;   ///< window size in points
	uint32_t mPointHeight = 0;
	uint32_t mWindowedWidth = 0;  ///< the window's size in points before it went full screen
	uint32_t mWindowedHeight = 0;
	int mWindowedX = 0;           ///< and its place, put back when no window manager does
	int mWindowedY = 0;
	bool mFilledDisplay = false;  ///< full screen made by the host, for want of a window manager
	bool mVsync = true;         ///< a window's swaps wait for the display's refresh
	bool mFinishFrames = false; ///< Present waits until the GPU has drawn the frame
	WindowApi mWindowApi = API_NONE;

	bool CreateWindow(uint32_t width, uint32_t height, const char* title, std::string& error);
	/// The window and its context as SDL's GL driver makes them under the present hints; false
	/// (with error, nothing left open) when either fails.
	bool OpenWindowAndContext(uint32_t width, uint32_t height, const char* title, std::string& error);
	/// Whether a window manager runs on the window's X display; true on other systems, where
	/// SDL's full screen is left as it is.
	bool HasWindowManager() const;
	/// Moves and sizes the X window over its display, as a window manager does for a full
	/// screen window; false where that cannot be done (no X11).
	bool FillDisplay();

public:
	/// The largest window and frame, in points, on either side: game.json's size, openWindow's
	/// and the player's resizes all keep within it.
	static constexpr uint32_t MAX_SIZE = 8192;

	/// The window, or null when headless.
	SDL_Window* GetWindow() const { return mWindow; }
	KovaGfxContext() = default;
	~KovaGfxContext();
	KovaGfxContext(const KovaGfxContext&) = delete;
	KovaGfxContext& operator=(const KovaGfxContext&) = delete;

	/// A window of width x height points when wantWindow and a display exists, else a
	/// headless context with a frame buffer of that many pixels. False (with error) when
	/// neither works. note receives why a wanted window was not made (empty when it was).
	bool Create(bool wantWindow, uint32_t width, uint32_t height, std::string& note, std::string& error,
	            const char* title = "kova");
	void Destroy();

	bool IsWindowed() const { return mWindow != nullptr; }
	/// How the window's context was made (API_NONE headless).
	WindowApi GetWindowApi() const { return mWindowApi; }
	/// "glx", "egl" or "none".
	static const char* WindowApiName(WindowApi api);
	/// SDL's hints for the host, set before SDL starts its video or audio (SDL reads some only
	/// as they start): no signal handlers, a window's ES context through GLX where the X
	/// server offers ES profiles there.
	static void PrepareVideo();
	/// Starts SDL's video (one more reference on it, given back with SDL_QuitSubSystem) under
	/// PrepareVideo's hints; for a window (window true) on an X server without GLX, SDL's X11
	/// driver takes EGL from the start. False when SDL's video cannot start.
	static bool StartVideo(bool window);
	/// Whether SDL's video is started with a driver that shows windows (not SDL's offscreen
	/// or dummy driver): a display to open a window on.
	static bool HasDisplay();
	bool IsCreated() const { return mWindow != nullptr || mHeadless.IsCreated(); }
	/// The GL frame buffer the engine draws the frame into (0: the window's own).
	uint32_t GetFrameBuffer() const;
	/// The frame buffer's size in pixels.
	uint32_t GetWidth() const { return mWidth; }
	uint32_t GetHeight() const { return mHeight; }
	/// The window's size in points (the frame buffer's size when headless).
	uint32_t GetPointWidth() const { return mPointWidth; }
	uint32_t GetPointHeight() const { return mPointHeight; }
	/// Pixels per point: above 1 on high-density displays.
	float GetScale() const { return mPointWidth ? (float)mWidth / (float)mPointWidth : 1.0f; }
	/// The window takes the title and a size in points (its drawable follows in pixels);
	/// headless, the frame buffer takes the size in pixels. False when the size is refused
	/// (0, or past MAX_SIZE, on either side); nothing changes then. In full screen the size
	/// is the window's when full screen ends.
	bool SetWindow(const char* title, uint32_t width, uint32_t height);
	/// Reads the window's size again after the user or the system changed it (its
	/// size-changed event); a window past MAX_SIZE is put back within it. True when the frame
	/// buffer's size in pixels changed.
	bool UpdateSize();
	/// Full screen at the desktop's resolution, or back to the window. The new size arrives
	/// with the window's size-changed event (UpdateSize), once the window has it: without a
	/// window manager, which would otherwise size it, the host moves and sizes the window.
	void SetFullscreen(bool fullscreen);
	/// The display's density in dots per inch, or fallback when it is not known (headless).
	int GetDisplayDpi(int fallback) const;
	/// Makes the context current on this thread (the window's; the headless one stays current).
	void MakeCurrent();
	/// Whether a window's swaps wait for the display's refresh (on by default). Set before
	/// Create, or at any time for a window already open.
	void SetVsync(bool vsync);
	bool GetVsync() const { return mVsync; }
	/// Whether Present also waits until the GPU has finished the frame (glFinish), so a frame
	/// timed from its update to its present includes every pixel drawn (off by default).
	void SetFinishFrames(bool finish) { mFinishFrames = finish; }
	/// Shows the frame (swaps the window's buffers), then finishes it when asked. Headless, the
	/// frame is otherwise handed to the driver, which draws it while the engine simulates the
	/// next (BeginFrame waits for it).
	void Present();
	/// Before a frame is drawn: headless, waits until the frame in flight is drawn, so a driver
	/// never queues frame after frame (its memory would grow with the run).
	void BeginFrame();
	/// Reads the frame just rendered (before Present) as RGBA8 rows, the top row first.
	bool ReadFrame(std::vector<uint8_t>& pixels);
};
