// KOVAEGLHeadlessContext.cpp: the EGL display is opened once per process and shared by
// every headless context (opening and closing it per context costs more than the context).
// The frame buffer calls go to GL directly: this is the host's surface, not engine drawing.
#include <gfx/device/KOVAEGLHeadlessContext.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2ext.h>
#include <cstdio>
#include <cstring>

namespace {

// Provides OpenGL ES 2 rendering without a window, on one display that all contexts share. The
// first query or creation opens the display and records the outcome, and later calls reuse that
// outcome, failure included. Each context draws into its own frame buffer object; EndFrame leaves
// a fence behind, which WaitForFrame or the next EndFrame waits on and destroys. GL calls act on
// whichever context is current, so MakeCurrent must come first when several contexts are in use.
struct SharedDisplay {
	EGLDisplay mDisplay = EGL_NO_DISPLAY;
	EGLConfig mConfig = nullptr;
	bool mTried = false;
	// Fence syncs (EGL_KHR_fence_sync); all null when the display lacks them.
	PFNEGLCREATESYNCKHRPROC mCreateSync = nullptr;
	PFNEGLCLIENTWAITSYNCKHRPROC mClientWaitSync = nullptr;
	PFNEGLDESTROYSYNCKHRPROC mDestroySync = nullptr;
	std::string mError;
};

SharedDisplay& GetShared() {
	static SharedDisplay sShared;
	return sShared;
}

// Accepts whole space-separated names only, because strstr also finds a name inside a longer one:
// a search for EGL_KHR_fence_sync would hit EGL_KHR_fence_sync_x, but the character after the
// match is an underscore, so the search goes on.
bool HasExtension(const char* list, const char* name) {
	if (!list) return false;
	size_t length = strlen(name);
	for (const char* p = list; (p = strstr(p, name)) != nullptr; p += length) {
		// Testing for the start of the list first keeps p[-1] from reading before it.
		bool startOk = p == list || p[-1] == ' ';
		bool endOk = p[length] == ' ' || p[length] == '\0';
		if (startOk && endOk) return true;
	}
	return false;
}

// Returns the first display that also initialises, trying the surfaceless platform and then up to
// eight devices in the order EGL lists them. The display comes back initialised, so a caller that
// gives up on it has to terminate it.
EGLDisplay OpenPlatformDisplay(const char* clientExtensions) {
	auto getPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
	if (!getPlatformDisplay) return EGL_NO_DISPLAY;

	if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
		EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
		if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
	}
	if (HasExtension(clientExtensions, "EGL_EXT_platform_device")) {
		auto queryDevices = (PFNEGLQUERYDEVICESEXTPROC)eglGetProcAddress("eglQueryDevicesEXT");
		EGLDeviceEXT devices[8];
		EGLint count = 0;
		if (queryDevices && queryDevices(8, devices, &count)) {
			for (EGLint i = 0; i < count; ++i) {
				EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
				if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
			}
		}
	}
	return EGL_NO_DISPLAY;
}

bool OpenSharedDisplay() {
	SharedDisplay& shared = GetShared();
	if (shared.mTried) return shared.mDisplay != EGL_NO_DISPLAY;
	// Set before the attempt so that a failure is remembered too: mDisplay then stays
	// EGL_NO_DISPLAY and mError keeps the reason for each later Create.
	shared.mTried = true;

	// Asking without a display yields the client extensions; a null answer counts as an empty list
	// in HasExtension.
	const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
	EGLDisplay display = OpenPlatformDisplay(clientExtensions);
	if (display == EGL_NO_DISPLAY) {
		shared.mError = "no EGL display for headless rendering (surfaceless or device platform)";
		return false;
	}
	if (!eglBindAPI(EGL_OPENGL_ES_API)) {
		shared.mError = "EGL cannot bind the OpenGL ES API";
		eglTerminate(display);
		return false;
	}
	const EGLint attributes[] = {
		EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
		EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
		EGL_NONE,
	};
	EGLConfig config = nullptr;
	EGLint count = 0;
	if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) {
		// A surfaceless context needs no config when the display offers configless contexts.
		const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
		if (!HasExtension(extensions, "EGL_KHR_no_config_context") && !HasExtension(extensions, "EGL_MESA_configless_context")) {
			shared.mError = "EGL offers no OpenGL ES 2 configuration";
			eglTerminate(display);
			return false;
		}
		// The null config makes Create pass EGL_NO_CONFIG_KHR.
		config = nullptr;
	}
	// Stored only after the checks above have passed, because a display in mDisplay is what later
	// calls take as success.
	shared.mDisplay = display;
	shared.mConfig = config;
	if (HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_fence_sync")) {
		auto createSync = (PFNEGLCREATESYNCKHRPROC)eglGetProcAddress("eglCreateSyncKHR");
		auto clientWaitSync = (PFNEGLCLIENTWAITSYNCKHRPROC)eglGetProcAddress("eglClientWaitSyncKHR");
		auto destroySync = (PFNEGLDESTROYSYNCKHRPROC)eglGetProcAddress("eglDestroySyncKHR");
		// The three functions are stored together or not at all, so testing mCreateSync alone
		// tells whether fences work.
		if (createSync && clientWaitSync && destroySync) {
			shared.mCreateSync = createSync;
			shared.mClientWaitSync = clientWaitSync;
			shared.mDestroySync = destroySync;
		}
	}
	return true;
}

} // namespace

