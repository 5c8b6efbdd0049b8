// KOVAGfxQuadListExDeck2D.cpp: texture indices and shaders per texture, culled sprite drawing
// with texture switches through the device, and the Lua methods of the per-texture form.
#include <scene/decks/KOVAGfxQuadListExDeck2D.h>
#include <scene/decks/KOVAQuadBrush.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/shaders/KOVAShader.h>
#include <gfx/shaders/KOVAShaderMgr.h>
#include <gfx/textures/KOVAMultiTexture.h>
#include <core/log/KOVAMessageCatalog.h>
#include <core/lua/KOVABinding.h>

KOVAGfxQuadListExDeck2D::KOVAGfxQuadListExDeck2D() {
	RTTI_BEGIN(KOVAGfxQuadListExDeck2D)
		RTTI_EXTEND(KOVAGfxQuadListDeck2D)
	RTTI_END
}

KOVAGfxQuadListExDeck2D::~KOVAGfxQuadListExDeck2D() { ClearShaders(); }

void KOVAGfxQuadListExDeck2D::ClearShaders() {
	USLeanArray<KOVAShader*> old;
	// Swapped out first: a release may run Lua, which must not see half a table.
	for (uint32_t i = 0; i < mShaders.Size(); ++i) {
		if (mShaders[i]) {
			if (!old.Size()) old.Init(mShaders.Size());
			old[i] = mShaders[i];
		}
	}
	mShaders.Clear();
	for (uint32_t i = 0; i < old.Size(); ++i) ReleaseHeldObject(old[i]);
}

void KOVAGfxQuadListExDeck2D::ReserveShaders(uint32_t count) {
	ClearShaders();
	mShaders.Init(count);
	for (uint32_t i = 0; i < mShaders.Size(); ++i) mShaders[i] = nullptr;
}

bool KOVAGfxQuadListExDeck2D::SetShaderSlot(uint32_t slot, KOVAShader* shader) {
	if (slot >= mShaders.Size()) return false;
	if (mShaders[slot] == shader) return true;
	RetainHeldObject(shader);
	KOVAShader* old = mShaders[slot];
	mShaders[slot] = shader;
	ReleaseHeldObject(old);
	return true;
}

void KOVAGfxQuadListExDeck2D::OnUVQuadsReserved(uint32_t count) {
	mUVTextures.Init(count);
	for (uint32_t i = 0; i < mUVTextures.Size(); ++i) mUVTextures[i] = -1;
}

bool KOVAGfxQuadListExDeck2D::SetUVQuadTexture(uint32_t uvQuad, int32_t texture) {
	if (uvQuad >= mUVTextures.Size()) return false;
	mUVTextures[uvQuad] = texture;
	return true;
}

bool KOVAGfxQuadListExDeck2D::IsCulled(KOVAGfxDevice& device, const USQuad& quad, float xOff, float yOff,
                                       float xScale, float yScale) const {
	// Every corner of the placed quad through the world matrix: a flipped or rotated prop
	// turns the rectangle, so two corners alone do not bound it.
	const USMetaMatrix4x4<float>& world = device.GetVertexTransform(KOVAGfxDevice::VTX_WORLD_TRANSFORM);
	USMetaRect<float> rect = quad.GetBounds();
	const float xs[4] = {rect.mXMin, rect.mXMax, rect.mXMax, rect.mXMin};
	const float ys[4] = {rect.mYMin, rect.mYMin, rect.mYMax, rect.mYMax};
	USBox box;
	for (int i = 0; i < 4; ++i) {
		USMetaVec3D<float> corner(xOff + xScale * xs[i], yOff + yScale * ys[i], 0.0f);
		world.Transform(corner);
		if (i == 0) {
			box.Init(corner);
		} else {
			box.GrowToPoint(corner);
		}
	}
	return device.GetViewVolume().Cull(box);
}

