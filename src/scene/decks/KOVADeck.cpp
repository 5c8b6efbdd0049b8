// KOVADeck.cpp: index-word decoding for drawing and bounds, the cached deck bounds, and the
// deck's shader and texture choice.
#include <scene/decks/KOVADeck.h>
#include <scene/decks/KOVABoundsDeck.h>
#include <scene/decks/KOVADeckRemapper.h>
#include <scene/props/KOVAProp.h>
#include <gfx/shaders/KOVAShader.h>
#include <gfx/shaders/KOVAShaderMgr.h>
#include <gfx/textures/KOVATexture.h>
#include <core/lua/KOVABinding.h>
#include <core/log/KOVALogMgr.h>
#include <sim/animation/KOVATransform.h>
#include <cmath>

KOVADeck::KOVADeck() {
	RTTI_BEGIN(KOVADeck)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
	mCachedBounds.Init(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
}

KOVADeck::~KOVADeck() {
	SetShader(nullptr);
	SetTexture(nullptr);
	SetBoundsDeck(nullptr);
}

void KOVADeck::SetShader(KOVAShader* shader) {
	if (shader == mShader) return;
	RetainHeldObject(shader);
	KOVAShader* old = mShader;
	mShader = shader;
	mKeptPickStamp = 0;
	ReleaseHeldObject(old);
}

void KOVADeck::SetTexture(KOVAGfxState* texture) {
	if (texture == mTexture) return;
	RetainHeldObject(texture);
	KOVAGfxState* old = mTexture;
	mTexture = texture;
	mKeptPickStamp = 0;
	ReleaseHeldObject(old);
}

void KOVADeck::PickShaderAndTexture(ShaderAndTexture& choice) {
	ShaderAndTexture own;
	KOVAShaderMgr* shaders = nullptr;
	if (mShader) {
		own.SetShader(mShader);
	} else if ((shaders = KOVAGlobals::GetGlobal<KOVAShaderMgr>())) {
		own.SetShader(shaders->AffirmShader(mDefaultShaderID));
	}
	own.SetTexture(mTexture);
	choice.SetShader(own.mShader);
	choice.SetTexture(own.mTexture);
	// Kept for PickShaderAndTextureKept while there is a manager whose shaders it names.
	mKeptPick = own;
	mKeptPickStamp = mShader || shaders ? KOVAShaderMgr::GetLifeStamp() : 0;
}

void KOVADeck::SetBoundsDeck(KOVADeck* boundsDeck) {
	if (boundsDeck == mBoundsDeck) return;
	RetainHeldObject(boundsDeck);
	KOVADeck* old = mBoundsDeck;
	if (old) old->mBoundsDeckOf.Remove(this);
	mBoundsDeck = boundsDeck;
	if (boundsDeck) boundsDeck->mBoundsDeckOf.Add(this);
	SetBoundsDirty();
	ReleaseHeldObject(old);
}

void KOVADeck::ScheduleShowingProps() {
	// Scheduling runs no script and changes no deck's props: the sets stay as they are.
	for (uint32_t i = 0; i < mShownBy.Size(); ++i) mShownBy[i]->RequestRefile();
	for (uint32_t d = 0; d < mBoundsDeckOf.Size(); ++d) {
		const USPointerSet<KOVAProp>& props = mBoundsDeckOf[d]->mShownBy;
		for (uint32_t i = 0; i < props.Size(); ++i) props[i]->RequestRefile();
	}
}

void KOVADeck::RenderIndexAt(KOVAGfxDevice& device, uint32_t index, KOVADeckRemapper* remapper, float xOff,
                             float yOff, float zOff, float xScale, float yScale, float zScale) {
	if (remapper) index = remapper->Remap(index);
	if ((int32_t)index < 1) return;
	if (index & FLIP_X) xScale = -xScale;
	if (index & FLIP_Y) yScale = -yScale;
	RenderItem(device, index & ITEM_MASK, xOff, yOff, zOff, xScale, yScale, zScale);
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

USBox KOVADeck::ZeroBox() {
	USBox box;
	box.Init(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
	return box;
}

USBox KOVADeck::RectBox(const USMetaRect<float>& rect) {
	USBox box;
	box.Init(rect.mXMin, rect.mYMax, rect.mXMax, rect.mYMin, 0.0f, 0.0f);
	return box;
}

void KOVADeck::ReadQuad(KOVALuaState& state, int idx, USQuad& quad) {
	for (int i = 0; i < 4; ++i) quad.mV[i].Init(state.GetFloat(idx + 2 * i, 0.0f), state.GetFloat(idx + 2 * i + 1, 0.0f));
}

const USMetaAffine3D<float>* KOVADeck::ReadTransform(KOVALuaState& state, int idx) {
	KOVATransform* transform = state.GetLuaObject<KOVATransform>(idx, true);
	if (!transform) return nullptr;
	transform->UpdateNow();
	return &transform->ModelToWorldMatrix();
}

bool KOVADeck::ReadReserveCount(KOVALuaState& state, int idx, const KOVALuaObject& self, const char* method,
                                uint32_t& count) {
	double value = std::trunc(state.GetDouble(idx, 0.0));
	if (!(value >= 0.0 && value <= (double)MAX_RESERVE)) {
		LogPrintf("%s.%s: a reserve of %g was refused (0 to %u)\n", self.GetClassName(), method, value, MAX_RESERVE);
		return false;
	}
	count = (uint32_t)value;
	return true;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua type: KOVADeck
/// Area: Scene
/// The base of decks: a set of numbered items (from 1) a prop or grid shows, drawn with the deck's texture and shader; each item has bounds, which a bounds deck can override. A change of the items' geometry (a deck's setters, its bounds deck set or cleared, the bounds deck's own setters, a grid deck's grid resized) refiles every prop showing the deck in the same frame, as the prop's own move would.
/// A deck's reserve methods (and a remapper's) take a count from 0 to 16,777,216, a fraction cut off: a negative, non-finite or larger count logs "CLASS.METHOD: a reserve of N was refused (0 to 16777216)" and changes nothing, since read as an unsigned number -1 would ask for 4,294,967,295 entries, gigabytes the game would end on.
/// Made by: the new() of a deck class (KOVAGfxQuad2D.new(), KOVATileDeck2D.new(), KOVAGfxQuadDeck2D.new(), ...)
void KOVADeck::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"setBoundsDeck", _setBoundsDeck},
		{"setShader", _setShader},
		{"setTexture", _setTexture},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: deck:setBoundsDeck([boundsDeck: KOVABoundsDeck]) -> nil
/// Takes the items' bounds from a bounds deck instead of measuring them; anything else clears it.
/// Param: boundsDeck: the deck giving each item's bounds; nil or another value clears it
int KOVADeck::_setBoundsDeck(lua_State* L) {
	KOVA_LUA_SETUP(KOVADeck, "U")
	self->SetBoundsDeck(state.GetLuaObject<KOVABoundsDeck>(2, true));
	return 0;
}

/// Lua: deck:setShader(shader: KOVAShader) -> nil
/// Draws the deck's items with this shader instead of the default one; any other userdata clears it.
/// Param: shader: the shader to draw the items with; another userdata clears it
int KOVADeck::_setShader(lua_State* L) {
	KOVA_LUA_SETUP(KOVADeck, "UU")
	self->SetShader(state.GetLuaObject<KOVAShader>(2, false));
	return 0;
}

/// Lua: deck:setTexture(texture: KOVATextureBase|KOVAMultiTexture|KOVATextureList) -> texture: KOVATextureBase|KOVAMultiTexture|KOVATextureList|nil
/// Lua: deck:setTexture(fileName: string, [transform: integer = 12]) -> texture: KOVATextureBase|KOVAMultiTexture|KOVATextureList|nil
/// Lua: deck:setTexture(source: KOVAImage|KOVADataBuffer|KOVAStream, [transform: integer = 12], [debugName: string]) -> texture: KOVATextureBase|KOVAMultiTexture|KOVATextureList|nil
/// Sets the texture the items are drawn with and returns it. A file name, image, data buffer or stream is loaded into a new texture as texture:load does, with the load transform and debug name after it (setTexture("np2.png", KOVAImage.POW_TWO) makes a 32×16 texture of a 20×12 file); a source that gives no picture (a missing file, one that is no image, an empty image) is logged, changes nothing and returns nothing; any other value clears the texture and returns nothing.
/// Param: texture: the texture, multi-texture or texture list to draw the items with
/// Param: fileName: the path of an image file to load a new texture from
/// Param: source: the image, data buffer or stream to load a new texture from
/// Param: transform: the KOVAImage load transforms, summed (not used for an image); absent means TRUECOLOR + PREMULTIPLY_ALPHA
/// Param: debugName: the name the new texture is shown by in logs; absent means a name after the source's kind
/// Return: texture: the texture now set; nil when the value was cleared or failed to load
int KOVADeck::_setTexture(lua_State* L) {
	KOVA_LUA_SETUP(KOVADeck, "U")
	KOVAGfxState* texture = KOVATexture::AffirmBoundTexture(state, 2);
	// A source whose load failed (and was logged) leaves the deck's texture alone.
	if (!texture && KOVATexture::IsLoadSource(state, 2)) return 0;
	self->SetTexture(texture);
	if (!texture) return 0;
	state.PushObject(texture);
	return 1;
}
