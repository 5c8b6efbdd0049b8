// KOVAProp.cpp: the prop's node update (bounds, filing, visibility), its members and
// attributes, query results, serialisation and Lua methods.
#include <scene/props/KOVAProp.h>
#include <scene/decks/KOVADeck.h>
#include <scene/decks/KOVADeckRemapper.h>
#include <scene/grids/KOVAGrid.h>
#include <scene/partitions/KOVAPartition.h>
#include <scene/partitions/KOVAPartitionResultList.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/resources/KOVAGfxState.h>
#include <gfx/shaders/KOVAShader.h>
#include <gfx/textures/KOVATexture.h>
#include <gfx/viewport/KOVAScissorRect.h>
#include <core/data/KOVADeserializer.h>
#include <core/data/KOVASerializer.h>
#include <core/lua/KOVABinding.h>
#include <core/log/KOVAMessageCatalog.h>
#include <core/registry/KOVAShortCuts.h>
#include <core/registry/KOVASlotPool.h>

#include <cmath>
#include <cstring>
#include <new>

using Attr = KOVAAttrRecord;

namespace {

// A shader has a few dozen uniforms at most; this keeps a bad count from taking the memory.
constexpr uint32_t MAX_SHADER_VALUES = 65536;

void SetBlendPreset(KOVABlendMode& mode, uint32_t preset) {
	// The factors only: a preset leaves the equation as it is.
	switch (preset) {
		case KOVABlendMode::BLEND_NORMAL: mode.SetFactors(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
		case KOVABlendMode::BLEND_ADD: mode.SetFactors(GL_SRC_ALPHA, GL_ONE); break;
		case KOVABlendMode::BLEND_MULTIPLY: mode.SetFactors(GL_DST_COLOR, GL_ZERO); break;
		default: break;
	}
}

/// A plain prop's slot: its size rounded up to whole cache lines, so every slot starts a line.
constexpr size_t PROP_SLOT_BYTES = (sizeof(KOVAProp) + KOVAProp::LINE_BYTES - 1) / KOVAProp::LINE_BYTES * KOVAProp::LINE_BYTES;
KOVASlotPool gPropSlots(PROP_SLOT_BYTES, KOVASlotPool::MAPPED_BLOCK_BYTES);

} // namespace

void* KOVAProp::operator new(size_t size) {
	if (size != sizeof(KOVAProp)) return ::operator new(size);
	void* slot = gPropSlots.Alloc();
	if (!slot) throw std::bad_alloc();
	return slot;
}

void KOVAProp::operator delete(void* object, size_t size) {
	if (size != sizeof(KOVAProp)) {
		::operator delete(object);
	} else {
		gPropSlots.Free(object);
	}
}

KOVAProp::KOVAProp() {
	RTTI_BEGIN(KOVAProp)
		RTTI_EXTEND(KOVATransform)
		RTTI_EXTEND(KOVAColor)
		RTTI_EXTEND(KOVARenderable)
	RTTI_END
	mWorldBounds.Init(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
	// Compared with the first measured box before anything is kept.
	mBoundsCache.mLocal.Init(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
}

const KOVAProp::Extras KOVAProp::sNoExtras;

KOVAProp::Extras& KOVAProp::AffirmExtras() {
	if (!mExtras) mExtras = new Extras();
	return *mExtras;
}

KOVAProp::~KOVAProp() {
	// A partition retains its props, so one still filed here is only a native prop being
	// torn down: leave the cell without touching the partition.
	if (mCell) mCell->RemoveProp(*this);
	// Released without the setters: a node being destroyed must not be scheduled, and the
	// node's own teardown deletes the dependency links.
	if (mDeck) mDeck->RemoveShownBy(this);
	if (KOVAGrid* grid = GetGrid()) grid->RemoveShownBy(this);
	Extras* extras = mExtras;
	mExtras = nullptr;
	KOVALuaObject* held[] = {mDeck,
	                         mScissorRect,
	                         extras ? extras->mGrid : nullptr,
	                         extras ? extras->mRemapper : nullptr,
	                         extras ? extras->mShader : nullptr,
	                         extras ? extras->mTexture : nullptr,
	                         extras ? extras->mUVTransform : nullptr};
	mDeck = nullptr;
	mScissorRect = nullptr;
	delete extras;
	for (KOVALuaObject* object : held) {
		if (object) ReleaseHeldObject(object);
	}
}

uint32_t KOVAProp::IndexFromNumber(double value) {
	if (!(value == value)) return 0;
	value = std::trunc(value);
	if (value < 0.0) {
		if (value < (double)INT32_MIN) value = (double)INT32_MIN;
		return (uint32_t)(int32_t)value;
	}
	if (value > 4294967295.0) value = 4294967295.0;
	return (uint32_t)value;
}

//----------------------------------------------------------------//
// Node update, bounds and filing

void KOVAProp::OnGraphUpdate() {
	KOVAColor::OnGraphUpdate();
	KOVATransform::OnGraphUpdate();

	USBox bounds;
	uint32_t status = MeasureLocalBounds(bounds);
	if (status == BOUNDS_OK) TransformToWorld(bounds);
	UpdateMembership(bounds, status);

	// Without pull links there is no parent to inherit visibility from.
	bool inherited = (!GetPullLinks() && KOVAShortCuts::On()) || GetLinkedValue<float>(AttrID(INHERIT_VISIBLE), 1.0f) != 0.0f;
	SetFlag(FLAGS_VISIBLE, (mFlags & FLAGS_LOCAL_VISIBLE) && inherited);
}

namespace {

template <typename WORD>
inline WORD Bits(const float* p) {
	WORD w;
	std::memcpy(&w, p, sizeof(w));
	return w;
}

/// Whether the linear part m[0..8] has the five entries linear (C0_R0, C0_R1, C1_R0, C1_R1,
/// C2_R2), bit for bit, and zeros (either sign) in the other four, as USBox's planar parts
/// need: the parts found for linear hold for m. Read in pairs: entries 0-1, 3-4, 5-6, 6-7.
inline bool SamePlanarLinear(const float* m, const float* linear) {
	static_assert(USMetaAffine3D<float>::C0_R1 == 1 && USMetaAffine3D<float>::C1_R0 == 3 &&
	                  USMetaAffine3D<float>::C1_R1 == 4 && USMetaAffine3D<float>::C2_R2 == 8,
	              "column-major linear part");
	uint64_t diff = (Bits<uint64_t>(m) ^ Bits<uint64_t>(linear)) | (Bits<uint64_t>(m + 3) ^ Bits<uint64_t>(linear + 2)) |
	                (Bits<uint32_t>(m + 8) ^ Bits<uint32_t>(linear + 4));
	uint64_t zeros = Bits<uint64_t>(m + 5) | Bits<uint64_t>(m + 6) | Bits<uint32_t>(m + 2);
	return (diff | (zeros & 0x7FFFFFFF7FFFFFFFull)) == 0;
}

/// Whether two boxes hold the same bits.
inline bool SameBox(const USBox& a, const USBox& b) {
	uint64_t x[3];
	uint64_t y[3];
	static_assert(sizeof(USBox) == sizeof(x), "a box is six floats");
	std::memcpy(x, &a, sizeof(x));
	std::memcpy(y, &b, sizeof(y));
	return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2])) == 0;
}

} // namespace

