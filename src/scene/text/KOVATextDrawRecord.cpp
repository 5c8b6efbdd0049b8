// KOVATextDrawRecord.cpp: keeping a text box's draw and handing it to the batch again.
#include <scene/text/KOVATextDrawRecord.h>
#include <scene/text/KOVATextBox.h>
#include <scene/fonts/KOVAFont.h>
#include <scene/fonts/KOVAGlyph.h>
#include <gfx/shaders/KOVAShader.h>
#include <gfx/textures/KOVATextureBase.h>
#include <core/math/USSameBits.h>
#include <algorithm>

bool KOVATextDrawRecord::Inputs::operator==(const Inputs& other) const {
	return mLayout == other.mLayout && mCount == other.mCount && USSameBits(mBase, other.mBase) &&
	       USSameBits(mAmbient, other.mAmbient) && mQuadState == other.mQuadState &&
	       mInkOnly == other.mInkOnly;
}

bool KOVATextDrawRecord::CanRecord(const KOVAGfxDevice& device) {
	const KOVAShader* shader = device.GetShader();
	return device.TakesQuads() && (!shader || !shader->TakesPenColor());
}

KOVATextDrawRecord::~KOVATextDrawRecord() { Drop(); }

void KOVATextDrawRecord::Hold(KOVAObjectBase* object) {
	if (!object || std::find(mHeld.begin(), mHeld.end(), object) != mHeld.end()) return;
	object->AddRef();
	mHeld.push_back(object);
}

void KOVATextDrawRecord::DropAll(std::vector<KOVAObjectBase*>& list) {
	// Detached first: a drop may destroy an object, whose destruction may reach the record.
	std::vector<KOVAObjectBase*> held;
	held.swap(list);
	for (KOVAObjectBase* object : held) object->DropRef();
	held.clear();
	if (list.empty()) list.swap(held);  // keeps the storage
}

void KOVATextDrawRecord::Drop() {
	mValid = false;
	DropAll(mPrevious);
	DropAll(mHeld);
}

void KOVATextDrawRecord::Begin(KOVAGfxDevice& device, const Inputs& inputs) {
	mValid = false;
	// What the last recording held stays held until this one ends: the box draws from it.
	DropAll(mPrevious);
	mPrevious.swap(mHeld);
	mInputs = inputs;
	mQuads.Clear();
	mStyles.clear();
	mPages.clear();
	mOutlines.clear();
	mPenSet = false;
	device.RecordQuads(&mQuads);
}

void KOVATextDrawRecord::End(KOVAGfxDevice& device, const KOVATextSprite* sprites, uint32_t count) {
	device.RecordQuads(nullptr);
	bool valid = mQuads.IsComplete();
	for (uint32_t i = 0; i < count && valid; ++i) {
		const KOVATextSprite& sprite = sprites[i];
		const KOVATextStyle* style = sprite.mStyle;
		if (!style || !sprite.mGlyph) continue;  // not drawn
		auto sameStyle = [style](const StyleColors& kept) { return kept.mStyle == style; };
		if (std::find_if(mStyles.begin(), mStyles.end(), sameStyle) == mStyles.end()) {
			mStyles.push_back({style, style->GetColor(), style->GetOutlineColor()});
		}
		KOVATextureBase* page = sprite.mTexture;
		if (!page || !sprite.mGlyph->IsPlaced()) continue;  // bound nothing
		auto samePage = [page](const PageSize& kept) { return kept.mTexture == page; };
		if (std::find_if(mPages.begin(), mPages.end(), samePage) != mPages.end()) continue;
		// A page that is not ready was drawn as the default texture, or as none; one without
		// texels was bound and nothing drawn from it: neither is in the kept runs.
		valid = page->IsReady() && page->GetWidth() > 0 && page->GetHeight() > 0;
		mPages.push_back({page, page->GetWidth(), page->GetHeight()});
	}
	if (valid && !mOutlines.empty()) {
		// Only the last colour a glyph was given stays: keep one entry a glyph, the last.
		std::vector<Outline> last;
		last.reserve(mOutlines.size());
		for (size_t i = mOutlines.size(); i-- > 0;) {
			KOVAGlyph* glyph = mOutlines[i].mGlyph;
			auto sameGlyph = [glyph](const Outline& kept) { return kept.mGlyph == glyph; };
			if (std::find_if(last.begin(), last.end(), sameGlyph) == last.end()) last.push_back(mOutlines[i]);
		}
		mOutlines.swap(last);
	}
	if (valid) {
		for (const StyleColors& kept : mStyles) {
			KOVATextStyle* style = const_cast<KOVATextStyle*>(kept.mStyle);
			Hold(style);
			Hold(style->GetFont());
		}
		for (const PageSize& kept : mPages) Hold(kept.mTexture);
		for (uint32_t i = 0; i < mQuads.GetRunCount(); ++i) Hold(mQuads.GetRun(i).mTexture);
	}
	mValid = valid;
	DropAll(mPrevious);
}

bool KOVATextDrawRecord::Replay(KOVAGfxDevice& device, const Inputs& inputs) {
	if (!mValid || !(inputs == mInputs) || !CanRecord(device)) return false;
	for (const StyleColors& kept : mStyles) {
		if (kept.mStyle->GetColor() != kept.mColor || kept.mStyle->GetOutlineColor() != kept.mOutline) return false;
	}
	for (const PageSize& kept : mPages) {
		// A page that took new glyphs since is made again at its next bind, and one that grew
		// puts every glyph at other UVs.
		if (!kept.mTexture->IsReady() || kept.mTexture->GetWidth() != kept.mWidth ||
		    kept.mTexture->GetHeight() != kept.mHeight) {
			return false;
		}
	}
	device.ReplayQuads(mQuads);
	for (const Outline& outline : mOutlines) outline.mGlyph->SetOutlineColor(outline.mColor);
	if (mPenSet) device.SetPenColorPacked(mPen);
	return true;
}
