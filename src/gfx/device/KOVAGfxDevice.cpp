// KOVAGfxDevice.cpp: context detection, the state cache, texture units, frame buffer,
// scissor and viewport, colours, the resource list and the deletion queue, and the device's
// Lua class. The vertex batch is in KOVAGfxDeviceBatch.cpp.
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/device/KOVAGLBackend.h>
#include <gfx/render/KOVAFrameBuffer.h>
#include <gfx/resources/KOVAGfxResource.h>
#include <gfx/textures/KOVAMultiTexture.h>
#include <gfx/textures/KOVATexture.h>
#include <gfx/textures/KOVATextureList.h>
#include <gfx/shaders/KOVAShader.h>
#include <gfx/shaders/KOVAShaderMgr.h>
#include <gfx/vertex/KOVAVertexFormat.h>
#include <core/files/heap.h>
#include <core/log/KOVALogMgr.h>
#include <core/log/KOVAMessageCatalog.h>
#include <core/registry/KOVAShortCuts.h>
#include <algorithm>
#include <cmath>
#include <cstring>

bool KOVAGfxDevice::sScissorEnabled = false;

namespace {

// glGetError loops stop here: a broken driver must not hang the frame.
constexpr uint32_t kMaxErrorsRead = 64;

const char* GetErrorName(GLenum error) {
	switch (error) {
		case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
		case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
		case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
		case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
		default: return "";
	}
}

uint32_t PackChannel(float value) {
	// NaN fails both comparisons and packs as 0.
	if (!(value > 0.0f)) return 0;
	if (value >= 1.0f) return 255;
	return (uint32_t)(value * 255.0f);
}

int DigitAt(const STLString& text, size_t index) {
	if (index >= text.size()) return 0;
	char c = text[index];
	return c >= '0' && c <= '9' ? c - '0' : 0;
}

} // namespace

KOVAGfxDevice::KOVAGfxDevice() {
	RTTI_BEGIN(KOVAGfxDevice)
		RTTI_EXTEND(KOVAGlobalEventSource)
	RTTI_END

	mCpuVertexTransformMtx.Ident();
	for (uint32_t i = 0; i < VTX_TOTAL_TRANSFORMS; ++i) {
		mVertexTransforms[i].Ident();
		mVertexTransformCache[i].Ident();
		mVertexTransformCacheValid[i] = false;
	}
	mUVTransform.Ident();
	mBillboardMtx.Ident();

	mAmbientColor.Set(1.0f, 1.0f, 1.0f, 1.0f);
	mPenColor.Set(1.0f, 1.0f, 1.0f, 1.0f);
	mFinalColor.Set(1.0f, 1.0f, 1.0f, 1.0f);
	mScissorRect.mXMin = mScissorRect.mXMax = mScissorRect.mYMin = mScissorRect.mYMax = 0.0f;
	mViewRect = mScissorRect;

	mBuffer = (uint8_t*)heap_malloc(BATCH_SIZE);
	if (mBuffer) memset(mBuffer, 0, BATCH_SIZE);
	mSize = mBuffer ? BATCH_SIZE : 0;

	UpdateViewVolume();

	mDefaultFrameBuffer = new KOVAFrameBuffer();
	RetainHeldObject(mDefaultFrameBuffer);
	mFrameBuffer = mDefaultFrameBuffer;
}

KOVAGfxDevice::~KOVAGfxDevice() {
	KOVAFrameBuffer* frameBuffer = mDefaultFrameBuffer;
	mDefaultFrameBuffer = nullptr;
	mFrameBuffer = nullptr;
	ReleaseHeldObject(frameBuffer);
	ReleaseDeviceObjects();
	mDeleterStack.Clear();
	mTextureUnits.Clear();
	mResources.Clear();
}

void KOVAGfxDevice::ReleaseDeviceObjects() {
	KeepTextureList(nullptr);
	SetDefaultTexture(nullptr);
	ProcessDeleters();
	heap_free(mBuffer);
	mBuffer = nullptr;
	mSize = 0;
	mVertexPresetID = NO_PRESET;
	EmptyBatch();
}

//----------------------------------------------------------------//
// Context

void KOVAGfxDevice::DetectContext() {
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	const char* version = (const char*)gl.GetString(GL_VERSION);
	if (!version) {
		// No context is current on this thread: nothing can be drawn or bound.
		mHasContext = false;
		mIsFramebufferSupported = false;
		mIsOpenGLES = false;
		mIsProgrammable = false;
		mMajorVersion = mMinorVersion = 0;
		return;
	}
	mHasContext = true;

	STLString text(version);
	text.ToLowerCase();
	size_t es = text.find("opengl es");
	if (es != STLString::npos) {
		mIsOpenGLES = true;
		text = text.substr(es + 9);
		size_t space = text.find(' ');
		if (space != STLString::npos) text = text.substr(space + 1);
	} else {
		mIsOpenGLES = false;
	}
	mMajorVersion = DigitAt(text, 0);
	mMinorVersion = DigitAt(text, 2);
	mIsProgrammable = (uint32_t)mMajorVersion > 1;
	mIsFramebufferSupported = true;

	// A context without shaders (major version 1) still gets one unit: drawing binds unit 0.
	GLint units = 1;
	if (mMajorVersion != 1) {
		units = 0;
		gl.GetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
		if (units < 1) units = 1;
	}
	mTextureUnits.Init((uint32_t)units);
	for (uint32_t i = 0; i < mTextureUnits.Size(); ++i) mTextureUnits[i] = nullptr;
	mActiveTextures = 0;

	GLint maxTextureSize = 0;
	gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
	mMaxTextureSize = maxTextureSize;
	GLint maxViewport[2] = {0, 0};
	gl.GetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
	mGuardBand.SetMaxViewport(maxViewport[0], maxViewport[1]);

	// Names queued for the previous context mean nothing (or something else) in this one.
	mDeleterStack.Reset();
	ResetStateCache();
	RenewResources();
}

