// KOVASpriteRun.h: a layer's run of plain sprites. Props of this class alone (no extras, not
// turned to the camera) that show the same deck under the same scissor rectangle, one after
// another, draw with the same state: the first draws through RenderProp, and those after it,
// while the device's state is what it left, through the device's EmitSprite alone, with their
// own world matrices, items and (where no shader takes the pen colour) colours; which draws
// what their RenderProp would.
#pragma once
#include <gfx/device/KOVAGfxDevice.h>
#include <core/math/USColorVec.h>
#include <cstdint>

class KOVADeck;
class KOVAProp;
class KOVAScissorRect;

class KOVASpriteRun {
	KOVAGfxDevice& mDevice;
	/// The vtable pointer of a prop of KOVAProp's own class, once one was seen (only compared:
	/// a prop's first word, beside its matrix, names its class without a further read).
	const void* mPlainClass = nullptr;
	/// The run's deck (held by its props; null: no run open) and scissor rectangle (held by
	/// them too); the index word and colour of its last sprite, and the quad the deck draws
	/// for the word.
	KOVADeck* mDeck = nullptr;
	const KOVAScissorRect* mScissor = nullptr;
	uint32_t mIndex = 0;
	USColorVec mColor;
	KOVAGfxDevice::SpriteQuad mQuad;

	/// Whether the prop is of KOVAProp's own class.
	bool IsPlain(const KOVAProp& prop);
	/// Makes the quad the deck draws for the index word the run's; false (nothing changed)
	/// where it draws none or draws otherwise.
	bool UseIndex(KOVADeck& deck, uint32_t index);

public:
	explicit KOVASpriteRun(KOVAGfxDevice& device) : mDevice(device) {}
	/// Draws the prop as the open run's next sprite; false (nothing done) when it is not one:
	/// the caller draws it with RenderProp and then calls Begin.
	bool Draw(const KOVAProp& prop);
	/// After RenderProp drew the prop on the device with nothing drawn since: opens a run
	/// that it leads when it can lead one and the prop drawn next (null: none) could join
	/// it, else closes the open one.
	void Begin(const KOVAProp& prop, const KOVAProp* next);
};
