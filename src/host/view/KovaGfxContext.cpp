// KovaGfxContext.cpp: window or headless context. A window needs a real display: SDL's
// offscreen and dummy video drivers are taken as "no display".
#include <host/view/KovaGfxContext.h>
#include <gfx/render/KOVAFrameBuffer.h>
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <SDL_syswm.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

KovaGfxContext::~KovaGfxContext() { Destroy(); }

bool KovaGfxContext::Create(bool wantWindow, uint32_t width, uint32_t height, std::string& note, std::string& error,
                            const char* title) {
	Destroy();
	note.clear();
	error.clear();
	if (wantWindow) {
		if (CreateWindow(width, height, title ? title : "kova", note)) return true;
	}
	if (!mHeadless.Create(width, height)) {
		error = mHeadless.GetError();
		return false;
	}
	mWidth = mPointWidth = width;
	mHeight = mPointHeight = height;
	return true;
}

void KovaGfxContext::PrepareVideo() {
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	// How the frame reaches the screen decides what a frame costs before anything is drawn.
	// On X11 SDL makes an ES context through GLX where the server offers ES profiles there
	// (GLX_EXT_create_context_es2_profile): with a software driver GLX hands the server each
	// frame as one shared-memory image (MIT-SHM), where EGL on X sends it down the socket in
	// pieces, some 30 times slower at 1280 x 720. Without the profile, and on Wayland, SDL
	// takes EGL itself. (SDL_OPENGL_ES_DRIVER=1 in the environment still asks for EGL.)
	SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "0");
}

bool KovaGfxContext::StartVideo(bool window) {
	PrepareVideo();
	// An X server without GLX at all fails SDL's window before the ES profile is looked for,
	// and SDL reads the hint that takes EGL instead only as its video starts: the server is
	// asked first, where SDL's X11 driver (its first choice) will be the one to start.
	Display* probe = nullptr;
	const char* driver = SDL_getenv("SDL_VIDEODRIVER");
	if (window && !SDL_WasInit(SDL_INIT_VIDEO) && (!driver || !*driver || SDL_strcasecmp(driver, "x11") == 0)) {
		probe = XOpenDisplay(nullptr);
		int opcode = 0, event = 0, errorBase = 0;
		if (probe && !XQueryExtension(probe, "GLX", &opcode, &event, &errorBase)) {
			SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
		} else if (probe) {
			SDL_ResetHint(SDL_HINT_VIDEO_X11_FORCE_EGL);  // back to the environment's word, if any
		}
	}
	bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
	// Closed only once SDL holds its own connection: an X server resets itself when its last
	// client leaves (a bare Xvfb's only client is the game), refusing connections meanwhile.
	if (probe) XCloseDisplay(probe);
	return started;
}

bool KovaGfxContext::HasDisplay() {
	const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
	return driver && strcmp(driver, "offscreen") != 0 && strcmp(driver, "dummy") != 0;
}

bool KovaGfxContext::CreateWindow(uint32_t width, uint32_t height, const char* title, std::string& error) {
	if (!StartVideo(true)) {
		error = std::string("no display (") + SDL_GetError() + ")";
		return false;
	}
	mVideoStarted = true;
	if (!HasDisplay()) {
		const char* driver = SDL_GetCurrentVideoDriver();
		error = std::string("no display (video driver ") + (driver ? driver : "none") + ")";
		Destroy();
		return false;
	}
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
	SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
	SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	if (!OpenWindowAndContext(width, height, title, error)) {
		// GLX can refuse a context it names the ES profile for (a frame buffer configuration
		// it will not pair with ES, say): EGL then, as where GLX has no ES profile. Closing the
		// window let go of SDL's GL library, so the next window loads it anew under the hint;
		// the hint goes back so a later window tries GLX first again.
		std::string glxError = error;
		SDL_SetHintWithPriority(SDL_HINT_OPENGL_ES_DRIVER, "1", SDL_HINT_OVERRIDE);
		bool opened = OpenWindowAndContext(width, height, title, error);
		SDL_ResetHint(SDL_HINT_OPENGL_ES_DRIVER);
		SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "0");
		if (!opened) {
			if (error != glxError) error = glxError + "; through EGL: " + error;
			Destroy();
			return false;
		}
	}
	SDL_GL_SetSwapInterval(mVsync ? 1 : 0);  // with vsync the display's refresh paces the frames
	// A window manager keeps the player's resizes within the limit (UpdateSize does without one).
	SDL_SetWindowMaximumSize(mWindow, (int)MAX_SIZE, (int)MAX_SIZE);
	int pixelWidth = 0, pixelHeight = 0;
	SDL_GL_GetDrawableSize(mWindow, &pixelWidth, &pixelHeight);
	mPointWidth = width;
	mPointHeight = height;
	mWidth = pixelWidth > 0 ? (uint32_t)pixelWidth : width;
	mHeight = pixelHeight > 0 ? (uint32_t)pixelHeight : height;
	return true;
}