void KOVAGfxDevice::ResetStateCache() {
	++mBindChanges;
	mCullFunc = 0;
	mDepthFunc = 0;
	mDepthMask = true;
	mBlendMode = KOVABlendMode();
	mBlendEnabled = false;
	mBlendHeld = false;
	mPenWidth = 1.0f;
	mShader = nullptr;
	mShaderFailed = false;
	mPenColorShader = nullptr;
	for (uint32_t i = 0; i < mTextureUnits.Size(); ++i) mTextureUnits[i] = nullptr;
	mActiveTextures = 0;
	mSelectedUnit = NO_UNIT;
	mVertexFormat = nullptr;
	mVertexFormatBuffer = nullptr;
	mFlatBound = false;
	mVertexPresetID = NO_PRESET;
	EmptyBatch();
	mFrameBuffer = nullptr;
	mScissorRect.mXMin = mScissorRect.mXMax = mScissorRect.mYMin = mScissorRect.mYMax = 0.0f;
	sScissorEnabled = false;
	mGuardCut = false;  // the test is disabled below
	// No shader is bound: no guard band (the batch is empty already).
	if (mGuardBand.Changes(false)) SelectGuard(false);

	// GL's own state matches the cache again (a fresh context has these values already; a
	// probe of a context in use may not).
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	gl.Disable(GL_BLEND);
	gl.Disable(GL_CULL_FACE);
	gl.Disable(GL_DEPTH_TEST);
	gl.Disable(GL_SCISSOR_TEST);
	gl.DepthMask(GL_TRUE);
	gl.LineWidth(1.0f);
}

void KOVAGfxDevice::RenewResources() {
	for (USLeanLink<KOVAGfxResource*>* link = mResources.Head(); link; link = link->Next()) {
		KOVAGfxResource* resource = link->Data();
		// Only resources that had data come back: reloading an empty one would make a
		// pending resource without data, which its next bind would turn FAILED for good.
		uint32_t state = resource->GetState();
		if (state != KOVAGfxResource::STATE_READY && state != KOVAGfxResource::STATE_PENDING) continue;
		resource->Invalidate();
		resource->Reload();
	}
}

uint32_t KOVAGfxDevice::LogErrors() {
	if (!mHasContext) return 0;
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	uint32_t count = 0;
	for (GLenum error = gl.GetError(); error != GL_NO_ERROR && count < kMaxErrorsRead; error = gl.GetError()) {
		LogByMessageID(nullptr, KOVAGfxDevice_OpenGLError_S, GetErrorName(error));
		++count;
	}
	return count;
}

void KOVAGfxDevice::ClearErrors() {
	if (!mHasContext) return;
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	for (uint32_t i = 0; i < kMaxErrorsRead && gl.GetError() != GL_NO_ERROR; ++i) {}
}

//----------------------------------------------------------------//
// State cache

void KOVAGfxDevice::ChangeCullFunc(uint32_t cullFunc) {
	Flush();
	mCullFunc = cullFunc;
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	if (cullFunc) {
		gl.Enable(GL_CULL_FACE);
		gl.CullFace(cullFunc);
	} else {
		gl.Disable(GL_CULL_FACE);
	}
}

void KOVAGfxDevice::ChangeDepthFunc(uint32_t depthFunc) {
	Flush();
	mDepthFunc = depthFunc;
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	if (depthFunc) {
		gl.Enable(GL_DEPTH_TEST);
		gl.DepthFunc(depthFunc);
	} else {
		gl.Disable(GL_DEPTH_TEST);
	}
}

void KOVAGfxDevice::ChangeDepthMask(bool depthMask) {
	Flush();
	mDepthMask = depthMask;
	KOVAGLBackend::Get().DepthMask(depthMask ? GL_TRUE : GL_FALSE);
}

void KOVAGfxDevice::ChangeBlendMode(const KOVABlendMode& blendMode) {
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	if (mBlendEnabled) {
		if (mBlendMode.IsSame(blendMode)) return;
		Flush();
		mBlendMode = blendMode;
		gl.BlendFunc(blendMode.mSourceFactor, blendMode.mDestFactor);
	} else {
		Flush();
		gl.Enable(GL_BLEND);
		mBlendMode = blendMode;
		gl.BlendFunc(blendMode.mSourceFactor, blendMode.mDestFactor);
		mBlendEnabled = true;
	}
}

void KOVAGfxDevice::SetBlendMode(uint32_t srcFactor, uint32_t dstFactor) {
	KOVABlendMode blendMode;
	blendMode.SetFactors(srcFactor, dstFactor);
	SetBlendModeRecord(blendMode);
}

