// KOVAPropRender.cpp: how a prop draws: its drawing state, its single item or the visible
// cells of its grid, and its debug lines; plus the partition cell it is filed in.
#include <scene/props/KOVAProp.h>
#include <scene/props/KOVASpriteRun.h>
#include <scene/decks/KOVADeck.h>
#include <scene/grids/KOVAGrid.h>
#include <scene/partitions/KOVAPartitionLevel.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/draw/KOVADebugLines.h>
#include <gfx/draw/KOVADraw.h>
#include <gfx/resources/KOVAGfxState.h>
#include <gfx/shaders/KOVAShader.h>
#include <gfx/textures/KOVATextureBase.h>
#include <gfx/viewport/KOVAScissorRect.h>
#include <core/registry/KOVAShortCuts.h>
#include <sim/nodes/KOVANode.h>

#include <cmath>
#include <cstring>

namespace {

KOVAGfxDevice* Device() { return KOVAGlobals::GetGlobal<KOVAGfxDevice>(); }

// Keeps a range at most span cells long, starting at its first cell.
void CapSpan(int32_t first, int32_t& last, int32_t span) {
	if ((int64_t)last - (int64_t)first >= (int64_t)span) last = (int32_t)((int64_t)first + span - 1);
}

// The prop's values to its shader's attributes 1..n (numbered from 1, without a class part).
// Out of line: ApplyGfxState, which every sprite calls, keeps a small frame.
[[gnu::noinline]] void SetShaderValues(KOVAGfxState& shader, const USLeanArray<float>& values) {
	KOVANode* node = shader.AsType<KOVANode>();
	for (uint32_t i = 0; node && i < values.Size(); ++i) {
		if (node->HasAttribute(i + 1)) node->SetAttributeFloat(i + 1, values[i]);
	}
}

// Binds the shader a prop draws with (nothing for none).
void ApplyShader(KOVAGfxDevice& device, KOVAGfxState* shader) {
	if (!shader) return;
	// The bound shader with no uniform to upload: applying it again would change nothing.
	KOVAShader* bound = device.GetShader();
	if (!KOVAShortCuts::On() || !bound || shader != static_cast<KOVAGfxState*>(bound) || bound->HasDirtyUniforms()) {
		device.ApplyGfxState(shader);
	}
}

// Binds the shader and the texture state a prop draws with and keeps the pair on the device.
[[gnu::noinline]] void ApplyShaderAndTexture(KOVAGfxDevice& device, const KOVADeck::ShaderAndTexture& choice) {
	ApplyShader(device, choice.mShader);
	if (choice.mTexture) {
		device.ApplyGfxState(choice.mTexture);
	} else {
		// No texture of its own: unit 0 shows the device's default texture, if it has one.
		device.SetActiveTextureUnits(1);
		device.BindTextureUnit(0, nullptr);
	}
	device.KeepShaderAndTexture(choice.mShader, choice.mTexture);
}

// The world matrix of a prop turned to face the camera (the device's billboard matrix). Out
// of LoadWorldMatrix, which every sprite calls.
[[gnu::noinline]] void LoadBillboardMatrix(KOVAGfxDevice& device, const KOVATransform& prop) {
	const USMetaMatrix4x4<float>& b = device.GetBillboardMatrix();
	// The 4x4's rows without their fourth column: three axes and the translation.
	USMetaAffine3D<float> billboard;
	for (int row = 0; row < 4; ++row) {
		for (int col = 0; col < 3; ++col) billboard.m[row * 3 + col] = b.m[row * 4 + col];
	}
	USMetaAffine3D<float> mtx;
	KOVATransform::FaceCameraMatrix(mtx, prop, billboard);
	device.SetVertexTransformAffine(KOVAGfxDevice::VTX_WORLD_TRANSFORM, mtx);
}

} // namespace

void KOVAProp::RenderProp(int32_t subItem) {
	if (KOVAGfxDevice* device = Device()) RenderProp(*device, subItem);
}

void KOVAProp::RenderProp(KOVAGfxDevice& device, int32_t subItem) {
	if (!(mFlags & FLAGS_VISIBLE) || !mDeck) return;
	ApplyGfxState(device);
	if (mExtras && mExtras->mUVTransform) {
		device.SetUVTransformAffine(mExtras->mUVTransform->ModelToWorldMatrix());
	} else {
		device.SetUVTransformIdentity();
	}
	if (GetGrid()) {
		RenderGridCells(device, subItem);
	} else {
		RenderSingleItem(device);
	}
}

