// KOVADeck.cpp: index-word decoding for drawing and bounds, and the cached deck bounds.
#include <scene/decks/KOVADeck.h>
#include <scene/decks/KOVADeckRemapper.h>

KOVADeck::KOVADeck() {
	RTTI_BEGIN(KOVADeck)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
	mCachedBounds.Init(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
}

KOVADeck::~KOVADeck() {
	SetBoundsDeck(nullptr);
}

void KOVADeck::SetBoundsDeck(KOVADeck* boundsDeck) {
	if (boundsDeck == mBoundsDeck) return;
	RetainHeldObject(boundsDeck);
	KOVADeck* old = mBoundsDeck;
	mBoundsDeck = boundsDeck;
	ReleaseHeldObject(old);
}

void KOVADeck::RenderIndexAt(uint32_t index, KOVADeckRemapper* remapper, float xOff, float yOff, float zOff,
                             float xScale, float yScale, float zScale) {
	if (remapper) index = remapper->Remap(index);
	if ((int32_t)index < 1) return;
	if (index & FLIP_X) xScale = -xScale;
	if (index & FLIP_Y) yScale = -yScale;
	RenderItem(index & ITEM_MASK, xOff, yOff, zOff, xScale, yScale, zScale);
}

USBox KOVADeck::RemappedItemBounds(uint32_t index, KOVADeckRemapper* remapper) {
	if (remapper) index = remapper->Remap(index);
	uint32_t item = index & ITEM_MASK;
	USBox bounds = mBoundsDeck ? mBoundsDeck->ComputeItemBounds(item) : ComputeItemBounds(item);
	if (index & FLIP_XY) {
		bounds.Scale(USMetaVec3D<float>((index & FLIP_X) ? -1.0f : 1.0f, (index & FLIP_Y) ? -1.0f : 1.0f, 1.0f));
		bounds.Bless();
	}
	return bounds;
}

bool KOVADeck::ItemContains(uint32_t index, KOVADeckRemapper* remapper, const USMetaVec2D<float>& point) {
	USBox bounds = RemappedItemBounds(index, remapper);
	return bounds.mMin.mX <= point.mX && point.mX <= bounds.mMax.mX && bounds.mMin.mY <= point.mY &&
	       point.mY <= bounds.mMax.mY;
}

const USBox& KOVADeck::GetCachedDeckBounds() {
	if (mBoundsDirty) {
		USBox bounds = ComputeDeckBounds();
		USBox mirror = bounds;
		mirror.Scale(-1.0f);
		mirror.Bless();
		bounds.Bless();
		bounds.Grow(mirror);
		mCachedBounds = bounds;
		mBoundsDirty = false;
	}
	return mCachedBounds;
}

//================================================================//
// --- Lua binding ---
//================================================================//

void KOVADeck::FillMethodTable(KOVALuaState& state) {
	// The shader, texture and bounds-deck setters join here with the shader, texture and
	// bounds-deck classes.
}