bool KovaGfxContext::OpenWindowAndContext(uint32_t width, uint32_t height, const char* title, std::string& error) {
	mWindow = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, (int)width, (int)height,
	                           SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
	if (!mWindow) {
		error = std::string("cannot open a window (") + SDL_GetError() + ")";
		return false;
	}
	mGLContext = SDL_GL_CreateContext(mWindow);
	if (!mGLContext) {
		error = std::string("cannot create an OpenGL ES 2 context for the window (") + SDL_GetError() + ")";
		SDL_DestroyWindow(mWindow);  // and with it SDL's hold on the GL library, so a retry loads it anew
		mWindow = nullptr;
		return false;
	}
	SDL_GL_MakeCurrent(mWindow, mGLContext);
	// SDL does not say which it took; EGL knows whether the current context is one of its own.
	mWindowApi = eglGetCurrentContext() != EGL_NO_CONTEXT ? API_EGL : API_GLX;
	return true;
}

const char* KovaGfxContext::WindowApiName(WindowApi api) {
	switch (api) {
		case API_GLX: return "glx";
		case API_EGL: return "egl";
		case API_NONE: break;
	}
	return "none";
}

bool KovaGfxContext::SetWindow(const char* title, uint32_t width, uint32_t height) {
	if (width == 0 || height == 0 || width > MAX_SIZE || height > MAX_SIZE) return false;
	if (!mWindow) {
		if (!mHeadless.IsCreated() || !mHeadless.ResizeFrameBuffer(width, height)) return false;
		mWidth = mPointWidth = width;
		mHeight = mPointHeight = height;
		return true;
	}
	SDL_SetWindowTitle(mWindow, title ? title : "");
	// In full screen the window keeps the display's size; SDL takes the size as the window's
	// own, and so does the size restored when full screen ends.
	if (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN) {
		mWindowedWidth = width;
		mWindowedHeight = height;
	}
	SDL_SetWindowSize(mWindow, (int)width, (int)height);
	UpdateSize();
	return true;
}

bool KovaGfxContext::UpdateSize() {
	if (!mWindow) return false;
	int pointWidth = 0, pointHeight = 0, pixelWidth = 0, pixelHeight = 0;
	SDL_GetWindowSize(mWindow, &pointWidth, &pointHeight);
	if (pointWidth <= 0 || pointHeight <= 0) return false;
	SDL_GL_GetDrawableSize(mWindow, &pixelWidth, &pixelHeight);
	if (pixelWidth <= 0 || pixelHeight <= 0) {
		pixelWidth = pointWidth;
		pixelHeight = pointHeight;
	}
	if ((uint32_t)pointWidth > MAX_SIZE || (uint32_t)pointHeight > MAX_SIZE) {
		// Sized past the limit where no window manager keeps to it: the window goes back
		// within it, and the frame keeps to it whatever the drawable says meanwhile.
		int clampedWidth = std::min(pointWidth, (int)MAX_SIZE);
		int clampedHeight = std::min(pointHeight, (int)MAX_SIZE);
		if (!(SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN)) SDL_SetWindowSize(mWindow, clampedWidth, clampedHeight);
		pixelWidth = (int)((int64_t)pixelWidth * clampedWidth / pointWidth);
		pixelHeight = (int)((int64_t)pixelHeight * clampedHeight / pointHeight);
		pointWidth = clampedWidth;
		pointHeight = clampedHeight;
	}
	mPointWidth = (uint32_t)pointWidth;
	mPointHeight = (uint32_t)pointHeight;
	bool changed = mWidth != (uint32_t)pixelWidth || mHeight != (uint32_t)pixelHeight;
	mWidth = (uint32_t)pixelWidth;
	mHeight = (uint32_t)pixelHeight;
	if (changed && mGLContext) {
		// The driver gives the window's GL surface its new size at a swap: one now (of the
		// frame of the old size), so the next frame is drawn whole rather than cut to the old size.
		MakeCurrent();
		SDL_GL_SwapWindow(mWindow);
	}
	return changed;
}