void KOVAGfxDevice::DisableBlend() {
	if (!mBlendEnabled) return;
	Flush();
	if (!mBlendHeld) KOVAGLBackend::Get().Disable(GL_BLEND);
	mBlendHeld = false;
	mBlendEnabled = false;
}

void KOVAGfxDevice::SetPenWidth(float penWidth) {
	if (penWidth == mPenWidth) return;
	Flush();
	mPenWidth = penWidth;
	KOVAGLBackend::Get().LineWidth(penWidth);
}

bool KOVAGfxDevice::ApplyGfxState(KOVAGfxState* gfxState) {
	return gfxState ? gfxState->ApplyToDevice() : false;
}

void KOVAGfxDevice::SetShader(KOVAShader* shader) {
	if (!mIsProgrammable) return;
	// A shader that failed is tried again: it may have been given new sources since.
	if (shader == mShader && !mShaderFailed && (!shader || !shader->HasDirtyUniforms())) return;
	Flush();
	++mBindChanges;
	mShader = shader;
	// A failed bind leaves GL's last program in use: draw nothing rather than draw with it.
	mShaderFailed = shader && !shader->Bind();
	UpdateGuard();
}

bool KOVAGfxDevice::ShaderHasDirtyUniforms() const { return mShader && mShader->HasDirtyUniforms(); }

void KOVAGfxDevice::KeepShaderAndTexture(const KOVAGfxState* shader, const KOVAGfxState* texture) {
	mKeptBinds = 0;
	if (mTextureList) return;  // a list binds its first entry again each time
	for (uint32_t i = 0; i < mActiveTextures; ++i) {
		// A unit left without a ready texture is bound again (and the batch drawn) each time.
		if (!mTextureUnits[i] || !mTextureUnits[i]->IsReady()) return;
	}
	mKeptBinds = mBindChanges;
	mKeptResourceChanges = KOVAGfxResource::StateChanges();
	mKeptShader = shader;
	mKeptTexture = texture;
}

void KOVAGfxDevice::SetShaderPreset(uint32_t shaderID) {
	if (!mIsProgrammable) return;
	KOVAShaderMgr* shaders = KOVAGlobals::GetGlobal<KOVAShaderMgr>();
	if (shaders) SetShader(shaders->AffirmShader(shaderID));
}

//----------------------------------------------------------------//
// Textures

void KOVAGfxDevice::ChangeActiveTextureUnits(uint32_t count) {
	++mBindChanges;
	if (count > mTextureUnits.Size()) count = mTextureUnits.Size();
	if (count < mActiveTextures) {
		Flush();
		for (uint32_t i = count; i < mActiveTextures; ++i) mTextureUnits[i] = nullptr;
	}
	mActiveTextures = count;
}

bool KOVAGfxDevice::ClearTextures() {
	KeepTextureList(nullptr);
	SetActiveTextureUnits(0);
	return true;
}

bool KOVAGfxDevice::SetTexture(KOVATextureBase* texture) {
	KeepTextureList(nullptr);
	if (!texture) {
		SetActiveTextureUnits(0);
		return true;
	}
	SetActiveTextureUnits(1);
	return BindTextureUnit(0, texture);
}

bool KOVAGfxDevice::BindTextureUnit(uint32_t unit, KOVATextureBase* texture) {
	// Before detection the table is empty: there is no unit to write.
	if (unit >= mTextureUnits.Size()) return false;

	// A texture without usable data (empty, or failed to upload) shows the default texture.
	auto unusable = [](KOVATextureBase* t) {
		return !t || t->GetState() == KOVAGfxResource::STATE_EMPTY || t->GetState() == KOVAGfxResource::STATE_FAILED;
	};
	if (unusable(texture)) texture = mDefaultTexture;
	if (!unusable(texture)) {
		// Only a ready texture can be skipped: a pending one must still be made at its bind.
		if (texture == mTextureUnits[unit] && texture->IsReady()) return true;
		++mBindChanges;
		Flush();
		SelectTextureUnit(unit);
		mTextureUnits[unit] = texture;
		if (texture->Bind()) return true;
		// Its creation failed just now (a refused file, bad data): the default texture instead.
		if (texture != mDefaultTexture && !unusable(mDefaultTexture) && mDefaultTexture->Bind()) {
			mTextureUnits[unit] = mDefaultTexture;
			return true;
		}
	} else {
		Flush();
		++mBindChanges;
		SelectTextureUnit(unit);
	}
	// Nothing can be bound: the unit is emptied in GL too, so what follows never draws with
	// the texture an earlier draw left bound.
	KOVAGLBackend::Get().BindTexture(GL_TEXTURE_2D, 0);
	mTextureUnits[unit] = nullptr;
	return false;
}

void KOVAGfxDevice::SelectTextureUnit(uint32_t unit) {
	// Short cut: the unit GL has selected is not selected again.
	if (unit == mSelectedUnit && KOVAShortCuts::On()) return;
	KOVAGLBackend::Get().ActiveTexture(GL_TEXTURE0 + unit);
	mSelectedUnit = unit;
}

void KOVAGfxDevice::KeepTextureList(KOVATextureList* list) {
	if (list == mTextureList) return;
	++mBindChanges;
	KOVATextureList* old = mTextureList;
	RetainHeldObject(list);
	mTextureList = list;
	ReleaseHeldObject(old);
}