void KOVAProp::TransformToWorld(USBox& bounds) {
	BoundsCache& cache = mBoundsCache;
	const float* m = mLocalToWorld.m;
	if (KOVAShortCuts::On() && mBoundsPartsValid && SameBox(bounds, cache.mLocal) && SamePlanarLinear(m, cache.mLinear) &&
	    bounds.ApplyPlanarParts(cache.mParts, mLocalToWorld)) {
		return;
	}
	mBoundsPartsValid = bounds.FindPlanarParts(mLocalToWorld, cache.mParts);
	if (mBoundsPartsValid) {
		if (!SameBox(bounds, cache.mLocal)) {
			// Bounds that are not the kept item's (an override, a grid's frame, a subclass's).
			cache.mLocal = bounds;
			cache.mStamp = 0;
		}
		typedef USMetaAffine3D<float> M;
		const int entries[5] = {M::C0_R0, M::C0_R1, M::C1_R0, M::C1_R1, M::C2_R2};
		for (int i = 0; i < 5; ++i) cache.mLinear[i] = m[entries[i]];
	}
	bounds.TransformBy(mLocalToWorld);
}

uint32_t KOVAProp::MeasureLocalBounds(USBox& bounds) {
	if (mFlags & FLAGS_OVERRIDE_BOUNDS) {
		bounds = GetExtras().mBoundsOverride;
		return BOUNDS_OK;
	}
	if (const KOVAGrid* grid = GetGrid()) return MeasureGridBounds(*grid, bounds);
	if (mDeck) {
		// A remapper may map the index elsewhere without the deck knowing.
		KOVADeckRemapper* remapper = GetRemapper();
		const uint64_t stamp = KOVAShortCuts::On() && !remapper ? mDeck->ItemBoundsStamp() : 0;
		const BoundsCache& kept = mBoundsCache;
		if (stamp && stamp == kept.mStamp && mIndex == mBoundsIndex) {
			bounds = kept.mLocal;
			return BOUNDS_OK;
		}
		return MeasureDeckItem(bounds, remapper, stamp);
	}
	return BOUNDS_EMPTY;
}

uint32_t KOVAProp::MeasureGridBounds(const KOVAGrid& grid, USBox& bounds) {
	if (grid.GetRepeat()) return BOUNDS_GLOBAL;
	USMetaRect<float> frame = grid.GridFrame();
	bounds.Init(frame.mXMin, frame.mYMax, frame.mXMax, frame.mYMin, 0.0f, 0.0f);
	return BOUNDS_OK;
}

uint32_t KOVAProp::MeasureDeckItem(USBox& bounds, KOVADeckRemapper* remapper, uint64_t stamp) {
	BoundsCache& kept = mBoundsCache;
	bounds = mDeck->RemappedItemBounds(mIndex, remapper);
	if (!SameBox(bounds, kept.mLocal)) {
		// The world-box parts were found for the old box.
		kept.mLocal = bounds;
		mBoundsPartsValid = false;
	}
	kept.mStamp = stamp;
	mBoundsIndex = mIndex;
	return BOUNDS_OK;
}

void KOVAProp::UpdateMembership(const USBox& worldBounds, uint32_t status) {
	if (status == BOUNDS_OK) {
		mWorldBounds = worldBounds;
		// The box comes from TransformToWorld, whose routes (USBox::TransformBy and the
		// planar parts) only ever lower the minimum and raise the maximum from one corner's
		// image: on each axis the minimum is not above the maximum, or one of them is NaN,
		// and either way blessing swaps nothing.
		if (!KOVAShortCuts::On()) mWorldBounds.Bless();
		if (mWorldBounds.IsPoint()) status = BOUNDS_EMPTY;
	} else {
		// Nothing was measured: a box of no extent at the world location, so that result
		// records of global props carry a defined box into the isometric sort.
		USMetaVec3D<float> loc(mLocalToWorld.m[USMetaAffine3D<float>::C3_R0], mLocalToWorld.m[USMetaAffine3D<float>::C3_R1],
		                       mLocalToWorld.m[USMetaAffine3D<float>::C3_R2]);
		mWorldBounds.Init(loc);
	}
	if (mPartition) mPartition->UpdateProp(*this, status);
}

bool KOVAProp::ContainsPoint(USMetaVec3D<float>& point, float pad) {
	WorldToModelMatrix().Transform(point);
	USBox bounds;
	uint32_t status = MeasureLocalBounds(bounds);
	if (status == BOUNDS_GLOBAL) return true;
	if (status != BOUNDS_OK) return false;
	bounds.Bless();
	bounds.Inflate(pad);
	return bounds.ContainsPoint(point);
}

