// KovaView.cpp: the engine's start-up order and one frame of the desktop host.
#include <host/view/KovaView.h>
#include <host/view/KovaParticlePreset.h>
#include <host/input/KovaTextFieldKeys.h>
#include <aku/AKUParticles.h>
#include <host/view/KovaGfxContext.h>
#include <host/app/KovaSystemLog.h>
#include "luabc/kova.h"
#include <audio/lua/AKUAudio.h>
#include <aku/AKU.h>
#include <aku/AKUModules.h>
#include <aku/AKUPlatform.h>
#include <host/overlay/KovaOverlayLayer.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <GLES2/gl2.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The engine's host callbacks run inside the view's context, whose user data is the view.
KovaView* CurrentView() { return static_cast<KovaView*>(AKUGetUserData()); }

void OnOpenWindow(const char* title, double width, double height) {
	if (KovaView* view = CurrentView()) view->OpenWindow(title, width, height);
}

void OnEnterFullscreen() {
	if (KovaView* view = CurrentView()) view->SetFullscreen(true);
}

void OnExitFullscreen() {
	if (KovaView* view = CurrentView()) view->SetFullscreen(false);
}

} // namespace

KovaView::KovaView(KovaGfxContext* gfx) : mGfx(gfx) {
	mInput.SetField({KovaTextFieldKeys::FieldIsUp, KovaTextFieldKeys::HandleEvent});
}

KovaView::~KovaView() {
	StopAnimation();
	if (mGfx && mGfx->IsCreated()) {
		mGfx->MakeCurrent();
		mOverlay.ReleaseGL();
	}
	if (mAku) AKURemoveContext(mAku);
	mAku = 0;
}

/// Lua type: KOVADesktopDevice : KOVAInputDevice
/// Area: Input
/// The desktop host's one input device, KOVAInputMgr.device, and its sensors: the phone
/// host's five first (so phone games run unchanged), then the mouse's five.
/// Made by: KOVAInputMgr.device
/// Field: compass: KOVACompassSensor: the compass heading, as phone games read it
/// Field: level: KOVAMotionSensor: the accelerometer, as phone games read it
/// Field: location: KOVALocationSensor: the geographic location, as phone games read it
/// Field: touch: KOVATouchSensor: touches; the mouse's left button is a touch too
/// Field: keyboard: KOVAKeyboardSensor: the keyboard, keys by code (KOVAKeyboard names them)
/// Field: pointer: KOVAPointerSensor: the mouse pointer in pixels, with or without a button down
/// Field: mouseLeft: KOVAButtonSensor: the mouse's left button
/// Field: mouseRight: KOVAButtonSensor: the mouse's right button
/// Field: mouseMiddle: KOVAButtonSensor: the mouse's middle button
/// Field: wheel: KOVAWheelSensor: the mouse wheel in notches, positive away from the player
int KovaView::KovaInit(const KOVAAppInfo& app, const KovaScreen& screen) {
	mScreen = screen;
	mTouch.SetScale(screen.mScale);
	mTouch.SetWindowSize((float)screen.mPointWidth, (float)screen.mPointHeight);
	mMouse.SetScale(screen.mScale);

	mAku = AKUNewContext();
	AKUAttachUserData(this);
	AKUSetOpenWindowCallback(OnOpenWindow);
	AKUSetEnterFullscreenCallback(OnEnterFullscreen);
	AKUSetExitFullscreenCallback(OnExitFullscreen);

	// The Lua extension modules, in this order, before anything runs a script.
	AKUOpenLuaSql();
	AKUOpenLuaCurl();
	AKUOpenLuaCrypto();
	AKUOpenLuaSocket();
	AKUOpenCharsetAndPack();
	AKUOpenSqlite();

	AKUInitOrvo();
	AKUInitAudioSampler();

	// The phone host's input configuration, so game scripts find the same device and sensors,
	// and the desktop's keyboard and mouse after them.
	AKUNameInputConfiguration("iPhone");
	AKUAllocInputDevices(1);
	AKUNameInputDevice(0, "device");
	AKUAllocDeviceSensors(0, KovaMouseInput::SENSOR_END);
	AKUAddCompassSensor(0, 0, "compass");
	AKUAddLevelSensor(0, 1, "level");
	AKUAddLocationSensor(0, 2, "location");
	AKUAddTouchSensor(0, 3, "touch");
	AKUAddKeyboardSensor(KovaKeyInput::KEYBOARD_DEVICE, KovaKeyInput::KEYBOARD_SENSOR, "keyboard");
	KovaMouseInput::DefineSensors();

	AKUSetDisplayResolution((int)(screen.mPointWidth * screen.mScale), (int)(screen.mPointHeight * screen.mScale));
	AKUSetDisplayDpi(screen.mDpi);
	AKUResizeView((int)screen.mPixelWidth, (int)screen.mPixelHeight);
	AKUIosSetDefaultFrameBuffer(screen.mFrameBuffer);
	AKUProbeGfxContext();
	AKUSetWhiteDefaultTexture();

	// One frame per display refresh. The desktop has no motion sensors to start here.
	mAnimInterval = 1.0;

	AKUIosInit(app);
	KovaKeyInput::PreloadKeyNames(AKUGetMainLuaState());
	AKURunMemoryChunk(luaJIT_BC_kova, (int)luaJIT_BC_kova_SIZE);
	// The host's particle preset, published once the library chunk has run.
	AKUSetParticlePreset(KovaParticlePreset::TABLE_NAME, KovaParticlePreset::KEY, nullptr,
	                     KovaParticlePreset::TestParticleRender, KovaParticlePreset::REGISTER_COUNT);
	return mAku;
}

int KovaView::Run(const char* file) {
	AKUSelectContext(mAku);
	return AKURunScriptFile(file);
}