void KOVAGfxDevice::BindMultiTexture(KOVAMultiTexture* multi) {
	uint32_t count = 0;
	if (multi) {
		while (count < multi->Size() && count < mTextureUnits.Size() && multi->GetTexture(count)) ++count;
	}
	SetActiveTextureUnits(count);
	for (uint32_t i = 0; i < count; ++i) BindTextureUnit(i, multi->GetTexture(i));
}

bool KOVAGfxDevice::SetMultiTexture(KOVAMultiTexture* multi) {
	KeepTextureList(nullptr);
	BindMultiTexture(multi);
	return true;
}

bool KOVAGfxDevice::SetTextureList(KOVATextureList* list) {
	if (!list) {
		KeepTextureList(nullptr);
		SetActiveTextureUnits(0);
		return true;
	}
	KeepTextureList(list);
	Flush();
	for (uint32_t i = 1; i < mTextureUnits.Size(); ++i) mTextureUnits[i] = nullptr;
	SetActiveTextureUnits(mActiveTextures ? 1 : 0);
	// An empty list has no first entry to bind.
	BindMultiTexture(list->Size() ? list->GetMultiTexture(0) : nullptr);
	return true;
}

KOVAMultiTexture* KOVAGfxDevice::GetTextureListEntry(uint32_t index) const {
	return mTextureList ? mTextureList->GetMultiTexture(index) : nullptr;
}

KOVATextureBase* KOVAGfxDevice::GetTextureUnit(uint32_t unit) const {
	return unit < mTextureUnits.Size() ? mTextureUnits[unit] : nullptr;
}

void KOVAGfxDevice::SetDefaultTexture(KOVATextureBase* texture) {
	if (texture == mDefaultTexture) return;
	++mBindChanges;
	KOVATextureBase* old = mDefaultTexture;
	RetainHeldObject(texture);
	mDefaultTexture = texture;
	ReleaseHeldObject(old);
}

//----------------------------------------------------------------//
// Frame buffer, scissor, viewport

KOVAFrameBuffer* KOVAGfxDevice::GetBoundFrameBuffer() const {
	return mFrameBuffer ? mFrameBuffer : mDefaultFrameBuffer;
}

void KOVAGfxDevice::SetFrameBuffer(KOVAFrameBuffer* frameBuffer) {
	KOVAFrameBuffer* target = frameBuffer ? frameBuffer : mDefaultFrameBuffer;
	if (!target || target == mFrameBuffer) return;
	Flush();
	if (!mHasContext) return;
	KOVAGLBackend::Get().BindFramebuffer(GL_FRAMEBUFFER, target->GetGLFrameBuffer());
	mFrameBuffer = target;
	// The guard band may only widen a viewport that covers the buffer drawn into.
	FitGuard();
	UpdateGuard();
}

void KOVAGfxDevice::RestoreFrameBufferBinding() {
	if (!mHasContext || !mFrameBuffer) return;
	KOVAGLBackend::Get().BindFramebuffer(GL_FRAMEBUFFER, mFrameBuffer->GetGLFrameBuffer());
}

void KOVAGfxDevice::ChangeScissorRect(USMetaRect<float> edges) {
	const float x0 = edges.mXMin, x1 = edges.mXMax, y0 = edges.mYMin, y1 = edges.mYMax;
	USMetaRect<float> rect;
	rect.mXMin = x0 < x1 ? x0 : x1;
	rect.mXMax = x0 < x1 ? x1 : x0;
	rect.mYMin = y0 < y1 ? y0 : y1;
	rect.mYMax = y0 < y1 ? y1 : y0;

	KOVAGLBackend& gl = KOVAGLBackend::Get();
	if (rect.mXMin != mScissorRect.mXMin || rect.mXMax != mScissorRect.mXMax || rect.mYMin != mScissorRect.mYMin ||
	    rect.mYMax != mScissorRect.mYMax) {
		Flush();
		RestoreScissor();
		USMetaRect<float> device = rect;
		if (KOVAFrameBuffer* frameBuffer = GetBoundFrameBuffer()) device = frameBuffer->WndRectToDevice(rect);
		mScissorDevice[0] = (GLint)device.mXMin;
		mScissorDevice[1] = (GLint)device.mYMin;
		mScissorDevice[2] = (GLsizei)(std::fabs(device.mXMax - device.mXMin) + 0.5f);
		mScissorDevice[3] = (GLsizei)(std::fabs(device.mYMax - device.mYMin) + 0.5f);
		gl.Scissor(mScissorDevice[0], mScissorDevice[1], mScissorDevice[2], mScissorDevice[3]);
		mScissorRect = rect;
	} else if (sScissorEnabled) {
		return;
	} else {
		Flush();
		RestoreScissor();
	}
	if (!sScissorEnabled) {
		gl.Enable(GL_SCISSOR_TEST);
		sScissorEnabled = true;
	}
}

void KOVAGfxDevice::DisableScissor() {
	if (!sScissorEnabled) return;
	SetScissorRect(0.0f, (float)GetWidth(), 0.0f, (float)GetHeight());
	if (mGuardCut) {
		// GL's test stays on for the guard band's cut, drawn under the new box from here on
		// (the frame buffer's whole box left it as it was: nothing is drawn for it then).
		int32_t box[4];
		sScissorEnabled = false;
		if (GuardCutBox(box) && memcmp(box, mGuardCutBox, sizeof(box)) == 0) return;
		sScissorEnabled = true;
		Flush();
		RestoreScissor();
	}
	KOVAGLBackend::Get().Disable(GL_SCISSOR_TEST);
	sScissorEnabled = false;
}

