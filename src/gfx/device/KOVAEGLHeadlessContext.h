// KOVAEGLHeadlessContext.h: an OpenGL ES 2 context without a window: EGL on Mesa's
// surfaceless platform (or, failing that, the first EGL device), made current with no
// surface and drawing into a frame buffer object of the requested size (RGBA8 colour,
// packed 24-bit depth and 8-bit stencil). Used by headless runs and by GL tests.
#pragma once
#include <GLES2/gl2.h>
#include <cstdint>
#include <string>

class KOVAEGLHeadlessContext {
	void* mContext = nullptr;  ///< EGLContext
	/// EGLSyncKHR after the last frame ended: waited on and destroyed by the next EndFrame or by
	/// Destroy; null when no frame is in flight.
	void* mFrameFence = nullptr;
	GLuint mFrameBuffer = 0;
	GLuint mColorBuffer = 0;
	GLuint mDepthStencilBuffer = 0;
	uint32_t mWidth = 0;
	uint32_t mHeight = 0;
	std::string mError;

	bool CreateFrameBuffer(uint32_t width, uint32_t height);
	void DeleteFrameBuffer();

public:
	KOVAEGLHeadlessContext() = default;
	/// Destroys the context (Destroy).
	~KOVAEGLHeadlessContext();
	KOVAEGLHeadlessContext(const KOVAEGLHeadlessContext&) = delete;
	KOVAEGLHeadlessContext& operator=(const KOVAEGLHeadlessContext&) = delete;

	/// Creates the context, makes it current on this thread and binds a new frame buffer of
	/// width x height pixels. False (with GetError) when no EGL display or context can be had.
	bool Create(uint32_t width, uint32_t height);
	/// Releases the frame buffer and the context; the thread is left with no current context.
	void Destroy();
	/// Makes this context current on the calling thread again.
	bool MakeCurrent();
	bool IsCreated() const { return mContext != nullptr; }

	/// Gives the frame buffer a new size (same GL name, contents undefined). False when
	/// there is none or the driver refuses the size.
	bool ResizeFrameBuffer(uint32_t width, uint32_t height);
	/// The GL name of the frame buffer object that stands in for a window.
	GLuint GetFrameBuffer() const { return mFrameBuffer; }
	uint32_t GetWidth() const { return mWidth; }
	uint32_t GetHeight() const { return mHeight; }
	const std::string& GetError() const { return mError; }

	/// Ends a frame: fences it and hands it to the driver, which draws it while the caller
	/// prepares the next. At most one frame is in flight: a frame still unwaited for is waited
	/// for first. Where the display has no fence syncs, finishes the frame (glFinish).
	void EndFrame();
	/// Waits until the frame in flight, if any, is drawn: call it before drawing the next frame
	/// (the driver's queue and memory would grow with every frame drawn over one in flight).
	void WaitForFrame();
	/// Whether EndFrame fences frames (the display offers EGL_KHR_fence_sync) rather than
	/// finishing each one.
	static bool HasFrameFences();

	/// Whether an EGL display for headless rendering can be opened in this process.
	static bool IsAvailable();
};