KOVAEGLHeadlessContext::~KOVAEGLHeadlessContext() { Destroy(); }

bool KOVAEGLHeadlessContext::IsAvailable() { return OpenSharedDisplay(); }

bool KOVAEGLHeadlessContext::HasFrameFences() { return OpenSharedDisplay() && GetShared().mCreateSync; }

void KOVAEGLHeadlessContext::EndFrame() {
	if (!mContext) return;
	SharedDisplay& shared = GetShared();
	// The new fence stays in a local until the older frame is done, because WaitForFrame waits on
	// mFrameFence and clears it.
	EGLSyncKHR fence = shared.mCreateSync ? shared.mCreateSync(shared.mDisplay, EGL_SYNC_FENCE_KHR, nullptr)
	                                      : EGL_NO_SYNC_KHR;
	// Never two frames in flight: a frame the caller did not wait for is waited for now.
	WaitForFrame();
	if (fence == EGL_NO_SYNC_KHR) {
		glFinish();  // no fence to wait on later: the frame is finished now
		return;
	}
	// The driver draws this frame while the caller goes on.
	glFlush();
	mFrameFence = fence;
}

void KOVAEGLHeadlessContext::WaitForFrame() {
	if (!mFrameFence) return;
	SharedDisplay& shared = GetShared();
	// The flush bit makes sure the fence itself reaches the driver; without it a wait with no time
	// limit could hang on an unsent command.
	shared.mClientWaitSync(shared.mDisplay, (EGLSyncKHR)mFrameFence, EGL_SYNC_FLUSH_COMMANDS_BIT_KHR, EGL_FOREVER_KHR);
	shared.mDestroySync(shared.mDisplay, (EGLSyncKHR)mFrameFence);
	mFrameFence = nullptr;
}

bool KOVAEGLHeadlessContext::Create(uint32_t width, uint32_t height) {
	// Any earlier context goes first, so one object never owns two and Create can be called again.
	Destroy();
	mError.clear();
	if (!OpenSharedDisplay()) {
		mError = GetShared().mError;
		return false;
	}
	SharedDisplay& shared = GetShared();
	// The bound API is per-thread state in EGL, so the binding made when the display was opened
	// does not cover a Create on another thread.
	eglBindAPI(EGL_OPENGL_ES_API);
	const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
	EGLContext context = eglCreateContext(shared.mDisplay, shared.mConfig ? shared.mConfig : EGL_NO_CONFIG_KHR,
	                                      EGL_NO_CONTEXT, attributes);
	if (context == EGL_NO_CONTEXT) {
		char text[64];
		snprintf(text, sizeof(text), "EGL cannot create an OpenGL ES 2 context (0x%x)", (unsigned)eglGetError());
		mError = text;
		return false;
	}
	if (!eglMakeCurrent(shared.mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
		mError = "EGL cannot make a context current without a surface";
		eglDestroyContext(shared.mDisplay, context);
		return false;
	}
	// Stored before the frame buffer is made, because Destroy returns early without a context and
	// could not clean up a half-built one. The error text survives that Destroy.
	mContext = context;
	if (!CreateFrameBuffer(width, height)) {
		Destroy();
		return false;
	}
	return true;
}

bool KOVAEGLHeadlessContext::ResizeFrameBuffer(uint32_t width, uint32_t height) {
	if (!mFrameBuffer || width == 0 || height == 0) return false;
	// An unchanged size returns before any GL call, so the contents are kept in that case.
	if (width == mWidth && height == mHeight) return true;
	// New storage for the same buffers: the frame buffer keeps its name, which the engine holds.
	glBindRenderbuffer(GL_RENDERBUFFER, mColorBuffer);
	glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, (GLsizei)width, (GLsizei)height);
	glBindRenderbuffer(GL_RENDERBUFFER, mDepthStencilBuffer);
	glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, (GLsizei)width, (GLsizei)height);
	glBindRenderbuffer(GL_RENDERBUFFER, 0);
	if (glGetError() != GL_NO_ERROR) {
		mError = "cannot resize the headless frame buffer";
		return false;
	}
	// The recorded size changes only once GL has reported no error for the new storage.
	mWidth = width;
	mHeight = height;
	return true;
}