void KOVAGfxDevice::SetViewport(float x0, float x1, float y0, float y1) {
	USMetaRect<float> rect;
	rect.mXMin = x0;
	rect.mXMax = x1;
	rect.mYMin = y0;
	rect.mYMax = y1;
	USMetaRect<float> device = rect;
	if (KOVAFrameBuffer* frameBuffer = GetBoundFrameBuffer()) device = frameBuffer->WndRectToDevice(rect);
	mViewDevice[0] = (GLint)device.mXMin;
	mViewDevice[1] = (GLint)device.mYMin;
	mViewDevice[2] = (GLsizei)(std::fabs(device.mXMax - device.mXMin) + 0.5f);
	mViewDevice[3] = (GLsizei)(std::fabs(device.mYMax - device.mYMin) + 0.5f);
	mViewRect = rect;
	mWorldToWndValid = false;
	FitGuard();
	const uint32_t guard[2] = {mGuardBand.GetFactor(0), mGuardBand.GetFactor(1)};
	UpdateGuard();
	// UpdateGuard set the viewport when the factors changed.
	if (guard[0] == mGuardBand.GetFactor(0) && guard[1] == mGuardBand.GetFactor(1)) IssueViewport();
}

void KOVAGfxDevice::FitGuard() { mGuardBand.Fit(mViewDevice, GetWidth(), GetHeight(), true); }

bool KOVAGfxDevice::GuardCutBox(int32_t box[4]) const {
	if (!mGuardBand.NeedsCut(mViewDevice, GetWidth(), GetHeight())) return false;
	const int64_t frame[4] = {0, 0, (int64_t)GetWidth(), (int64_t)GetHeight()};
	for (int axis = 0; axis < 2; ++axis) {
		const int64_t low = sScissorEnabled ? mScissorDevice[axis] : frame[axis];
		const int64_t high = low + (sScissorEnabled ? mScissorDevice[2 + axis] : frame[2 + axis]);
		const int64_t from = std::max<int64_t>(low, mViewDevice[axis]);
		const int64_t to = std::min<int64_t>(high, (int64_t)mViewDevice[axis] + mViewDevice[2 + axis]);
		box[axis] = (int32_t)from;
		box[2 + axis] = (int32_t)std::max<int64_t>(to - from, 0);
	}
	return true;
}

void KOVAGfxDevice::CutDrawToView() {
	int32_t box[4];
	if (!GuardCutBox(box)) {
		if (mGuardCut) {
			// Called with the batch about to be drawn: GL's state changes under it, not after.
			KOVAGLBackend& gl = KOVAGLBackend::Get();
			gl.Scissor(mScissorDevice[0], mScissorDevice[1], mScissorDevice[2], mScissorDevice[3]);
			if (!sScissorEnabled) gl.Disable(GL_SCISSOR_TEST);
			mGuardCut = false;
		}
		return;
	}
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	if (!mGuardCut || memcmp(box, mGuardCutBox, sizeof(box)) != 0) {
		gl.Scissor(box[0], box[1], box[2], box[3]);
		memcpy(mGuardCutBox, box, sizeof(box));
	}
	if (!mGuardCut && !sScissorEnabled) gl.Enable(GL_SCISSOR_TEST);
	mGuardCut = true;
}

void KOVAGfxDevice::RestoreScissor() {
	if (!mGuardCut) return;
	// What was batched under the cut is drawn under it.
	Flush();
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	gl.Scissor(mScissorDevice[0], mScissorDevice[1], mScissorDevice[2], mScissorDevice[3]);
	if (!sScissorEnabled) gl.Disable(GL_SCISSOR_TEST);
	mGuardCut = false;
}

void KOVAGfxDevice::UpdateGuard() {
	const bool serves = KOVAGuardBand::Serves(mShader, mPrimType, mVertexMtxInput, mVertexMtxOutput);
	if (!mGuardBand.Changes(serves)) return;
	// What is batched was written for the old factors.
	Flush();
	SelectGuard(serves);
}

void KOVAGfxDevice::SelectGuard(bool serves) {
	mGuardBand.Select(serves);
	if (mHasContext) IssueViewport();
	// The products that held the old factors are made again.
	for (bool& valid : mVertexTransformCacheValid) valid = false;
	UpdateCpuVertexTransform();
}

void KOVAGfxDevice::IssueViewport() {
	int64_t view[4];
	mGuardBand.Widen(mViewDevice, view);
	KOVAGLBackend::Get().Viewport((GLint)view[0], (GLint)view[1], (GLsizei)view[2], (GLsizei)view[3]);
}

void KOVAGfxDevice::SetBufferSize(uint32_t width, uint32_t height) {
	if (mDefaultFrameBuffer) mDefaultFrameBuffer->SetBufferSize(width, height);
}

uint32_t KOVAGfxDevice::GetWidth() const {
	KOVAFrameBuffer* frameBuffer = GetBoundFrameBuffer();
	return frameBuffer ? frameBuffer->GetBufferWidth() : 0;
}