void KovaView::OnUpdateAnim() {
	if (mGfx) mGfx->MakeCurrent();
	AKUSelectContext(mAku);
	mInput.Update();
	AKUIosUpdate();
	AKUUpdate();
	DrawView();
}

void KovaView::DrawView() {
	if (mGfx && mGfx->IsCreated()) {
		mGfx->MakeCurrent();
		mGfx->BeginFrame();
		glBindFramebuffer(GL_FRAMEBUFFER, mScreen.mFrameBuffer);
	}
	AKUSelectContext(mAku);
	AKURender();
	if (!mGfx || !mGfx->IsCreated()) return;
	DrawOverlay();
	// The frame is read before it is shown: a window's buffer is undefined after a swap.
	if (mCaptureFrames) mHaveFrame = mGfx->ReadFrame(mFrame);
	mGfx->Present();
}

bool KovaView::CaptureFrame() {
	if (!mGfx || !mGfx->IsCreated()) return false;
	mGfx->MakeCurrent();
	mHaveFrame = mGfx->ReadFrame(mFrame);
	return mHaveFrame;
}

namespace {

// A size as the script gave it: the shortest text that reads back as the same number, whole
// numbers in full, NaN without the sign the C library may give it.
std::string AskedSize(double value) {
	if (std::isnan(value)) return "nan";
	char text[64];
	snprintf(text, sizeof text, "%.15g", value);
	if (strtod(text, nullptr) != value) snprintf(text, sizeof text, "%.17g", value);
	return text;
}

} // namespace

void KovaView::OpenWindow(const char* title, double askedWidth, double askedHeight) {
	// Truncated toward zero as a cast would, once known to be in range.
	auto points = [](double v) { return v >= 1.0 && v < KovaGfxContext::MAX_SIZE + 1.0 ? (uint32_t)v : 0u; };
	uint32_t width = points(askedWidth), height = points(askedHeight);
	if (!mGfx || width == 0 || height == 0 || !mGfx->SetWindow(title, width, height)) {
		KovaSystemLog("kova: cannot give the window %sx%s points (1 to %u a side)", AskedSize(askedWidth).c_str(),
		              AskedSize(askedHeight).c_str(), KovaGfxContext::MAX_SIZE);
		// openWindow sized the engine's view before asking: it goes back, quietly, to the
		// frame's own size, which did not change.
		AKUSelectContext(mAku);
		if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) {
			device->SetBufferSize(mScreen.mPixelWidth, mScreen.mPixelHeight);
		}
		return;
	}
	KovaSystemLog("kova: window \"%s\" %ux%u points, %ux%u pixels", title ? title : "", mGfx->GetPointWidth(),
	              mGfx->GetPointHeight(), mGfx->GetWidth(), mGfx->GetHeight());
	OnResize();
}

void KovaView::SetFullscreen(bool fullscreen) {
	// The engine hears of the new size from the window's size-changed event, once the window
	// has it, never from what was asked for.
	if (mGfx && mGfx->IsWindowed()) mGfx->SetFullscreen(fullscreen);
}

void KovaView::OnResize() {
	if (!mGfx || !mGfx->IsCreated()) return;
	bool resolutionChanged = mScreen.mPixelWidth != mGfx->GetWidth() || mScreen.mPixelHeight != mGfx->GetHeight();
	mScreen.mPointWidth = mGfx->GetPointWidth();
	mScreen.mPointHeight = mGfx->GetPointHeight();
	mScreen.mPixelWidth = mGfx->GetWidth();
	mScreen.mPixelHeight = mGfx->GetHeight();
	mScreen.mScale = mGfx->GetScale();
	mTouch.SetScale(mScreen.mScale);
	mTouch.SetWindowSize((float)mScreen.mPointWidth, (float)mScreen.mPointHeight);
	mMouse.SetScale(mScreen.mScale);
	if (!mAku) return;
	AKUSelectContext(mAku);
	// The environment's resolution first, so a resize listener building a screen-sized layer
	// (kova.ScreenLayer.new) finds the new size there.
	if (resolutionChanged) AKUSetDisplayResolution((int)mScreen.mPixelWidth, (int)mScreen.mPixelHeight);
	AKUResizeView((int)mScreen.mPixelWidth, (int)mScreen.mPixelHeight);
}

void KovaView::DrawOverlay() {
	bool visible = false;
	for (KovaOverlayLayer* layer : mOverlayLayers) visible = visible || layer->NeedsDraw();
	if (!visible) return;
	if (!mOverlay.Begin(mGfx->GetWidth(), mGfx->GetHeight(), mGfx->GetScale(), mScreen.mFrameBuffer)) return;
	float width = (float)mGfx->GetPointWidth(), height = (float)mGfx->GetPointHeight();
	for (KovaOverlayLayer* layer : mOverlayLayers) {
		if (layer->NeedsDraw()) layer->Draw(mOverlay, width, height);
	}
	mOverlay.End();
}

void KovaView::RemoveOverlayLayer(KovaOverlayLayer* layer) {
	mOverlayLayers.erase(std::remove(mOverlayLayers.begin(), mOverlayLayers.end(), layer), mOverlayLayers.end());
}

KovaInputRouter::Owner KovaView::HandleInputEvent(const SDL_Event& event) {
	AKUSelectContext(mAku);
	return mInput.Dispatch(event);
}

void KovaView::Pause(bool paused) {
	AKUSelectContext(mAku);
	if (paused) {
		AKUSetPaused(1);
		StopAnimation();
	} else {
		StartAnimation();
		AKUSetPaused(0);
	}
}

void KovaView::StartAnimation() {
	if (mAnimating) return;
	mAnimating = mAnimInterval >= 1.0;
}

void KovaView::StopAnimation() {
	mAnimating = false;
}