void KOVAProp::AddCellResults(KOVAPartitionResultList& results, uint32_t key) {
	const USMetaAffine3D<float>& mtx = mLocalToWorld;
	KOVADeckRemapper* remapper = GetRemapper();
	KOVAGrid* grid = GetGrid();
	KOVACellCoord first;
	KOVACellCoord last;
	if (!VisibleCellRange(first, last)) return;
	for (int64_t y = first.mY; y <= last.mY; ++y) {
		for (int64_t x = first.mX; x <= last.mX; ++x) {
			KOVACellCoord cell((int32_t)x, (int32_t)y);
			KOVACellCoord wrapped = grid->WrapCoord(cell.mX, cell.mY);
			uint32_t tile = grid->TileAt(wrapped.mX, wrapped.mY);
			if ((int32_t)tile < 1) continue;
			USMetaVec2D<float> centre = grid->TilePoint(cell, KOVAGridSpace::TILE_CENTER);
			USMetaVec3D<float> loc(centre.mX, centre.mY, 0.0f);
			USBox box = mDeck->RemappedItemBounds(tile, remapper);
			box.Offset(loc);
			mtx.Transform(loc);
			box.TransformBy(mtx);
			results.PushResult(key, this, (int32_t)grid->AddressOf(cell), mPriority, loc, box);
		}
	}
}

void KOVAProp::SetPartition(KOVAPartition* partition) {
	if (partition == mPartition) return;
	if (partition) {
		partition->AddProp(*this);
	} else {
		mPartition->DropProp(*this);
	}
}

//----------------------------------------------------------------//
// Members

void KOVAProp::SetDeck(KOVADeck* deck) {
	mQueryMask = deck ? deck->GetContentMask() : 0;
	if (deck == mDeck) return;
	RetainHeldObject(deck, mDeck);
	KOVADeck* old = mDeck;
	if (old) old->RemoveShownBy(this);
	mDeck = deck;
	if (deck) deck->AddShownBy(this);
	ReleaseHeldObject(old);
	RequestRefile();
}

void KOVAProp::SetGrid(KOVAGrid* grid) {
	if (grid == GetGrid()) return;
	Extras& extras = AffirmExtras();
	RetainHeldObject(grid, extras.mGrid);
	KOVAGrid* old = extras.mGrid;
	if (old) old->RemoveShownBy(this);
	extras.mGrid = grid;
	if (grid) grid->AddShownBy(this);
	ReleaseHeldObject(old);
	RequestRefile();
}

void KOVAProp::SetIndex(uint32_t index) {
	mIndex = index;
	RequestUpdate();
}

void KOVAProp::SetRemapper(KOVADeckRemapper* remapper) {
	if (remapper == GetRemapper()) return;
	SetDependentMember(AffirmExtras().mRemapper, remapper);
}

void KOVAProp::SetShader(KOVAGfxState* shader) {
	// The dependency-member swap, through the shader's node part.
	KOVANode* node = shader ? shader->AsType<KOVANode>() : nullptr;
	if (!node) shader = nullptr;
	if (shader == GetExtras().mShader) return;
	Extras& extras = AffirmExtras();
	KOVAGfxState* old = extras.mShader;
	if (old) DropNodeLink(old->AsType<KOVANode>());
	RetainHeldObject(shader);
	extras.mShader = shader;
	ReleaseHeldObject(old);
	if (node) LinkNode(node);
	RequestUpdate();
}

void KOVAProp::SetScissorRect(KOVAScissorRect* scissorRect) {
	if (scissorRect == mScissorRect) return;
	RetainHeldObject(scissorRect);
	KOVAScissorRect* old = mScissorRect;
	mScissorRect = scissorRect;
	ReleaseHeldObject(old);
}

void KOVAProp::SetTexture(KOVAGfxState* texture) {
	if (texture == GetExtras().mTexture) return;
	Extras& extras = AffirmExtras();
	RetainHeldObject(texture);
	KOVAGfxState* old = extras.mTexture;
	extras.mTexture = texture;
	ReleaseHeldObject(old);
}

void KOVAProp::SetUVTransform(KOVATransformBase* transform) {
	if (transform == GetExtras().mUVTransform) return;
	SetDependentMember(AffirmExtras().mUVTransform, transform);
}

void KOVAProp::SetVisible(bool visible) {
	SetFlag(FLAGS_LOCAL_VISIBLE, visible);
	RequestUpdate();
}

void KOVAProp::SetBoundsOverride(const USBox* bounds) {
	if (bounds) AffirmExtras().mBoundsOverride = *bounds;
	SetFlag(FLAGS_OVERRIDE_BOUNDS, bounds != nullptr);
	RequestUpdate();
}

void KOVAProp::ResetPriority() {
	mPriority = PRIORITY_UNSET;
	if (mPartition) mPartition->PrioritizeProp(*this);
}

bool KOVAProp::SetParent(KOVANode* parent) {
	if (!KOVATransform::SetParent(parent)) return false;
	KOVAColor::SetParent(parent);
	LinkAttribute(AttrID(INHERIT_VISIBLE), parent, AttrID(ATTR_VISIBLE));
	return true;
}

void KOVAProp::ReserveShaderValues(uint32_t count) {
	if (mExtras) mExtras->mShaderValues.Clear();
	if (count > MAX_SHADER_VALUES) {
		LogPrintf("KOVAProp: %u shader values refused (at most %u)\n", count, MAX_SHADER_VALUES);
		return;
	}
	if (count == 0) return;
	USLeanArray<float>& values = AffirmExtras().mShaderValues;
	values.Init(count);
	for (uint32_t i = 0; i < values.Size(); ++i) values[i] = 0.0f;
}

void KOVAProp::SetShaderValue(uint32_t index, float value) {
	if (mExtras && index >= 1 && index <= mExtras->mShaderValues.Size()) mExtras->mShaderValues[index - 1] = value;
}

//----------------------------------------------------------------//
// Attributes