// On success the new frame buffer stays bound with a viewport that covers it. On failure the names
// generated so far stay in the members, for Destroy to release.
bool KOVAEGLHeadlessContext::CreateFrameBuffer(uint32_t width, uint32_t height) {
	if (width == 0 || height == 0) {
		mError = "a headless frame buffer needs a size";
		return false;
	}
	glGenFramebuffers(1, &mFrameBuffer);
	glBindFramebuffer(GL_FRAMEBUFFER, mFrameBuffer);
	glGenRenderbuffers(1, &mColorBuffer);
	glBindRenderbuffer(GL_RENDERBUFFER, mColorBuffer);
	glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, (GLsizei)width, (GLsizei)height);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mColorBuffer);
	// Depth and stencil share one packed buffer: some drivers refuse separate ones.
	glGenRenderbuffers(1, &mDepthStencilBuffer);
	glBindRenderbuffer(GL_RENDERBUFFER, mDepthStencilBuffer);
	glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, (GLsizei)width, (GLsizei)height);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepthStencilBuffer);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mDepthStencilBuffer);
	glBindRenderbuffer(GL_RENDERBUFFER, 0);
	GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	if (status != GL_FRAMEBUFFER_COMPLETE) {
		char text[64];
		snprintf(text, sizeof(text), "headless frame buffer incomplete (0x%x)", (unsigned)status);
		mError = text;
		return false;
	}
	mWidth = width;
	mHeight = height;
	glViewport(0, 0, (GLsizei)width, (GLsizei)height);
	return true;
}

// Needs the owning context to be current, since GL would otherwise delete objects of the same
// names in another one.
void KOVAEGLHeadlessContext::DeleteFrameBuffer() {
	if (mFrameBuffer) glDeleteFramebuffers(1, &mFrameBuffer);
	if (mColorBuffer) glDeleteRenderbuffers(1, &mColorBuffer);
	if (mDepthStencilBuffer) glDeleteRenderbuffers(1, &mDepthStencilBuffer);
	mFrameBuffer = mColorBuffer = mDepthStencilBuffer = 0;
	mWidth = mHeight = 0;
}

bool KOVAEGLHeadlessContext::MakeCurrent() {
	if (!mContext) return false;
	return eglMakeCurrent(GetShared().mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, (EGLContext)mContext) == EGL_TRUE;
}

void KOVAEGLHeadlessContext::Destroy() {
	if (!mContext) return;
	EGLDisplay display = GetShared().mDisplay;
	// The fence has to be waited on and destroyed while mContext is still valid.
	WaitForFrame();
	// If the context cannot be made current, the explicit deletion is skipped; its unshared
	// objects go with the context.
	if (MakeCurrent()) DeleteFrameBuffer();
	// EGL puts off destroying a context that is still current, so it is released from this thread
	// first.
	eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
	eglDestroyContext(display, (EGLContext)mContext);
	mContext = nullptr;
	// Repeats the reset for the case where DeleteFrameBuffer did not run.
	mFrameBuffer = mColorBuffer = mDepthStencilBuffer = 0;
	mWidth = mHeight = 0;
}