void KOVAGfxQuadListExDeck2D::RenderItem(KOVAGfxDevice& device, uint32_t item, float xOff, float yOff, float zOff,
                                         float xScale, float yScale, float zScale) {
	const USSpriteList* list = ListOf(item);
	if (!list) return;
	KOVAQuadBrush::BeginDrawing(device);
	device.Flush();

	int32_t current = -1;
	for (uint32_t k = 0, n = PairsOf(*list); k < n; ++k) {
		const USSpritePair* pair = PairAt(*list, k);
		if (!pair) continue;
		if (mCullEnabled && IsCulled(device, mQuads[pair->mQuadID], xOff, yOff, xScale, yScale)) {
			++mCulledSprites;
			continue;
		}
		int32_t texture = mUVTextures[pair->mUVQuadID];
		if (texture >= 0 && texture != current) {
			if (current != -1) device.Flush();
			KOVAMultiTexture* entry = device.GetTextureListEntry((uint32_t)texture);
			if (!entry) continue;
			if ((uint32_t)texture < mShaders.Size()) {
				KOVAShader* shader = mShaders[texture];
				if (!shader) {
					KOVAShaderMgr* shaders = KOVAGlobals::GetGlobal<KOVAShaderMgr>();
					shader = shaders ? shaders->AffirmShader(mDefaultShaderID) : nullptr;
				}
				device.SetShader(shader);
			}
			// Through the device, so that its record of what each unit holds stays true.
			if (KOVATextureBase* first = entry->GetTexture(0)) device.BindTextureUnit(0, first);
			current = texture;
		}
		EmitSprite(device, *pair, xOff, yOff, zOff, xScale, yScale);
	}
	device.Flush();
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAGfxQuadListExDeck2D : KOVAGfxQuadListDeck2D
/// Area: Scene
/// A quad-list deck whose sprites may each sample a different entry of a texture list (set as the deck's texture), each entry with its own shader, and which can skip sprites outside the view.
/// Made by: KOVAGfxQuadListExDeck2D.new()
void KOVAGfxQuadListExDeck2D::FillMethodTable(KOVALuaState& state) {
	KOVAGfxQuadListDeck2D::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"reserveShaders", _reserveShaders},
		{"setActiveTextureIndex", _setActiveTextureIndex},
		{"setCullEnabled", _setCullEnabled},
		{"setShader", _setShaderSlot},
		{"setUVQuad", _setUVQuadStamped},
		{"setUVQuadEx", _setUVQuadEx},
		{"setUVRect", _setUVRectStamped},
		{"setUVRectEx", _setUVRectEx},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: deck:reserveShaders(count: integer) -> nil
/// Makes count shader slots, one per texture-list entry, all empty (the default shader). A bad count logs a line and changes nothing.
/// Param: count: the number of shader slots, 0 to 16,777,216
int KOVAGfxQuadListExDeck2D::_reserveShaders(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadListExDeck2D, "UN")
	uint32_t count;
	if (ReadReserveCount(state, 2, *self, "reserveShaders", count)) self->ReserveShaders(count);
	return 0;
}

/// Lua: deck:setActiveTextureIndex(texture: integer) -> nil
/// Sets the texture-list entry (from 1) that setUVQuad and setUVRect give the UV quads they set.
/// Param: texture: the texture-list entry, from 1
int KOVAGfxQuadListExDeck2D::_setActiveTextureIndex(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadListExDeck2D, "UN")
	self->SetActiveTextureIndex(state.GetUInt(2, 1) - 1u);
	return 0;
}

/// Lua: deck:setCullEnabled([enabled: boolean = false]) -> nil
/// true skips sprites that lie outside the view when drawing.
/// Param: enabled: true skips sprites outside the view; absent means false
int KOVAGfxQuadListExDeck2D::_setCullEnabled(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadListExDeck2D, "U")
	self->SetCullEnabled(state.GetBool(2, false));
	return 0;
}

/// Lua: deck:setShader(slot: integer, shader: KOVAShader) -> nil
/// Sets the shader used with texture-list entry slot (from 1); another class empties the slot (the default shader). A slot outside the table is ignored.
/// Param: slot: the texture-list entry the shader goes with, from 1
/// Param: shader: the shader to use; another value empties the slot
int KOVAGfxQuadListExDeck2D::_setShaderSlot(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadListExDeck2D, "UNU")
	self->SetShaderSlot(state.GetUInt(2, 1) - 1u, state.GetLuaObject<KOVAShader>(3, false));
	return 0;
}

namespace {

// The UV quad index at 2 when it is in range (reported otherwise).
bool ReadUVQuad(KOVALuaState& state, uint32_t size, lua_State* L, uint32_t& uvQuad) {
	uvQuad = state.GetUInt(2, 1) - 1u;
	return KOVAMessageCatalog::IndexInRangeOrReport(uvQuad, size, L);
}

} // namespace