bool KOVAProp::AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) {
	uint32_t index = UnpackAttrID<KOVAProp>(attrID);
	if (index > ATTR_VISIBLE) {
		if (KOVAColor::AccessAttribute(attrID, attr, op)) return true;
		return KOVATransform::AccessAttribute(attrID, attr, op);
	}

	attr.mFlags = index == ATTR_VISIBLE ? Attr::ATTR_READ : Attr::ATTR_READ_WRITE;
	switch (index) {
		case ATTR_INDEX:
			if (op == Attr::ATTR_GET) {
				attr.SetValue<float>((float)mIndex);
			} else if (op == Attr::ATTR_SET && attr.Holds<float>()) {
				// A value that reads as the current word (a round trip through a float) keeps
				// the whole word: flips, hide bit and the item bits a float cannot carry.
				float value = attr.GetValue<float>(0.0f);
				if (value != (float)mIndex) mIndex = IndexFromNumber(value);
			} else if (op == Attr::ATTR_ADD && attr.Holds<float>()) {
				// Added in double precision, which holds every 32-bit word exactly.
				mIndex = IndexFromNumber((double)mIndex + (double)attr.GetValue<float>(0.0f));
			}
			break;
		case ATTR_PARTITION:
			if (op == Attr::ATTR_GET) {
				attr.SetValue<KOVAPartition*>(mPartition);
			} else if (op == Attr::ATTR_SET && attr.Holds<KOVAPartition*>()) {
				SetPartition(attr.GetValue<KOVAPartition*>(nullptr));
			}
			break;
		case ATTR_SHADER:
			if (op == Attr::ATTR_GET) {
				attr.SetValue<KOVAGfxState*>(GetExtras().mShader);
			} else if (op == Attr::ATTR_SET && attr.Holds<KOVAGfxState*>()) {
				SetShader(attr.GetValue<KOVAGfxState*>(nullptr));
			}
			break;
		case ATTR_BLEND_MODE:
			if (op == Attr::ATTR_GET) {
				attr.SetValue<KOVABlendMode>(GetExtras().mModes.mBlendMode);
			} else if (op == Attr::ATTR_SET && attr.Holds<KOVABlendMode>()) {
				SetBlendMode(attr.GetValue<KOVABlendMode>(GetExtras().mModes.mBlendMode));
			}
			break;
		case ATTR_LOCAL_VISIBLE:
			if (op == Attr::ATTR_GET) {
				attr.SetValue<float>((mFlags & FLAGS_LOCAL_VISIBLE) ? 1.0f : 0.0f);
			} else if (op == Attr::ATTR_SET && attr.Holds<float>()) {
				// Only a change schedules: a link that reads this attribute every step must
				// not keep the prop updating.
				if (SetFlag(FLAGS_LOCAL_VISIBLE, attr.GetValue<float>(0.0f) != 0.0f)) RequestUpdate();
			}
			break;
		case ATTR_VISIBLE:
			if (op == Attr::ATTR_GET) attr.SetValue<float>((mFlags & FLAGS_VISIBLE) ? 1.0f : 0.0f);
			break;
		default:
			break;
	}
	return true;
}

//----------------------------------------------------------------//
// Serialisation

void KOVAProp::SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) {
	uint32_t deckID = serializer.ObjectToMemberID(mDeck);
	state.SetField(-1, "mDeck", deckID);
	uint32_t gridID = serializer.ObjectToMemberID(GetGrid());
	state.SetField(-1, "mGrid", gridID);
}