namespace {

// The modes of a prop without extras, as constants the comparisons below fold.
constexpr KOVAProp::Modes kDefaultModes{};

[[gnu::always_inline]] inline void ApplyModes(KOVAGfxDevice& device, const KOVAProp::Modes& modes) {
	device.SetCullFunc(modes.mCullMode);
	device.SetDepthFunc(modes.mDepthTest);
	device.SetDepthMask(modes.mDepthMask);
	device.SetBlendModeRecord(modes.mBlendMode);
}

} // namespace

inline void KOVAProp::ApplyPenAndModes(KOVAGfxDevice& device) {
	device.SetPenColorVec(GetResultingColor());
	// Without extras the defaults, as constants.
	if (mExtras) {
		ApplyModes(device, mExtras->mModes);
	} else {
		ApplyModes(device, kDefaultModes);
	}

	if (mScissorRect) {
		device.SetScissorRect(mScissorRect->GetDeviceRect(device));
	} else {
		device.DisableScissor();
	}
}

void KOVAProp::ApplyGfxState() {
	if (KOVAGfxDevice* device = Device()) ApplyGfxState(*device);
}

void KOVAProp::ApplyGfxState(KOVAGfxDevice& device) {
	// The deck's shader and texture (a grid deck's come from its sub-deck too), with the
	// prop's own over them.
	KOVADeck::ShaderAndTexture choice;
	if (mDeck) mDeck->PickShaderAndTextureKept(choice);
	if (const Extras* extras = mExtras) {
		if (extras->mShader) SetShaderValues(*extras->mShader, extras->mShaderValues);
		choice.SetShader(extras->mShader);
		choice.SetTexture(extras->mTexture);
	}
	// Most props draw with the shader and texture the prop before them left bound.
	if (!KOVAShortCuts::On() || !device.IsShaderAndTextureKept(choice.mShader, choice.mTexture)) {
		ApplyShaderAndTexture(device, choice);
	}
	ApplyPenAndModes(device);
}

void KOVAProp::ApplyGfxStateForItemTextures(KOVAGfxDevice& device) {
	const Extras* extras = mExtras;
	if (!KOVAShortCuts::On() || mDeck || (extras && extras->mTexture)) {
		ApplyGfxState(device);
		return;
	}
	// No texture to show: the shader alone. The pair the device keeps stays the one bound,
	// as nothing else is; the items' binds change it.
	if (extras && extras->mShader) {
		SetShaderValues(*extras->mShader, extras->mShaderValues);
		ApplyShader(device, extras->mShader);
	}
	ApplyPenAndModes(device);
}

void KOVAProp::LoadWorldMatrix() {
	if (KOVAGfxDevice* device = Device()) LoadWorldMatrix(*device);
}

void KOVAProp::LoadWorldMatrix(KOVAGfxDevice& device) {
	if (mFlags & FLAGS_BILLBOARD) {
		LoadBillboardMatrix(device, *this);
	} else {
		device.SetVertexTransformAffine(KOVAGfxDevice::VTX_WORLD_TRANSFORM, mLocalToWorld);
	}
}

void KOVAProp::RenderSingleItem() {
	if (KOVAGfxDevice* device = Device()) RenderSingleItem(*device);
}

void KOVAProp::RenderSingleItem(KOVAGfxDevice& device) {
	if (!mDeck) return;
	LoadWorldMatrix(device);
	mDeck->RenderIndex(device, mIndex, GetRemapper());
}

// Out of line: RenderProp, which every sprite calls, keeps a small frame.
[[gnu::noinline]] void KOVAProp::RenderGridCells(KOVAGfxDevice& device, int32_t subItem) {
	KOVAGrid* grid = GetGrid();
	if (!mDeck || !grid) return;
	LoadWorldMatrix(device);
	float tileWidth = grid->GetTileWidth();
	float tileHeight = grid->GetTileHeight();
	KOVADeck* deck = mDeck;
	KOVADeckRemapper* remapper = GetRemapper();
	auto drawCell = [&](const KOVACellCoord& cell) {
		KOVACellCoord wrapped = grid->WrapCoord(cell.mX, cell.mY);
		uint32_t tile = grid->TileAt(wrapped.mX, wrapped.mY);
		USMetaVec2D<float> centre = grid->TilePoint(cell, KOVAGridSpace::TILE_CENTER);
		deck->RenderIndexAt(device, tile, remapper, centre.mX, centre.mY, 0.0f, tileWidth, tileHeight, 1.0f);
	};

	if (subItem >= 0) {
		drawCell(grid->CoordFromAddress((uint32_t)subItem));
		return;
	}
	KOVACellCoord first;
	KOVACellCoord last;
	if (!VisibleCellRange(first, last)) return;
	for (int64_t y = first.mY; y <= last.mY; ++y) {
		for (int64_t x = first.mX; x <= last.mX; ++x) drawCell(KOVACellCoord((int32_t)x, (int32_t)y));
	}
}