uint32_t KOVAGfxDevice::GetHeight() const {
	KOVAFrameBuffer* frameBuffer = GetBoundFrameBuffer();
	return frameBuffer ? frameBuffer->GetBufferHeight() : 0;
}

//----------------------------------------------------------------//
// Colours

void KOVAGfxDevice::SetPenColor(float r, float g, float b, float a) {
	mPenColor.Set(r, g, b, a);
	UpdateFinalColor();
}

void KOVAGfxDevice::ChangePenColor(const USColorVec& color) {
	mPenColor = color;
	UpdateFinalColor();
}

void KOVAGfxDevice::SetPenColorPacked(uint32_t rgba) {
	mPenColor.SetRGBA(rgba);
	UpdateFinalColor();
}

void KOVAGfxDevice::SetAmbientColor(float r, float g, float b, float a) {
	mAmbientColor.Set(r, g, b, a);
	UpdateFinalColor();
}

void KOVAGfxDevice::ChangeAmbientColor(const USColorVec& color) {
	mAmbientColor = color;
	UpdateFinalColor();
}

void KOVAGfxDevice::UpdateFinalColor() {
	mFinalColor = mPenColor;
	mFinalColor.MultiplyComponents(mAmbientColor);
	// Clamped before packing: an over-bright channel would otherwise wrap into its byte.
	mFinalColor32 = PackChannel(mFinalColor.mR) | (PackChannel(mFinalColor.mG) << 8) |
	                (PackChannel(mFinalColor.mB) << 16) | (PackChannel(mFinalColor.mA) << 24);
	mQuadColors &= mFinalColor32;  // the open quad batch's next quads take it
	if (mShader && mShader->UpdatePenColor(mFinalColor)) CommitShaderUniforms();
	mPenColorShader = mShader;
}

void KOVAGfxDevice::CommitShaderUniforms() {
	// A uniform belongs to the whole draw call: the sprites batched so far were meant to be
	// drawn with the values they were written under.
	if (mTop) Flush();
	// Without a program of its own they would land in the program GL kept.
	if (mShaderFailed) return;
	mShader->ApplyUniforms();
}

//----------------------------------------------------------------//
// Resources and deletion

void KOVAGfxDevice::InsertResource(KOVAGfxResource& resource) { mResources.PushBack(resource.mLink); }

void KOVAGfxDevice::RemoveResource(KOVAGfxResource& resource) {
	mResources.Remove(resource.mLink);
	++mBindChanges;
	if (mShader && static_cast<KOVAGfxResource*>(mShader) == &resource) {
		mShader = nullptr;
		mShaderFailed = false;
	}
	// A shader made later at the same address must still get the colour.
	if (mPenColorShader && static_cast<KOVAGfxResource*>(mPenColorShader) == &resource) mPenColorShader = nullptr;
	for (uint32_t i = 0; i < mTextureUnits.Size(); ++i) {
		if (mTextureUnits[i] && static_cast<KOVAGfxResource*>(mTextureUnits[i]) == &resource) mTextureUnits[i] = nullptr;
	}
}

void KOVAGfxDevice::PushDeleter(uint32_t type, uint32_t glName) {
	KOVAGfxDeleter deleter;
	deleter.mResourceID = glName;
	deleter.mType = type;
	mDeleterStack.Push(deleter);
}

void KOVAGfxDevice::ProcessDeleters() {
	if (mHasContext) {
		KOVAGLBackend& gl = KOVAGLBackend::Get();
		for (uint32_t i = 0; i < mDeleterStack.GetTop(); ++i) {
			const KOVAGfxDeleter& deleter = mDeleterStack[i];
			GLuint name = deleter.mResourceID;
			switch (deleter.mType) {
				case KOVAGfxDeleter::DELETE_BUFFER: gl.DeleteBuffers(1, &name); break;
				case KOVAGfxDeleter::DELETE_FRAMEBUFFER: gl.DeleteFramebuffers(1, &name); break;
				case KOVAGfxDeleter::DELETE_PROGRAM: gl.DeleteProgram(name); break;
				case KOVAGfxDeleter::DELETE_SHADER: gl.DeleteShader(name); break;
				case KOVAGfxDeleter::DELETE_TEXTURE: gl.DeleteTextures(1, &name); break;
				case KOVAGfxDeleter::DELETE_RENDERBUFFER: gl.DeleteRenderbuffers(1, &name); break;
				default: break;
			}
		}
	}
	mDeleterStack.Reset();
}

void KOVAGfxDevice::ReportTextureAlloc(const STLString& name, uint32_t bytes) {
	mTextureMemoryUsage += bytes;
	LogByMessageID(nullptr, KOVATexture_MemoryUse_SDFS, "+", (unsigned long)bytes,
	               (double)mTextureMemoryUsage / 1024.0 / 1024.0, name.c_str());
}

void KOVAGfxDevice::ReportTextureFree(const STLString& name, uint32_t bytes) {
	mTextureMemoryUsage = bytes > mTextureMemoryUsage ? 0 : mTextureMemoryUsage - bytes;
	LogByMessageID(nullptr, KOVATexture_MemoryUse_SDFS, "-", (unsigned long)bytes,
	               (double)mTextureMemoryUsage / 1024.0 / 1024.0, name.c_str());
}

