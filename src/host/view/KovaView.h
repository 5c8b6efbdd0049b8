// KovaView.h: the engine view. Owns one engine context: starts the engine in its fixed
// order, runs scripts in it, drives one frame per display refresh while its frame loop runs
// (the display link's part), feeds it input through its router, pauses and resumes it, and removes the
// context when it goes. Draws into the host's GL context, which it does not own.
#pragma once
#include <host/input/KovaInputRouter.h>
#include <host/input/KovaKeyInput.h>
#include <host/input/KovaMouseInput.h>
#include <host/input/KovaTouchInput.h>
#include <host/overlay/KovaOverlay.h>
#include <platform/app/KOVAAppInfo.h>
#include <SDL.h>
#include <cstdint>
#include <vector>

class KovaGfxContext;
class KovaOverlayLayer;

/// The screen as the engine is told of it.
struct KovaScreen {
	uint32_t mPointWidth = 320;   ///< window size in points
	uint32_t mPointHeight = 480;
	uint32_t mPixelWidth = 320;   ///< frame buffer size in pixels
	uint32_t mPixelHeight = 480;
	float mScale = 1.0f;          ///< pixels per point
	int mDpi = 96;
	uint32_t mFrameBuffer = 0;    ///< the GL frame buffer the engine draws the screen into
};

class KovaView {
	int mAku = 0;                   ///< the engine context (0 until KovaInit)
	double mAnimInterval = 0.0;     ///< refreshes per frame; 1 once the engine started
	bool mAnimating = false;        ///< the frame loop runs
	KovaGfxContext* mGfx;           ///< not owned; null: nothing to draw into
	KovaScreen mScreen;
	KovaTouchInput mTouch;
	KovaMouseInput mMouse;
	KovaKeyInput mKeys;
	KovaInputRouter mInput{mTouch, mMouse, mKeys};  ///< the field is the engine's; the host adds its alerts
	KovaOverlay mOverlay;
	std::vector<KovaOverlayLayer*> mOverlayLayers;  ///< not owned; each outlives the view or is removed
	bool mCaptureFrames = false;
	bool mHaveFrame = false;
	void DrawOverlay();
	std::vector<uint8_t> mFrame;    ///< the last frame, when captured

public:
	explicit KovaView(KovaGfxContext* gfx);
	/// Removes the view's context (nothing when the engine already shut down).
	~KovaView();
	KovaView(const KovaView&) = delete;
	KovaView& operator=(const KovaView&) = delete;

	/// The engine start-up, in this order: new context (the view as its user data), the Lua
	/// extension modules, the audio classes, the input configuration "iPhone" (device
	/// "device": compass, level, location, touch, then the desktop's keyboard, pointer, mouse
	/// buttons and wheel), display resolution and density, view size,
	/// default frame buffer, GL probe, the platform classes and environment, the built-in
	/// Lua library "@kova.lua". Returns the context id.
	int KovaInit(const KOVAAppInfo& app, const KovaScreen& screen);
	/// Selects the view's context and runs a script file: 0, -1 when missing, else the Lua status.
	int Run(const char* file);

	/// One frame: the input an overlay took released for the game, the platform's per-frame
	/// work, one engine update, then DrawView.
	void OnUpdateAnim();
	/// Binds the view's frame buffer, renders, draws the visible overlay layers over the
	/// frame, reads the frame back when asked, presents.
	void DrawView();
	/// Draws layer over every frame while it is visible (after the layers added before it).
	void AddOverlayLayer(KovaOverlayLayer* layer) { mOverlayLayers.push_back(layer); }
	void RemoveOverlayLayer(KovaOverlayLayer* layer);
	KovaOverlay& GetOverlay() { return mOverlay; }

	/// The engine's open-window callback (KOVASim.openWindow): the window takes the title and
	/// the size in points; the engine hears of the drawable's size in pixels. Headless, the
	/// off-screen frame buffer takes the size.
	/// Opens or resizes the window to a size as a script asked for it, in points; a size it
	/// cannot give (not finite, or outside 1 to MAX_SIZE a side) is refused with a log line
	/// that shows the asked values.
	void OpenWindow(const char* title, double width, double height);
	/// The engine's full-screen callbacks.
	void SetFullscreen(bool fullscreen);
	/// After the window changed size: touches map onto the new size and the engine resizes
	/// its view (raising EVENT_RESIZE).
	void OnResize();

	/// Pausing pauses the simulation, then stops the frame loop; resuming starts the loop,
	/// then resumes the simulation.
	void Pause(bool paused);
	void StartAnimation();
	void StopAnimation();
	bool IsAnimating() const { return mAnimating; }

	/// Routes one event in the view's context (KovaInputRouter): the game's mouse and finger
	/// events become touches, the mouse also the pointer, buttons and wheel, and its key events
	/// keys. Returns who got it.
	KovaInputRouter::Owner HandleInputEvent(const SDL_Event& event);
	/// The touches in progress end as one cancel on the touch sensor.
	void TouchesCancelled() { mTouch.CancelAll(); }
	KovaTouchInput& GetTouchInput() { return mTouch; }
	KovaMouseInput& GetMouseInput() { return mMouse; }
	KovaKeyInput& GetKeyInput() { return mKeys; }
	KovaInputRouter& GetInputRouter() { return mInput; }

	int GetContext() const { return mAku; }
	const KovaScreen& GetScreen() const { return mScreen; }

	/// Keep each rendered frame (RGBA8, top row first) for GetLastFrame.
	void SetCaptureFrames(bool capture) { mCaptureFrames = capture; }
	/// Keeps the frame the frame buffer holds now for GetLastFrame: headless, the last frame
	/// drawn (a window's is gone once shown). False when it cannot be read.
	bool CaptureFrame();
	bool HasFrame() const { return mHaveFrame; }
	const std::vector<uint8_t>& GetLastFrame() const { return mFrame; }
};