//----------------------------------------------------------------//
// Sprite runs

namespace {

const void* ClassWord(const KOVAProp& prop) {
	const void* word;
	memcpy(&word, static_cast<const void*>(&prop), sizeof(word));
	return word;
}

} // namespace

bool KOVASpriteRun::IsPlain(const KOVAProp& prop) {
	if (mPlainClass) return ClassWord(prop) == mPlainClass;
	// Every class names itself in its constructor (RTTI_BEGIN), the most derived last.
	if (prop.GetRTTI() != &RTTIRecord::Get<KOVAProp>()) return false;
	mPlainClass = ClassWord(prop);
	return true;
}

bool KOVASpriteRun::Draw(const KOVAProp& prop) {
	// What RenderProp reads, the same as the run's first: the deck, no extras (no shader,
	// texture, modes, UV transform, remapper or grid of its own), the scissor rectangle,
	// shown and not turned to the camera, and the class.
	if (!mDeck || prop.mDeck != mDeck || prop.mExtras || prop.mScissorRect != mScissor ||
	    (prop.mFlags & (KOVAProp::FLAGS_VISIBLE | KOVAProp::FLAGS_BILLBOARD)) != KOVAProp::FLAGS_VISIBLE ||
	    ClassWord(prop) != mPlainClass) {
		return false;
	}
	// Another item (an animated sprite): its quad, where its deck draws one.
	if (prop.mIndex != mIndex && !UseIndex(*mDeck, prop.mIndex)) return false;
	// Another colour where no shader takes it: what SetPenColorVec does for it, the colour of
	// the vertices alone.
	const USColorVec& color = prop.GetResultingColor();
	if (!USSameBits(color, mColor)) {
		if (!mQuad.mPenColorFree) return false;
		mDevice.SetPenColorVec(color);
		mColor = color;
	}
	if (!mDevice.EmitSprite(prop.mLocalToWorld, mQuad)) mDeck = nullptr;
	return true;
}

bool KOVASpriteRun::UseIndex(KOVADeck& deck, uint32_t index) {
	// The quad its deck draws for the word (KOVADeck::RenderIndexAt without a remapper).
	const USMetaVec2D<float>* corners = nullptr;
	const USMetaVec2D<float>* uvs = nullptr;
	if ((int32_t)index < 1 || !deck.GetSpriteQuad(index & KOVADeck::ITEM_MASK, corners, uvs)) return false;
	KOVAGfxDevice::MakeSpriteQuad(corners, uvs, 0.0f, 0.0f, 0.0f, (index & KOVADeck::FLIP_X) ? -1.0f : 1.0f,
	                              (index & KOVADeck::FLIP_Y) ? -1.0f : 1.0f, mQuad);
	mIndex = index;
	return true;
}

void KOVASpriteRun::Begin(const KOVAProp& prop, const KOVAProp* next) {
	mDeck = nullptr;
	KOVADeck* deck = prop.mDeck;
	const uint32_t index = prop.mIndex;
	if (!deck || prop.mExtras) return;
	// No run where the next prop could not join it (sprites of alternating decks, say).
	if (!next || next->mDeck != deck || next->mScissorRect != prop.mScissorRect || next->mExtras) return;
	if ((prop.mFlags & (KOVAProp::FLAGS_VISIBLE | KOVAProp::FLAGS_BILLBOARD)) != KOVAProp::FLAGS_VISIBLE || !IsPlain(prop)) {
		return;
	}
	// The quad its deck drew for the word.
	if (!UseIndex(*deck, index)) return;
	// The state ApplyGfxState would ask the device for again.
	KOVADeck::ShaderAndTexture choice;
	deck->PickShaderAndTextureKept(choice);
	USMetaRect<float> scissor;
	if (prop.mScissorRect) scissor = prop.mScissorRect->GetDeviceRect(mDevice);
	if (!mDevice.IsSpriteState(prop.GetResultingColor(), prop.mScissorRect ? &scissor : nullptr, choice.mShader, choice.mTexture, kDefaultModes.mCullMode,
	                           kDefaultModes.mDepthTest, kDefaultModes.mDepthMask, kDefaultModes.mBlendMode, mQuad)) {
		return;
	}
	mDeck = deck;
	mScissor = prop.mScissorRect;
	mColor = prop.GetResultingColor();
}