void KOVAGfxDevice::OnFrameBufferDestroyed(KOVAFrameBuffer& frameBuffer) {
	if (mFrameBuffer == &frameBuffer) mFrameBuffer = nullptr;
}

void KOVAGfxDevice::OnVertexFormatDestroyed(KOVAVertexFormat& format) {
	if (mVertexFormat != &format) return;
	// The batch was written for this layout: it cannot be drawn without it.
	EmptyBatch();
	if (mIsProgrammable) format.Unbind();
	mVertexFormat = nullptr;
	mVertexFormatBuffer = nullptr;
	mFlatBound = false;
	mVertexPresetID = NO_PRESET;
}

void KOVAGfxDevice::OnVertexDataReleased(const void* data) {
	if (!data || data != mVertexFormatBuffer) return;
	ClearVertexFormat();
}

//----------------------------------------------------------------//
// Frame

void KOVAGfxDevice::ResetState() {
	// Vertices written under the previous state are drawn before anything is reset.
	Flush();
	RestoreScissor();
	++mBindChanges;

	mVertexTransforms[VTX_WORLD_TRANSFORM].Ident();
	mVertexTransforms[VTX_VIEW_TRANSFORM].Ident();
	mVertexTransforms[VTX_PROJ_TRANSFORM].Ident();
	mUVTransform.Ident();
	mUVTransformIsIdent = true;
	mWorldToWndValid = false;
	mCpuVertexTransformMtx.Ident();
	mBillboardMtx.Ident();
	mVertexMtxInput = VTX_STAGE_MODEL;
	mVertexMtxOutput = VTX_STAGE_MODEL;
	if (mTextureUnits.Size()) mTextureUnits[0] = nullptr;
	// Set again by the frame's first bind, as the state below is set again here.
	mSelectedUnit = NO_UNIT;

	KOVAGLBackend& gl = KOVAGLBackend::Get();
	gl.Disable(GL_BLEND);
	mBlendEnabled = false;
	mBlendHeld = false;
	gl.Disable(GL_CULL_FACE);
	mCullFunc = 0;
	gl.Disable(GL_DEPTH_TEST);
	mDepthFunc = 0;
	gl.DepthMask(GL_TRUE);
	mDepthMask = true;

	ClearVertexFormat();
	mShader = nullptr;
	mShaderFailed = false;
	mPenColorShader = nullptr;  // the next colour is sent whatever it is
	UpdateGuard();

	mPenWidth = 1.0f;
	gl.LineWidth(1.0f);
	mPointSize = 1.0f;

	uint32_t width = GetWidth();
	uint32_t height = GetHeight();
	gl.Scissor(0, 0, (GLsizei)width, (GLsizei)height);
	mScissorDevice[0] = mScissorDevice[1] = 0;
	mScissorDevice[2] = (int32_t)width;
	mScissorDevice[3] = (int32_t)height;
	mScissorRect.mXMin = 0.0f;
	mScissorRect.mXMax = (float)width;
	mScissorRect.mYMin = 0.0f;
	mScissorRect.mYMax = (float)height;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua singleton: KOVAGfxDevice
/// Area: Graphics
/// The graphics device: the screen's frame buffer, what the GL context supports, the view's size, and the pen used by KOVADraw.
/// Event: EVENT_RESIZE(width: number, height: number): the host's view changed size, in pixels
void KOVAGfxDevice::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "EVENT_RESIZE", (uint32_t)EVENT_RESIZE);
	luaL_Reg regTable[] = {
		{"getFrameBuffer", _getFrameBuffer},
		{"getMaxTextureUnits", _getMaxTextureUnits},
		{"getViewSize", _getViewSize},
		{"isFramebufferSupported", _isFramebufferSupported},
		{"isProgrammable", _isProgrammable},
		{"setListener", &KOVAGlobalEventSource::_setListener<KOVAGfxDevice>},
		{"setDefaultTexture", _setDefaultTexture},
		{"setPenColor", _setPenColor},
		{"setPenWidth", _setPenWidth},
		{"setPointSize", _setPointSize},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: KOVAGfxDevice.setListener(eventID: integer, [listener: fun(...: any)]) -> nil
/// Sets the function called when the device raises the event (EVENT_RESIZE); nil removes it. Works with a dot or a colon; a call without a number id changes nothing.
/// Param: eventID: the event, EVENT_RESIZE
/// Param: listener: the function called with the new width and height in pixels; nil or absent removes it

/// Lua: KOVAGfxDevice.getFrameBuffer() -> frameBuffer: KOVAFrameBuffer?
/// Returns the screen's frame buffer (the host's view), whose render table says what the game shows; nil before the device has one.
/// Return: frameBuffer: the screen's frame buffer; nil before the device has one
int KOVAGfxDevice::_getFrameBuffer(lua_State* L) {
	KOVALuaState state(L);
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (!device || !device->mDefaultFrameBuffer) {
		state.PushNil();
		return 1;
	}
	state.PushObject(device->mDefaultFrameBuffer);
	return 1;
}

/// Lua: KOVAGfxDevice.getMaxTextureUnits() -> count: integer
/// Returns the number of texture units (0 before a GL context was detected).
/// Return: count: the number of texture units; 0 before a GL context was detected
int KOVAGfxDevice::_getMaxTextureUnits(lua_State* L) {
	KOVALuaState state(L);
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	state.PushUInt(device ? device->mTextureUnits.Size() : 0);
	return 1;
}

/// Lua: KOVAGfxDevice.getViewSize() -> width: integer, height: integer
/// Returns the size in pixels of the screen's buffer (0, 0 before one).
/// Return: width: the width of the screen's buffer in pixels; 0 before there is one
/// Return: height: the height of the screen's buffer in pixels; 0 before there is one
int KOVAGfxDevice::_getViewSize(lua_State* L) {
	KOVALuaState state(L);
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	state.PushUInt(device ? device->GetWidth() : 0);
	state.PushUInt(device ? device->GetHeight() : 0);
	return 2;
}

/// Lua: KOVAGfxDevice.isFramebufferSupported() -> supported: boolean
/// True when off-screen frame buffers can be made (false before a context was detected).
/// Return: supported: true when off-screen frame buffers can be made
int KOVAGfxDevice::_isFramebufferSupported(lua_State* L) {
	KOVALuaState state(L);
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	state.PushBool(device && device->mIsFramebufferSupported);
	return 1;
}

/// Lua: KOVAGfxDevice.isProgrammable() -> programmable: boolean
/// True when the GL context's major version is above 1 (it runs shaders); false before a context was detected.
/// Return: programmable: true when the GL context runs shaders
int KOVAGfxDevice::_isProgrammable(lua_State* L) {
	KOVALuaState state(L);
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	state.PushBool(device && device->mIsProgrammable);
	return 1;
}

/// Lua: KOVAGfxDevice.setPenColor([r: number = 1], [g: number = 1], [b: number = 1], [a: number = 1]) -> nil
/// Sets the colour (0-1 components) that KOVADraw's lines and fills use.
/// Param: r: the red component, 0 to 1; absent means 1
/// Param: g: the green component, 0 to 1; absent means 1
/// Param: b: the blue component, 0 to 1; absent means 1
/// Param: a: the alpha component, 0 to 1; absent means 1
int KOVAGfxDevice::_setPenColor(lua_State* L) {
	KOVALuaState state(L);
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (!device) return 0;
	device->SetPenColor(state.GetFloat(1, 1.0f), state.GetFloat(2, 1.0f), state.GetFloat(3, 1.0f), state.GetFloat(4, 1.0f));
	return 0;
}

/// Lua: KOVAGfxDevice.setPenWidth([width: number = 1]) -> nil
/// Sets the GL line width of KOVADraw's lines, in pixels (drivers may support only 1).
/// Param: width: the line width in pixels; absent means 1
int KOVAGfxDevice::_setPenWidth(lua_State* L) {
	KOVALuaState state(L);
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (!device) return 0;
	device->SetPenWidth(state.GetFloat(1, 1.0f));
	return 0;
}

/// Lua: KOVAGfxDevice.setPointSize([size: number = 1]) -> nil
/// Reads the size and does nothing: a point's size comes from the shader that draws it (the
/// built-in shaders draw points one pixel wide; a script shader sets gl_PointSize).
/// Param: size: a point size in pixels, read and not used; absent means 1
int KOVAGfxDevice::_setPointSize(lua_State* L) {
	KOVALuaState state(L);
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (device) device->SetPointSize(state.GetFloat(1, 1.0f));
	return 0;
}

/// Lua: KOVAGfxDevice.setDefaultTexture(texture: KOVATexture) -> texture: KOVATexture
/// Lua: KOVAGfxDevice.setDefaultTexture(source: string|KOVAImage|KOVADataBuffer|KOVAStream, [transform: integer], [debugName: string]) -> texture: KOVATexture?
/// Sets the texture drawn in place of textures that are empty or failed to load, given or loaded as KOVATexture:load does, and returns it. A source that gives no picture (a missing file, one that is no image, an empty image) is logged, leaves the default texture as it was and returns nothing: an empty default would draw nothing in place of every failed texture, so the engine keeps the one that draws. Any other value (nil) clears it and returns nothing.
/// Param: texture: the texture to use as the default
/// Param: source: a file path, image, data buffer or stream to load the default texture from
/// Param: transform: the KOVAImage load transforms, summed (not used for an image); absent means TRUECOLOR + PREMULTIPLY_ALPHA
/// Param: debugName: the name the texture is shown by in logs (not used for a path); absent means a name after the source's kind
/// Return: texture: the default texture now in force; nothing when it was cleared or the source could not be loaded
int KOVAGfxDevice::_setDefaultTexture(lua_State* L) {
	KOVALuaState state(L);
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (!device) return 0;
	if (KOVATexture* given = state.GetLuaObject<KOVATexture>(1, false)) {
		device->SetDefaultTexture(given);
	} else {
		KOVATexture* texture = new KOVATexture();
		texture->AddRef();
		bool loaded = texture->InitFromLuaArgument(state, 1);
		// A source whose load failed (and was logged) leaves the default alone.
		bool failed = !loaded && KOVATexture::IsLoadSource(state, 1);
		if (loaded) {
			texture->BindToNewUserdata(state);
			lua_pop(state, 1);
			device->SetDefaultTexture(texture);
		} else if (!failed) {
			device->SetDefaultTexture(nullptr);
		}
		texture->DropRef();
		if (failed) return 0;
	}
	if (!device->mDefaultTexture) return 0;
	state.PushObject(device->mDefaultTexture);
	return 1;
}