void KovaGfxContext::SetFullscreen(bool fullscreen) {
	if (!mWindow) return;
	bool isFullscreen = (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
	if (fullscreen == isFullscreen) return;
	if (fullscreen) {
		mWindowedWidth = mPointWidth;
		mWindowedHeight = mPointHeight;
		SDL_GetWindowPosition(mWindow, &mWindowedX, &mWindowedY);
		SDL_SetWindowFullscreen(mWindow, SDL_WINDOW_FULLSCREEN_DESKTOP);
		// SDL reports the display's size at once, as if the window had it; a window manager
		// then gives it. Without one the window would keep its size, and the frame drawn at
		// the display's size would show only a corner: the host gives the window the size.
		mFilledDisplay = !HasWindowManager() && FillDisplay();
		return;
	}
	SDL_SetWindowFullscreen(mWindow, 0);
	// Back to the window's own size: without a window manager nothing else restores it.
	if (mWindowedWidth && mWindowedHeight) SDL_SetWindowSize(mWindow, (int)mWindowedWidth, (int)mWindowedHeight);
	if (mFilledDisplay) SDL_SetWindowPosition(mWindow, mWindowedX, mWindowedY);
	mFilledDisplay = false;
}

bool KovaGfxContext::HasWindowManager() const {
	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	if (!mWindow || !SDL_GetWindowWMInfo(mWindow, &info) || info.subsystem != SDL_SYSWM_X11) return true;
	Display* display = info.info.x11.display;
	int screen = DefaultScreen(display);
	// A window manager owns the selection WM_S<screen> (ICCCM), or names its check window on
	// the root window (EWMH).
	char selection[32];
	snprintf(selection, sizeof(selection), "WM_S%d", screen);
	if (XGetSelectionOwner(display, XInternAtom(display, selection, False)) != None) return true;
	Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
	if (check == None) return false;
	Atom type = None;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	bool named = XGetWindowProperty(display, RootWindow(display, screen), check, 0, 1, False, XA_WINDOW, &type, &format,
	                                &count, &after, &data) == Success &&
	             type == XA_WINDOW && count == 1;
	if (data) XFree(data);
	return named;
}

bool KovaGfxContext::FillDisplay() {
	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	SDL_Rect bounds;
	int display = SDL_GetWindowDisplayIndex(mWindow);
	if (!SDL_GetWindowWMInfo(mWindow, &info) || info.subsystem != SDL_SYSWM_X11 || display < 0 ||
	    SDL_GetDisplayBounds(display, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) {
		return false;
	}
	XMoveResizeWindow(info.info.x11.display, info.info.x11.window, bounds.x, bounds.y, (unsigned)bounds.w,
	                  (unsigned)bounds.h);
	// Done before the size-changed event that SDL queued is read: the window then has the size.
	XSync(info.info.x11.display, False);
	return true;
}

void KovaGfxContext::Destroy() {
	if (mGLContext) {
		SDL_GL_MakeCurrent(mWindow, nullptr);
		SDL_GL_DeleteContext(mGLContext);
		mGLContext = nullptr;
	}
	if (mWindow) {
		SDL_DestroyWindow(mWindow);
		mWindow = nullptr;
	}
	mWindowApi = API_NONE;
	if (mVideoStarted) {
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
		mVideoStarted = false;
	}
	mHeadless.Destroy();
	mWidth = mHeight = 0;
	mPointWidth = mPointHeight = 0;
}

int KovaGfxContext::GetDisplayDpi(int fallback) const {
	if (!mWindow) return fallback;
	float dpi = 0.0f;
	int display = SDL_GetWindowDisplayIndex(mWindow);
	if (display < 0 || SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) != 0 || !(dpi >= 1.0f && dpi < 10000.0f)) {
		return fallback;
	}
	return (int)dpi;
}

void KovaGfxContext::MakeCurrent() {
	if (mWindow && mGLContext && SDL_GL_GetCurrentContext() != mGLContext) SDL_GL_MakeCurrent(mWindow, mGLContext);
}

uint32_t KovaGfxContext::GetFrameBuffer() const { return mWindow ? 0 : mHeadless.GetFrameBuffer(); }

void KovaGfxContext::SetVsync(bool vsync) {
	mVsync = vsync;
	if (mWindow && mGLContext) SDL_GL_SetSwapInterval(vsync ? 1 : 0);
}

void KovaGfxContext::Present() {
	if (mWindow) SDL_GL_SwapWindow(mWindow);
	if (!IsCreated()) return;
	if (mFinishFrames) {
		glFinish();
	} else if (mHeadless.IsCreated()) {
		mHeadless.EndFrame();
	}
}

void KovaGfxContext::BeginFrame() {
	// Waiting here rather than at the end of the next frame keeps the driver's drawing beside
	// the simulation only: drawing one frame over another still being rasterised costs the
	// software rasteriser more than it saves.
	if (mHeadless.IsCreated()) mHeadless.WaitForFrame();
}

bool KovaGfxContext::ReadFrame(std::vector<uint8_t>& pixels) {
	if (!IsCreated()) return false;
	// The engine renders the view's buffer last, so it is the one bound; binding it again
	// keeps the engine's record of the binding true.
	glBindFramebuffer(GL_FRAMEBUFFER, GetFrameBuffer());
	USLeanArray<uint8_t> frame;
	if (!KOVAFrameBuffer::ReadPixelsTopDown(mWidth, mHeight, frame)) return false;
	pixels.assign(frame.Data(), frame.Data() + frame.Size());
	return true;
}