bool KOVAProp::VisibleCellRange(KOVACellCoord& first, KOVACellCoord& last) {
	first = KOVACellCoord(-1, -1);
	last = KOVACellCoord(-1, -1);
	KOVAGfxDevice* device = Device();
	const KOVAGrid* grid = GetGrid();
	if (!grid || !mDeck || !device || grid->GetWidth() <= 0 || grid->GetHeight() <= 0) return false;
	USMetaRect<float> view;
	if (!device->GetViewVolume().PlaneSectRect(WorldToModelMatrix(), view)) return false;
	USMetaRect<float> pad = mDeck->GetCachedDeckBounds().GetRectForPlane(USBox::PLANE_XY);
	grid->CellRange(view, pad, first, last);
	CapSpan(first.mX, last.mX, MAX_VISIBLE_SPAN);
	CapSpan(first.mY, last.mY, MAX_VISIBLE_SPAN);
	return true;
}

void KOVAProp::RenderDebug() {
	KOVAGfxDevice* device = Device();
	KOVADebugLines* lines = KOVAGlobals::GetGlobal<KOVADebugLines>();
	if (!device || !lines) return;

	KOVADraw::BindVectorPresets();
	device->SetVertexTransformAffine(KOVAGfxDevice::VTX_WORLD_TRANSFORM, mLocalToWorld);
	device->SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_MODEL, KOVAGfxDevice::VTX_STAGE_PROJ);

	USBox bounds;
	if (lines->ApplyStyle(KOVADebugLines::PROP_MODEL_BOUNDS) && MeasureLocalBounds(bounds) == BOUNDS_OK) {
		KOVADraw::DrawBoxOutline(bounds);
	}
	device->SetVertexTransformIdentity(KOVAGfxDevice::VTX_WORLD_TRANSFORM);
	if (lines->ApplyStyle(KOVADebugLines::PROP_WORLD_BOUNDS)) KOVADraw::DrawBoxOutline(mWorldBounds);

	if (!lines->IsVisible(KOVADebugLines::PARTITION_CELLS) && !lines->IsVisible(KOVADebugLines::PARTITION_PADDED_CELLS)) {
		return;
	}
	USMetaRect<float> cellRect;
	USMetaRect<float> paddedRect;
	if (!PartitionCellRect(&cellRect, &paddedRect)) return;
	if (cellRect.Width() * cellRect.Height() != 0.0f && lines->ApplyStyle(KOVADebugLines::PARTITION_CELLS)) {
		KOVADraw::DrawRectOutline(cellRect);
	}
	if (paddedRect.Width() * paddedRect.Height() != 0.0f && lines->ApplyStyle(KOVADebugLines::PARTITION_PADDED_CELLS)) {
		KOVADraw::DrawRectOutline(paddedRect);
	}
}

bool KOVAProp::PartitionCellRect(USMetaRect<float>* cellRect, USMetaRect<float>* paddedRect) const {
	if (cellRect) cellRect->Init(0.0f, 0.0f, 0.0f, 0.0f);
	if (paddedRect) paddedRect->Init(0.0f, 0.0f, 0.0f, 0.0f);
	if (!mLevel) return false;
	float size = mLevel->GetCellSize();
	float cx = (mWorldBounds.mMin.mX + mWorldBounds.mMax.mX) * 0.5f;
	float cy = (mWorldBounds.mMin.mY + mWorldBounds.mMax.mY) * 0.5f;
	float x0 = size > 0.0f ? std::floor(cx / size) * size : cx;
	float y0 = size > 0.0f ? std::floor(cy / size) * size : cy;
	USMetaRect<float> rect;
	rect.Init(x0, y0, x0 + size, y0 + size);
	if (cellRect) *cellRect = rect;
	if (paddedRect) {
		float half = size * 0.5f;
		paddedRect->Init(rect.mXMin - half, rect.mYMin - half, rect.mXMax + half, rect.mYMax + half);
	}
	return true;
}