/// Lua: deck:setUVQuad(uvQuad: integer, u0: number, v0: number, u1: number, v1: number, u2: number, v2: number, u3: number, v3: number) -> nil
/// Sets the corners' texture coordinates of UV quad uvQuad (from 1) and makes it sample the active texture entry. An index outside logs the index-out-of-range message.
/// Param: uvQuad: the UV quad to set, from 1
/// Param: u0: the u of corner 1, in texture coordinates (0-1)
/// Param: v0: the v of corner 1, in texture coordinates (0-1)
/// Param: u1: the u of corner 2, in texture coordinates (0-1)
/// Param: v1: the v of corner 2, in texture coordinates (0-1)
/// Param: u2: the u of corner 3, in texture coordinates (0-1)
/// Param: v2: the v of corner 3, in texture coordinates (0-1)
/// Param: u3: the u of corner 4, in texture coordinates (0-1)
/// Param: v3: the v of corner 4, in texture coordinates (0-1)
int KOVAGfxQuadListExDeck2D::_setUVQuadStamped(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadListExDeck2D, "UNNNNNNNNN")
	uint32_t uvQuad;
	if (!ReadUVQuad(state, self->mUVQuads.Size(), L, uvQuad)) return 0;
	ReadQuad(state, 3, self->mUVQuads[uvQuad]);
	self->SetUVQuadTexture(uvQuad, (int32_t)self->mActiveTexture);
	return 0;
}

/// Lua: deck:setUVQuadEx(uvQuad: integer, texture: integer, u0: number, v0: number, u1: number, v1: number, u2: number, v2: number, u3: number, v3: number) -> nil
/// Sets UV quad uvQuad (from 1) and the texture-list entry (from 1) it samples; 0 or below samples whatever texture is bound.
/// Param: uvQuad: the UV quad to set, from 1
/// Param: texture: the texture-list entry it samples, from 1; 0 or below means the bound texture
/// Param: u0: the u of corner 1, in texture coordinates (0-1)
/// Param: v0: the v of corner 1, in texture coordinates (0-1)
/// Param: u1: the u of corner 2, in texture coordinates (0-1)
/// Param: v1: the v of corner 2, in texture coordinates (0-1)
/// Param: u2: the u of corner 3, in texture coordinates (0-1)
/// Param: v2: the v of corner 3, in texture coordinates (0-1)
/// Param: u3: the u of corner 4, in texture coordinates (0-1)
/// Param: v3: the v of corner 4, in texture coordinates (0-1)
int KOVAGfxQuadListExDeck2D::_setUVQuadEx(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadListExDeck2D, "UNNNNNNNNN")
	uint32_t uvQuad;
	if (!ReadUVQuad(state, self->mUVQuads.Size(), L, uvQuad)) return 0;
	ReadQuad(state, 4, self->mUVQuads[uvQuad]);
	self->SetUVQuadTexture(uvQuad, (int32_t)((uint32_t)state.GetInt(3, 1) - 1u));
	return 0;
}

/// Lua: deck:setUVRect(uvQuad: integer, u0: number, v0: number, u1: number, v1: number) -> nil
/// Sets UV quad uvQuad (from 1) to a rectangle, its corners as KOVAGfxQuadListDeck2D's setUVRect
/// sets them ((0, 1, 1, 0) upright over a rectangle whose y0 is below its y1), and makes it
/// sample the active texture entry.
/// Param: uvQuad: the UV quad to set, from 1
/// Param: u0: the u of one corner, in texture coordinates (0-1)
/// Param: v0: the v of one corner, in texture coordinates (0-1)
/// Param: u1: the u of the opposite corner, in texture coordinates (0-1)
/// Param: v1: the v of the opposite corner, in texture coordinates (0-1)
int KOVAGfxQuadListExDeck2D::_setUVRectStamped(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadListExDeck2D, "UNNNNN")
	uint32_t uvQuad;
	if (!ReadUVQuad(state, self->mUVQuads.Size(), L, uvQuad)) return 0;
	self->mUVQuads[uvQuad].Init(state.GetRect<float>(3));
	self->SetUVQuadTexture(uvQuad, (int32_t)self->mActiveTexture);
	return 0;
}

/// Lua: deck:setUVRectEx(uvQuad: integer, texture: integer, u0: number, v0: number, u1: number, v1: number) -> nil
/// Sets UV quad uvQuad (from 1) to a rectangle, its corners as setUVRect sets them, and the
/// texture-list entry (from 1) it samples.
/// Param: uvQuad: the UV quad to set, from 1
/// Param: texture: the texture-list entry it samples, from 1; 0 or below means the bound texture
/// Param: u0: the u of one corner, in texture coordinates (0-1)
/// Param: v0: the v of one corner, in texture coordinates (0-1)
/// Param: u1: the u of the opposite corner, in texture coordinates (0-1)
/// Param: v1: the v of the opposite corner, in texture coordinates (0-1)
int KOVAGfxQuadListExDeck2D::_setUVRectEx(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadListExDeck2D, "UNNNNNN")
	uint32_t uvQuad;
	if (!ReadUVQuad(state, self->mUVQuads.Size(), L, uvQuad)) return 0;
	self->mUVQuads[uvQuad].Init(state.GetRect<float>(4));
	self->SetUVQuadTexture(uvQuad, (int32_t)((uint32_t)state.GetInt(3, 1) - 1u));
	return 0;
}