void KOVAProp::LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) {
	if (!lua_istable(state, -1)) return;
	lua_getfield(state, -1, "mDeck");
	KOVADeck* deck = deserializer.MemberIDToObject<KOVADeck>(state.GetUInt(-1, 0));
	lua_pop(state, 1);
	lua_getfield(state, -1, "mGrid");
	KOVAGrid* grid = deserializer.MemberIDToObject<KOVAGrid>(state.GetUInt(-1, 0));
	lua_pop(state, 1);
	if (deck != mDeck) SetDeck(deck);
	SetGrid(grid);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAProp : KOVATransform, KOVAColor
/// Area: Scene
/// The drawable scene object: shows one item of its deck (or a grid of items) at its transform, in its colour, when a layer holds it. Its index word picks the item (from 1) and may add TILE_X_FLIP, TILE_Y_FLIP and TILE_HIDE bits (KOVAGridSpace's).
/// Made by: KOVAProp.new()
/// Constant: ATTR_INDEX: attribute id of the index word (animate it to flip through a deck's items)
/// Constant: ATTR_PARTITION: attribute id of the partition the prop is in (for links)
/// Constant: ATTR_SHADER: attribute id of the shader (for links)
/// Constant: ATTR_BLEND_MODE: attribute id of the blend mode (for links)
/// Constant: ATTR_LOCAL_VISIBLE: attribute id of the prop's own visibility (1 or 0)
/// Constant: ATTR_VISIBLE: attribute id of the resulting visibility, own and parent's (read only)
/// Constant: INHERIT_VISIBLE: link destination taking a parent's ATTR_VISIBLE (what setParent links)
/// Constants: INHERIT_FRAME, FRAME_TRAIT: attribute ids published for frame links; nothing handles them today
/// Constant: BLEND_NORMAL: blending for premultiplied alpha (one, one minus source alpha)
/// Constant: BLEND_ADD: additive blending (source alpha, one)
/// Constant: BLEND_MULTIPLY: multiplying blending (destination colour, zero)
/// Constants: GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT: blend equations
/// Constants: GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE: blend factors
/// Constants: DEPTH_TEST_DISABLE, DEPTH_TEST_NEVER, DEPTH_TEST_LESS, DEPTH_TEST_EQUAL, DEPTH_TEST_LESS_EQUAL, DEPTH_TEST_GREATER, DEPTH_TEST_NOTEQUAL, DEPTH_TEST_GREATER_EQUAL, DEPTH_TEST_ALWAYS: depth test functions (DISABLE: no depth test)
/// Constants: CULL_NONE, CULL_ALL, CULL_BACK, CULL_FRONT: which faces are not drawn
/// Example:
///     local prop = KOVAProp.new()
///     prop:setDeck(deck)
///     prop:setLoc(0, 0)
///     layer:insertProp(prop)
void KOVAProp::FillClassTable(KOVALuaState& state) {
	KOVATransform::FillClassTable(state);
	KOVAColor::FillClassTable(state);

	state.SetField(-1, "ATTR_INDEX", AttrID(ATTR_INDEX));
	state.SetField(-1, "ATTR_PARTITION", AttrID(ATTR_PARTITION));
	state.SetField(-1, "ATTR_SHADER", AttrID(ATTR_SHADER));
	state.SetField(-1, "ATTR_BLEND_MODE", AttrID(ATTR_BLEND_MODE));
	state.SetField(-1, "ATTR_LOCAL_VISIBLE", AttrID(ATTR_LOCAL_VISIBLE));
	state.SetField(-1, "ATTR_VISIBLE", AttrID(ATTR_VISIBLE));
	state.SetField(-1, "INHERIT_VISIBLE", AttrID(INHERIT_VISIBLE));
	state.SetField(-1, "INHERIT_FRAME", AttrID(INHERIT_FRAME));
	state.SetField(-1, "FRAME_TRAIT", AttrID(FRAME_TRAIT));

	state.SetField(-1, "BLEND_NORMAL", (uint32_t)KOVABlendMode::BLEND_NORMAL);
	state.SetField(-1, "BLEND_ADD", (uint32_t)KOVABlendMode::BLEND_ADD);
	state.SetField(-1, "BLEND_MULTIPLY", (uint32_t)KOVABlendMode::BLEND_MULTIPLY);

	state.SetField(-1, "GL_FUNC_ADD", (uint32_t)GL_FUNC_ADD);
	state.SetField(-1, "GL_FUNC_SUBTRACT", (uint32_t)GL_FUNC_SUBTRACT);
	state.SetField(-1, "GL_FUNC_REVERSE_SUBTRACT", (uint32_t)GL_FUNC_REVERSE_SUBTRACT);

	state.SetField(-1, "GL_ZERO", (uint32_t)GL_ZERO);
	state.SetField(-1, "GL_ONE", (uint32_t)GL_ONE);
	state.SetField(-1, "GL_SRC_COLOR", (uint32_t)GL_SRC_COLOR);
	state.SetField(-1, "GL_ONE_MINUS_SRC_COLOR", (uint32_t)GL_ONE_MINUS_SRC_COLOR);
	state.SetField(-1, "GL_SRC_ALPHA", (uint32_t)GL_SRC_ALPHA);
	state.SetField(-1, "GL_ONE_MINUS_SRC_ALPHA", (uint32_t)GL_ONE_MINUS_SRC_ALPHA);
	state.SetField(-1, "GL_DST_ALPHA", (uint32_t)GL_DST_ALPHA);
	state.SetField(-1, "GL_ONE_MINUS_DST_ALPHA", (uint32_t)GL_ONE_MINUS_DST_ALPHA);
	state.SetField(-1, "GL_DST_COLOR", (uint32_t)GL_DST_COLOR);
	state.SetField(-1, "GL_ONE_MINUS_DST_COLOR", (uint32_t)GL_ONE_MINUS_DST_COLOR);
	state.SetField(-1, "GL_SRC_ALPHA_SATURATE", (uint32_t)GL_SRC_ALPHA_SATURATE);

	state.SetField(-1, "DEPTH_TEST_DISABLE", (uint32_t)0);
	state.SetField(-1, "DEPTH_TEST_NEVER", (uint32_t)GL_NEVER);
	state.SetField(-1, "DEPTH_TEST_LESS", (uint32_t)GL_LESS);
	state.SetField(-1, "DEPTH_TEST_EQUAL", (uint32_t)GL_EQUAL);
	state.SetField(-1, "DEPTH_TEST_LESS_EQUAL", (uint32_t)GL_LEQUAL);
	state.SetField(-1, "DEPTH_TEST_GREATER", (uint32_t)GL_GREATER);
	state.SetField(-1, "DEPTH_TEST_NOTEQUAL", (uint32_t)GL_NOTEQUAL);
	state.SetField(-1, "DEPTH_TEST_GREATER_EQUAL", (uint32_t)GL_GEQUAL);
	state.SetField(-1, "DEPTH_TEST_ALWAYS", (uint32_t)GL_ALWAYS);

	state.SetField(-1, "CULL_NONE", (uint32_t)0);
	state.SetField(-1, "CULL_ALL", (uint32_t)GL_FRONT_AND_BACK);
	state.SetField(-1, "CULL_BACK", (uint32_t)GL_BACK);
	state.SetField(-1, "CULL_FRONT", (uint32_t)GL_FRONT);
}

void KOVAProp::FillMethodTable(KOVALuaState& state) {
	KOVATransform::FillMethodTable(state);
	KOVAColor::FillMethodTable(state);
	// setScissorRect joins these with the scissor-rect class.
	luaL_Reg regTable[] = {
		{"getBounds", _getBounds},
		{"getDims", _getDims},
		{"getGrid", _getGrid},
		{"getIndex", _getIndex},
		{"getPriority", _getPriority},
		{"getWorldBounds", _getWorldBounds},
		{"inside", _inside},
		{"setBillboard", _setBillboard},
		{"setBlendEquation", _setBlendEquation},
		{"setBlendMode", _setBlendMode},
		{"setBounds", _setBounds},
		{"setCullMode", _setCullMode},
		{"setDeck", _setDeck},
		{"setDepthMask", _setDepthMask},
		{"setDepthTest", _setDepthTest},
		{"setExpandForSort", _setExpandForSort},
		{"setGrid", _setGrid},
		{"setGridScale", _setGridScale},
		{"setIndex", _setIndex},
		{"setParent", _setParent},
		{"setPriority", _setPriority},
		{"setRemapper", _setRemapper},
		{"setScissorRect", _setScissorRect},
		{"setShader", _setShader},
		{"setTexture", _setTexture},
		{"setUVTransform", _setUVTransform},
		{"setVisible", _setVisible},
		{"reserveShaderAttr", _reserveShaderAttr},
		{"setShaderAttr", _setShaderAttr},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

namespace {

void PushBox(KOVALuaState& state, const USBox& box) {
	state.PushFloat(box.mMin.mX);
	state.PushFloat(box.mMin.mY);
	state.PushFloat(box.mMin.mZ);
	state.PushFloat(box.mMax.mX);
	state.PushFloat(box.mMax.mY);
	state.PushFloat(box.mMax.mZ);
}

} // namespace

/// Lua: prop:getBounds() -> xMin: number?, yMin: number?, zMin: number?, xMax: number?, yMax: number?, zMax: number?
/// Returns the prop's bounds in model space (setBounds's, else the grid's or the deck item's), a box of no extent included: a deck with nothing in it (a mesh without vertices, a sprite sheet without brushes, a particle system that drew no sprite) gives six zeros. Nothing without a deck or grid, or when the bounds cover everything (a repeating grid, a particle system without computed bounds).
/// Return: xMin: the left edge of the model-space bounds, in model units; nil without a deck or grid, or when unbounded
/// Return: yMin: the bottom edge of the model-space bounds, in model units; nil without a deck or grid, or when unbounded
/// Return: zMin: the near edge of the model-space bounds, in model units; nil without a deck or grid, or when unbounded
/// Return: xMax: the right edge of the model-space bounds, in model units; nil without a deck or grid, or when unbounded
/// Return: yMax: the top edge of the model-space bounds, in model units; nil without a deck or grid, or when unbounded
/// Return: zMax: the far edge of the model-space bounds, in model units; nil without a deck or grid, or when unbounded
int KOVAProp::_getBounds(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	USBox bounds;
	// A box of no extent is still a box: the layer files such a prop as empty, but its
	// bounds are what was measured.
	if (self->MeasureLocalBounds(bounds) != BOUNDS_OK) return 0;
	PushBox(state, bounds);
	return 6;
}

/// Lua: prop:getDims() -> width: number?, height: number?, depth: number?
/// Returns the size of the model-space bounds (three zeros for a box of no extent); nothing when getBounds gives nothing.
/// Return: width: the bounds' extent along x, in model units; nil without a deck or grid, or when unbounded
/// Return: height: the bounds' extent along y, in model units; nil without a deck or grid, or when unbounded
/// Return: depth: the bounds' extent along z, in model units; nil without a deck or grid, or when unbounded
int KOVAProp::_getDims(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	USBox bounds;
	if (self->MeasureLocalBounds(bounds) != BOUNDS_OK) return 0;
	state.PushFloat(bounds.mMax.mX - bounds.mMin.mX);
	state.PushFloat(bounds.mMax.mY - bounds.mMin.mY);
	state.PushFloat(bounds.mMax.mZ - bounds.mMin.mZ);
	return 3;
}

/// Lua: prop:getGrid() -> grid: KOVAGrid?
/// Returns the grid the prop shows, or nothing.
/// Return: grid: the grid set by setGrid; nil when the prop shows one item
int KOVAProp::_getGrid(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	KOVAGrid* grid = self->GetGrid();
	if (!grid) return 0;
	state.PushObject(grid);
	return 1;
}

/// Lua: prop:getIndex() -> index: integer
/// Returns the index word (item number from 1 plus any flip and hide bits).
/// Return: index: the index word: item number from 1, plus any TILE_X_FLIP, TILE_Y_FLIP or TILE_HIDE bits
int KOVAProp::_getIndex(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	state.PushUInt(self->mIndex);
	return 1;
}

/// Lua: prop:getPriority() -> priority: integer?
/// Returns the draw priority, or nothing while none is set (a partition gives one when the prop is added).
/// Return: priority: the draw priority; nil while none is set
int KOVAProp::_getPriority(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	if (self->mPriority == PRIORITY_UNSET) return 0;
	state.PushInt(self->mPriority);
	return 1;
}

/// Lua: prop:getWorldBounds() -> xMin: number?, yMin: number?, zMin: number?, xMax: number?, yMax: number?, zMax: number?
/// Returns the prop's bounds in world space, updated first; nothing unless the prop is in a layer and its bounds are a box with extent in the layer's plane (a box of no extent, such as an empty deck's, is filed as empty).
/// Return: xMin: the left edge of the world-space bounds, in world units; nil when not a box with extent in a layer
/// Return: yMin: the bottom edge of the world-space bounds, in world units; nil when not a box with extent in a layer
/// Return: zMin: the near edge of the world-space bounds, in world units; nil when not a box with extent in a layer
/// Return: xMax: the right edge of the world-space bounds, in world units; nil when not a box with extent in a layer
/// Return: yMax: the top edge of the world-space bounds, in world units; nil when not a box with extent in a layer
/// Return: zMax: the far edge of the world-space bounds, in world units; nil when not a box with extent in a layer
int KOVAProp::_getWorldBounds(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	if (!self->mPartition) return 0;
	self->UpdateNow();
	KOVAPartition* partition = self->mPartition;
	if (!partition || self->mCell == &partition->GetGlobalList() || self->mCell == &partition->GetEmptyList()) return 0;
	PushBox(state, self->mWorldBounds);
	return 6;
}

/// Lua: prop:inside([x: number = 0], [y: number = 0], [z: number = 0], [pad: number = 0]) -> inside: boolean
/// True when the world point lies within the prop's bounds grown by pad on every side (always for bounds that cover everything, never for empty ones). Use it for hit tests.
/// Param: x: the x of the point, in world units; absent means 0
/// Param: y: the y of the point, in world units; absent means 0
/// Param: z: the z of the point, in world units; absent means 0
/// Param: pad: margin added to the bounds on every side, in model units; absent means 0
/// Return: inside: true when the point lies within the grown bounds
int KOVAProp::_inside(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	USMetaVec3D<float> point(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f));
	state.PushBool(self->ContainsPoint(point, state.GetFloat(5, 0.0f)));
	return 1;
}

/// Lua: prop:setBillboard([billboard: boolean = false]) -> nil
/// true draws the prop turned to face the camera.
/// Param: billboard: true to face the camera; absent means false
int KOVAProp::_setBillboard(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	self->SetBillboard(state.GetBool(2, false));
	return 0;
}

/// Lua: prop:setBlendEquation([equation: integer = KOVAProp.GL_FUNC_ADD]) -> nil
/// Sets the blend equation (GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT).
/// Param: equation: a GL_FUNC_ constant of this class; absent means GL_FUNC_ADD
int KOVAProp::_setBlendEquation(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	self->AffirmExtras().mModes.mBlendMode.SetEquation(state.GetUInt(2, GL_FUNC_ADD));
	self->RequestUpdate();
	return 0;
}

/// Lua: prop:setBlendMode([preset: integer = KOVAProp.BLEND_NORMAL]) -> nil
/// Lua: prop:setBlendMode(sourceFactor: integer, destFactor: integer) -> nil
/// Sets blending from a preset (BLEND_NORMAL, BLEND_ADD, BLEND_MULTIPLY) or from two GL blend factors; the equation is kept.
/// Param: preset: a blending preset, BLEND_NORMAL, BLEND_ADD or BLEND_MULTIPLY; absent means BLEND_NORMAL
/// Param: sourceFactor: the GL blend factor for the source colour (a GL_ constant)
/// Param: destFactor: the GL blend factor for the destination colour (a GL_ constant)
int KOVAProp::_setBlendMode(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	if (state.HasType(2, LUA_TNUMBER) && state.HasType(3, LUA_TNUMBER)) {
		self->AffirmExtras().mModes.mBlendMode.SetFactors(state.GetUInt(2, GL_ONE), state.GetUInt(3, GL_ONE_MINUS_SRC_ALPHA));
	} else {
		SetBlendPreset(self->AffirmExtras().mModes.mBlendMode, state.GetUInt(2, KOVABlendMode::BLEND_NORMAL));
	}
	self->RequestUpdate();
	return 0;
}

/// Lua: prop:setBounds(xMin: number, yMin: number, zMin: number, xMax: number, yMax: number, zMax: number) -> nil
/// Lua: prop:setBounds() -> nil
/// Replaces the prop's model-space bounds (used for culling, hit tests and sorting) with a box; with no arguments, goes back to the measured ones. Arguments that are not six numbers also go back to the measured ones, and log the parameter-type message.
/// Param: xMin: the left edge of the box, in model units
/// Param: yMin: the bottom edge of the box, in model units
/// Param: zMin: the near edge of the box, in model units
/// Param: xMax: the right edge of the box, in model units
/// Param: yMax: the top edge of the box, in model units
/// Param: zMax: the far edge of the box, in model units
int KOVAProp::_setBounds(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	// No arguments is the way to clear: nothing to report then.
	if (lua_gettop(L) > 1 && state.VerifyParams(2, "NNNNNN", true)) {
		USBox bounds = state.GetBoxFromArgs(2);
		self->SetBoundsOverride(&bounds);
	} else {
		self->SetBoundsOverride(nullptr);
	}
	return 0;
}

/// Lua: prop:setCullMode([mode: integer = KOVAProp.CULL_NONE]) -> nil
/// Sets which faces are not drawn (CULL_NONE, CULL_BACK, CULL_FRONT, CULL_ALL).
/// Param: mode: a CULL_ constant of this class; absent means CULL_NONE
int KOVAProp::_setCullMode(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	self->AffirmExtras().mModes.mCullMode = (uint32_t)state.GetInt(2, 0);
	return 0;
}

/// Lua: prop:setDeck([deck: KOVADeck]) -> nil
/// Shows items of this deck; nil shows nothing. The prop's query mask becomes the deck's. Any value that is not a deck clears it (an engine object of another class also logs the bad-cast message). The prop is filed by the new deck's item in the same frame, and again whenever the deck's geometry changes.
/// Param: deck: the deck whose items are shown; nil shows nothing
int KOVAProp::_setDeck(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	self->SetDeck(state.GetLuaObject<KOVADeck>(2, true));
	return 0;
}

/// Lua: prop:setScissorRect([scissorRect: KOVAScissorRect]) -> nil
/// Clips the prop's drawing to the scissor rectangle; nil (or another class) draws it unclipped.
/// Param: scissorRect: the rectangle drawing is clipped to; nil draws unclipped
int KOVAProp::_setScissorRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	self->SetScissorRect(state.GetLuaObject<KOVAScissorRect>(2, true));
	return 0;
}

/// Lua: prop:setDepthMask([write: boolean = true]) -> nil
/// Whether drawing the prop writes the depth buffer.
/// Param: write: true to write the depth buffer; absent means true
int KOVAProp::_setDepthMask(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	self->AffirmExtras().mModes.mDepthMask = state.GetBool(2, true);
	return 0;
}

/// Lua: prop:setDepthTest([func: integer = KOVAProp.DEPTH_TEST_DISABLE]) -> nil
/// Sets the depth test the prop is drawn with (a DEPTH_TEST_ constant; DISABLE turns it off).
/// Param: func: a DEPTH_TEST_ constant of this class; absent means DEPTH_TEST_DISABLE
int KOVAProp::_setDepthTest(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	self->AffirmExtras().mModes.mDepthTest = state.GetUInt(2, 0);
	return 0;
}

/// Lua: prop:setExpandForSort([expand: boolean = false]) -> nil
/// true makes a prop showing a grid sort each visible tile separately among the layer's props (for isometric and top-down scenes).
/// Param: expand: true to sort each tile on its own; absent means false
int KOVAProp::_setExpandForSort(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	self->SetExpandForSort(state.GetBool(2, false));
	return 0;
}

/// Lua: prop:setGrid(grid: KOVAGrid) -> nil
/// Shows the grid's tiles, each an item of the deck, instead of one item; anything but a grid leaves the grid as it is. The prop is filed by the new grid's frame in the same frame, and again whenever the grid's size, cells or shape change.
/// Param: grid: the grid of item numbers to show; another value changes nothing
int KOVAProp::_setGrid(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	KOVAGrid* grid = state.GetLuaObject<KOVAGrid>(2, true);
	if (grid) self->SetGrid(grid);
	return 0;
}

/// Lua: prop:setGridScale([x: number = 1], [y: number = 1]) -> nil
/// Stores a scale for the grid's tiles; nothing reads it today.
/// Param: x: the stored horizontal scale of the tiles; absent means 1
/// Param: y: the stored vertical scale of the tiles; absent means 1
int KOVAProp::_setGridScale(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	self->AffirmExtras().mGridScale.Init(state.GetFloat(2, 1.0f), state.GetFloat(3, 1.0f));
	return 0;
}

/// Lua: prop:setIndex([index: integer = 1]) -> nil
/// Sets the index word: the deck item (from 1) plus any TILE_X_FLIP, TILE_Y_FLIP or TILE_HIDE bits.
/// Param: index: the deck item from 1, plus any flip or hide bits; absent means 1
int KOVAProp::_setIndex(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	self->SetIndex(state.GetUInt(2, 1));
	return 0;
}

/// Lua: prop:setParent([parent: KOVANode]) -> nil
/// Makes the prop follow parent's transform, colour and visibility (whichever it has); nil drops the links.
/// Param: parent: the node to follow; nil drops the links
int KOVAProp::_setParent(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	self->SetParent(state.GetLuaObject<KOVANode>(2, true));
	return 0;
}

/// Lua: prop:setPriority([priority: integer]) -> nil
/// Sets the draw priority for the priority sorts; without a number the partition gives it the next one in order of insertion.
/// Param: priority: the draw priority the priority sorts order by; absent lets the partition number it
int KOVAProp::_setPriority(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	if (state.HasType(2, LUA_TNUMBER)) {
		self->SetPriority(state.GetInt(2, 0));
	} else {
		self->ResetPriority();
	}
	return 0;
}

/// Lua: prop:setRemapper([remapper: KOVADeckRemapper]) -> nil
/// Maps the prop's item numbers through a remapper before drawing (for animating tiles); nil drops it.
/// Param: remapper: the remapper item numbers go through; nil drops it
int KOVAProp::_setRemapper(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	self->SetRemapper(state.GetLuaObject<KOVADeckRemapper>(2, true));
	return 0;
}

namespace {

// Message 8 for a value of the wrong kind at idx: an engine object by its class name, any
// other value by its Lua type.
void LogWrongKind(KOVALuaState& state, int idx, const char* expected) {
	KOVALuaObject* object = state.GetLuaObject<KOVALuaObject>(idx, false);
	const char* got = object ? object->GetClassName() : KOVALuaState::GetLuaTypeName(lua_type(state, idx));
	LogByMessageID(state, KOVA_ParamTypeMismatch_DSS, state.AbsoluteIndex(idx), expected, got);
}

} // namespace

/// Lua: prop:setShader([shader: KOVAShader]) -> nil
/// Draws the prop with this shader instead of the deck's; nil clears it. Another kind of value logs the parameter-type message and changes nothing.
/// Param: shader: the shader to draw with; nil goes back to the deck's
int KOVAProp::_setShader(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	if (lua_isnoneornil(L, 2)) {
		self->SetShader(nullptr);
		return 0;
	}
	KOVAShader* shader = state.GetLuaObject<KOVAShader>(2, false);
	if (!shader) {
		LogWrongKind(state, 2, "KOVAShader");
		return 0;
	}
	self->SetShader(shader);
	return 0;
}

/// Lua: prop:setTexture([texture: KOVATextureBase|KOVAMultiTexture|KOVATextureList]) -> texture: KOVATextureBase|KOVAMultiTexture|KOVATextureList|nil
/// Lua: prop:setTexture(fileName: string, [transform: integer = 12]) -> texture: KOVATextureBase|KOVAMultiTexture|KOVATextureList|nil
/// Lua: prop:setTexture(source: KOVAImage|KOVADataBuffer|KOVAStream, [transform: integer = 12], [debugName: string]) -> texture: KOVATextureBase|KOVAMultiTexture|KOVATextureList|nil
/// Draws the prop with this texture instead of the deck's, and returns it; nil clears it. A file name, image, data buffer or stream is loaded into a new texture as texture:load does, with the load transform and debug name after it (setTexture("np2.png", KOVAImage.POW_TWO) makes a 32×16 texture of a 20×12 file). A source that gives no picture (a missing file, one that is no image, an empty image) is logged, changes nothing and returns nothing. Another kind of value logs the parameter-type message and changes nothing.
/// Param: texture: the texture, multi-texture or texture list to draw with; nil goes back to the deck's
/// Param: fileName: the path of an image file to load a new texture from
/// Param: source: the image, data buffer or stream to load a new texture from
/// Param: transform: the KOVAImage load transforms, summed (not used for an image); absent means TRUECOLOR + PREMULTIPLY_ALPHA
/// Param: debugName: the name the new texture is shown by in logs; absent means a name after the source's kind
/// Return: texture: the texture now set; nil when cleared or when loading failed (the texture then stays as it was)
int KOVAProp::_setTexture(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	if (lua_isnoneornil(L, 2)) {
		self->SetTexture(nullptr);
		return 0;
	}
	if (!KOVATexture::IsTextureSource(state, 2)) {
		LogWrongKind(state, 2, "texture, image, data buffer, stream or file name");
		return 0;
	}
	KOVAGfxState* texture = KOVATexture::AffirmBoundTexture(state, 2);
	// A source whose load failed (and was logged) leaves the prop's texture alone.
	if (!texture) return 0;
	self->SetTexture(texture);
	state.PushObject(self->GetTexture());
	return 1;
}

/// Lua: prop:setUVTransform([transform: KOVATransformBase]) -> nil
/// Moves, turns or scales the texture coordinates by a transform (for scrolling textures); nil drops it.
/// Param: transform: the transform applied to texture coordinates; nil drops it
int KOVAProp::_setUVTransform(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	self->SetUVTransform(state.GetLuaObject<KOVATransformBase>(2, true));
	return 0;
}

/// Lua: prop:setVisible([visible: boolean = true]) -> nil
/// Shows or hides the prop (and the props that inherit its visibility).
/// Param: visible: true shows the prop, false hides it; absent means true
int KOVAProp::_setVisible(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "U")
	self->SetVisible(state.GetBool(2, true));
	return 0;
}

/// Lua: prop:reserveShaderAttr(count: integer) -> nil
/// Makes count values, all 0, handed to the shader's uniforms 1 to count before the prop is drawn, so props sharing one shader draw with values of their own. Only the prop's own shader (setShader) gets them; they are written into that shader itself, replacing what a seekAttr or link put on those uniforms, and stay there for the next prop (docs/shaders.md, Values per prop).
/// Param: count: how many values, at most 65,536 (more logs and leaves none); 0 or less leaves none
int KOVAProp::_reserveShaderAttr(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "UN")
	int32_t count = state.GetInt(2, 0);
	self->ReserveShaderValues(count > 0 ? (uint32_t)count : 0u);
	return 0;
}

/// Lua: prop:setShaderAttr(index: integer, value: number) -> nil
/// Sets value index (from 1) handed to the shader's uniform of that number; an index outside the reserved ones is ignored.
/// Param: index: the value's number, from 1 to the reserved count
/// Param: value: the number handed to the uniform
int KOVAProp::_setShaderAttr(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProp, "UNN")
	self->SetShaderValue(state.GetUInt(2, 0), state.GetFloat(3, 0.0f));
	return 0;
}
