// KOVATextBoxRender.cpp: how a text box draws its glyph sprites (colours, highlights and
// outlines against the prop's colour), its debug lines and its bounds.
#include <scene/text/KOVATextBox.h>
#include <scene/text/KOVATextDrawRecord.h>
#include <scene/decks/KOVAQuadBrush.h>
#include <scene/fonts/KOVAGlyph.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/draw/KOVADebugLines.h>
#include <gfx/draw/KOVADraw.h>
#include <gfx/shaders/KOVAShaderMgr.h>
#include <core/math/USColorVec.h>
#include <core/registry/KOVAShortCuts.h>

namespace {

// Component-wise product of a colour and a packed colour, packed.
uint32_t Modulate(const USColorVec& base, uint32_t rgba) {
	USColorVec color;
	color.SetRGBA(rgba);
	color.mR *= base.mR;
	color.mG *= base.mG;
	color.mB *= base.mB;
	color.mA *= base.mA;
	return color.PackRGBA();
}

// Whether a fragment of alpha 0 leaves the target as it was: blending on, adding the source
// times its alpha (or nothing) to the target times one or one minus source alpha, and no depth
// written. The font shader's alpha is the texel's times the pen's, so under these modes the
// glyph's transparent rows draw nothing and may be left out.
bool TransparentDrawsNothing(const KOVAGfxDevice& device) {
	if (!device.IsBlendEnabled()) return false;
	if (device.GetDepthFunc() != 0 && device.GetDepthMask()) return false;
	const KOVABlendMode& blend = device.GetBlendModeRecord();
	const uint32_t src = blend.mSourceFactor;
	const uint32_t dst = blend.mDestFactor;
	return blend.mEquation == GL_FUNC_ADD && (src == GL_SRC_ALPHA || src == GL_ZERO) &&
	       (dst == GL_ONE_MINUS_SRC_ALPHA || dst == GL_ONE);
}

// Whether a quad keeps its sides on the window's axes through the processor's steps: neither
// matrix turns, shears or puts x or y into depth or perspective, and no UV transform. A quad
// cut short then covers exactly the pixels of the whole quad that lie within it.
bool KeepsAxes(const KOVAGfxDevice::QuadState& state) {
	using Matrix = USMetaMatrix4x4<float>;
	auto keeps = [](const Matrix& m) {
		return m.m[Matrix::C1_R0] == 0.0f && m.m[Matrix::C0_R1] == 0.0f && m.m[Matrix::C0_R2] == 0.0f &&
		       m.m[Matrix::C1_R2] == 0.0f && m.m[Matrix::C0_R3] == 0.0f && m.m[Matrix::C1_R3] == 0.0f;
	};
	if (state.mSteps[3]) return false;
	if (state.mSteps[0] && !keeps(state.mWorld)) return false;
	if (state.mSteps[1] && !keeps(state.mRest)) return false;
	return true;
}

} // namespace

uint32_t KOVATextBox::MeasureLocalBounds(USBox& bounds) {
	bounds.mMin.mX = std::fmin(mRect.mXMin, mRect.mXMax);
	bounds.mMin.mY = std::fmin(mRect.mYMin, mRect.mYMax);
	bounds.mMin.mZ = 0.0f;
	bounds.mMax.mX = std::fmax(mRect.mXMin, mRect.mXMax);
	bounds.mMax.mY = std::fmax(mRect.mYMin, mRect.mYMax);
	bounds.mMax.mZ = 0.0f;
	return BOUNDS_OK;
}

