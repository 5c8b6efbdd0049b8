// KovaGfxContext.h: the host's OpenGL ES 2 context: an SDL2 window when a display exists and
// a window is wanted, otherwise an EGL surfaceless context drawing into a frame buffer
// object. Made before the engine probes the context; destroyed after the engine shuts down.
#pragma once
#include <gfx/device/KOVAEGLHeadlessContext.h>
#include <SDL.h>
#include <cstdint>
#include <string>
#include <vector>

class KovaGfxContext {
	SDL_Window* mWindow = nullptr;
	SDL_GLContext mGLContext = nullptr;
	bool mVideoStarted = false;
	KOVAEGLHeadlessContext mHeadless;
	uint32_t mWidth = 0;
	uint32_t mHeight = 0;

	bool CreateWindow(uint32_t width, uint32_t height, std::string& error);

public:
	KovaGfxContext() = default;
	~KovaGfxContext();
	KovaGfxContext(const KovaGfxContext&) = delete;
	KovaGfxContext& operator=(const KovaGfxContext&) = delete;

	/// A window of width x height when wantWindow and a display exists, else a headless
	/// context with a frame buffer of that size. False (with error) when neither works.
	/// note receives why a wanted window was not made (empty when it was).
	bool Create(bool wantWindow, uint32_t width, uint32_t height, std::string& note, std::string& error);
	void Destroy();

	bool IsWindowed() const { return mWindow != nullptr; }
	bool IsCreated() const { return mWindow != nullptr || mHeadless.IsCreated(); }
	/// The GL frame buffer the engine draws the frame into (0: the window's own).
	uint32_t GetFrameBuffer() const;
	uint32_t GetWidth() const { return mWidth; }
	uint32_t GetHeight() const { return mHeight; }
	/// Shows the frame (swaps the window's buffers; nothing headless).
	void Present();
	/// Reads the frame just rendered (before Present) as RGBA8 rows, the top row first.
	bool ReadFrame(std::vector<uint8_t>& pixels);
};