void KOVATextBox::RenderProp(KOVAGfxDevice& device, int32_t) {
	if (!(mFlags & FLAGS_VISIBLE) || mText.empty() || mReveal == 0) return;
	// A font may have dropped the pages the sprites point at since the last update (a new
	// cache or image), or a style may have dropped the font: lay out again before drawing,
	// and let the next update see the bounds.
	if (AffirmStyles()) {
		Layout();
		RequestUpdate();
	}

	if (KOVATransformBase* uv = GetUVTransform()) {
		device.SetUVTransformAffine(uv->ModelToWorldMatrix());
	} else {
		device.SetUVTransformIdentity();
	}
	// The glyphs bind their pages: boxes drawn one after another from one page share the
	// batch's draws, instead of each drawing it when it binds the default texture first.
	const bool shortCuts = KOVAShortCuts::On();
	if (shortCuts) {
		ApplyGfxStateForItemTextures(device);
	} else {
		ApplyGfxState(device);
	}
	if (!GetShader()) device.SetShaderPreset(KOVAShaderMgr::FONT_SHADER);

	device.SetVertexTransformAffine(KOVAGfxDevice::VTX_WORLD_TRANSFORM, mLocalToWorld);
	device.SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_MODEL, KOVAGfxDevice::VTX_STAGE_PROJ);
	device.SetUVTransformMode(KOVAGfxDevice::UV_STAGE_MODEL, KOVAGfxDevice::UV_STAGE_TEXTURE);
	KOVAQuadBrush::BindVertexFormat(device);
	// Glyph boxes are a line tall: under the font shader, a blend where transparent texels
	// draw nothing and axes kept, each quad covers only its glyph's ink rows and the rows a
	// linear filter reaches from them (the same pixels, up to a rounding of the interpolated
	// UVs; half the fragments or fewer for small text).
	KOVATextDrawRecord::Inputs inputs;
	device.GetQuadState(inputs.mQuadState);
	const bool inkOnly = !GetShader() && TransparentDrawsNothing(device) && KeepsAxes(inputs.mQuadState);
	const USColorVec base = device.GetPenColor();

	uint32_t count = GetSpriteCount();
	if (mReveal < count) count = mReveal;

	// A box drawn again as it was (layout, colours, place and pages unchanged) hands the
	// batch the quads it kept; one drawn twice with one layout keeps its draw.
	KOVATextDrawRecord* record = nullptr;
	if (shortCuts) {
		inputs.mLayout = mLayoutSerial;
		inputs.mCount = count;
		inputs.mBase = base;
		inputs.mAmbient = device.GetAmbientColor();
		inputs.mInkOnly = inkOnly;
		if (mDrawRecord && mDrawRecord->Replay(device, inputs)) return;
		if (mDrawnSerial == mLayoutSerial && KOVATextDrawRecord::CanRecord(device)) {
			if (!mDrawRecord) mDrawRecord.reset(new KOVATextDrawRecord());
			record = mDrawRecord.get();
			record->Begin(device, inputs);
		}
	}
	mDrawnSerial = mLayoutSerial;

	uint32_t previous = 0;
	bool first = true;
	for (uint32_t i = 0; i < count; ++i) {
		KOVATextSprite& sprite = mSprites[i];
		KOVATextStyle* style = sprite.mStyle;
		if (!style || !sprite.mGlyph) continue;
		bool highlighted = (sprite.mFlags & KOVATextSprite::HIGHLIGHTED) != 0;
		uint32_t color = highlighted ? sprite.mRGBA : style->GetColor();
		if (first || color != previous) {
			const uint32_t pen = Modulate(base, color);
			device.SetPenColorPacked(pen);
			if (record) record->NotePen(pen);
			previous = color;
			first = false;
		}
		uint32_t outline = 0;
		if (style->GetOutlineColor() != 0) {
			outline = highlighted ? sprite.mRGBA : style->GetOutlineColor();
			if (outline != color) outline = Modulate(base, outline);
		}
		sprite.mGlyph->SetOutlineColor(outline);
		if (record) record->NoteOutline(sprite.mGlyph, outline);
		// A glyph on no page (or a font without a cache) has nothing to draw.
		if (!sprite.mTexture) continue;
		sprite.mGlyph->RenderAt(device, sprite.mTexture, sprite.mX, sprite.mY, sprite.mScale, inkOnly);
	}
	if (record) {
		record->End(device, mSprites.data(), count);
	} else if (mDrawRecord && mDrawRecord->IsValid()) {
		// Not kept again until drawn twice with this layout: what the old draw kept alone
		// may go now that this draw is over.
		mDrawRecord->Drop();
	}
}

void KOVATextBox::RenderDebug() {
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	KOVADebugLines* lines = KOVAGlobals::GetGlobal<KOVADebugLines>();
	if (!device || !lines) return;
	Layout();
	KOVADraw::BindVectorPresets();
	device->SetVertexTransformAffine(KOVAGfxDevice::VTX_WORLD_TRANSFORM, mLocalToWorld);
	device->SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_MODEL, KOVAGfxDevice::VTX_STAGE_PROJ);

	if (lines->ApplyStyle(KOVADebugLines::TEXT_BOX)) KOVADraw::DrawRectOutline(mRect);
	if (lines->ApplyStyle(KOVADebugLines::TEXT_BOX_BASELINES)) {
		for (const KOVATextLine& line : mLines) {
			float y = line.mRect.mYMin + line.mAscent;
			KOVADraw::DrawLine(line.mRect.mXMin, y, line.mRect.mXMax, y);
		}
	}
	if (lines->ApplyStyle(KOVADebugLines::TEXT_BOX_LAYOUT)) {
		for (const KOVATextLine& line : mLines) KOVADraw::DrawRectOutline(line.mRect);
	}
}
