// KOVAProp.h: the drawable scene object: a transform that is also a colour node. It shows one
// item of a deck, chosen by a deck index word, or a whole grid of deck items, with its own
// drawing state. Its node update measures its bounds, carries them into the world and files
// the prop in its partition, where layers and scripts find it by queries.
#pragma once
#include <scene/color/KOVAColor.h>
#include <sim/animation/KOVATransform.h>
#include <gfx/device/KOVABlendMode.h>
#include <gfx/render/KOVARenderable.h>
#include <scene/partitions/KOVAPartitionResultList.h>
#include <core/containers/USLeanArray.h>
#include <core/math/USBox.h>
#include <core/math/USMetaVec2D.h>
#include <cstdint>

class KOVADeck;
class KOVADeckRemapper;
class KOVAGfxDevice;
class KOVAGfxState;
class KOVAGrid;
class KOVAPartition;
class KOVAPartitionCell;
class KOVAPartitionLevel;
class KOVAPartitionResultList;
class KOVAScissorRect;
struct KOVACellCoord;

/// What a frame touches of a moving sprite's prop, besides its node, transform and colour
/// parts: the fields from mDeck to the end of mBoundsCache (FRAME_BYTES, the cache last). The
/// update reads mFlags, mDeck, mIndex, mExtras (null: no grid, no remapper), mBoundsPartsValid,
/// mBoundsIndex and mBoundsCache (written only when what they keep changed) for the local
/// bounds and the world box, writes mWorldBounds, and refiles through mPartition, mCell, mLevel
/// and mLinkInCell when the box leaves its cell; a query walking a cell reads mLinkInCell to
/// mExpandForSort (results name the prop, nothing of it is copied); the draw reads mDeck to
/// mFlags, the resulting colour just before them and mLocalToWorld
/// (tests/scene/props/LayoutTest.cpp checks the order and the sizes). A plain prop starts a
/// cache line (operator new), so these fields fall on the same lines in every prop: the draw's
/// on the colour's line, the query's on the next, and the object part and the node part
/// (virtual bases, after mBoundsCache and the Lua object part) on a line each; the prop takes
/// nine lines. The state few props set (shader, texture, UV transform, remapper, grid, cull,
/// depth and blend modes, shader values, grid scale, bounds override) is in the Extras block,
/// which a prop without one never reads (mExtras is null: the defaults).
/// The Lua object part (a virtual base the transform brings anyway) is named first only to
/// place it: virtual bases are laid out in the order they are met, so it and the object part
/// come before the node part, which then starts a line, its vtable pointer beside its queue
/// fields (an update request without a canary at hand reads both).
class KOVAProp : public virtual KOVALuaObject, public KOVATransform, public KOVAColor, public virtual KOVARenderable {
	friend class KOVAPartition;
	friend class KOVAPartitionCell;
	friend class KOVAPartitionLevel;
	friend struct KOVALayoutFacts;  ///< the layout test
	friend class KOVASpriteRun;     ///< reads the fields RenderProp reads

public:
	/// Bounds status of MeasureLocalBounds.
	enum : uint32_t {
		BOUNDS_EMPTY = 0,   ///< nothing to show: filed in the empty list
		BOUNDS_GLOBAL = 1,  ///< covers everything: filed in the global list
		BOUNDS_OK = 2,      ///< a box: filed by its size and centre
	};

	/// mFlags.
	enum : uint32_t {
		FLAGS_OVERRIDE_BOUNDS = 0x01,  ///< mBoundsOverride replaces the measured bounds
		FLAGS_BILLBOARD = 0x04,        ///< drawn under the device's billboard matrix
		FLAGS_LOCAL_VISIBLE = 0x08,    ///< the prop's own visibility
		FLAGS_VISIBLE = 0x10,          ///< resulting visibility, set by every node update
	};

	/// Attribute indices (ids carry the type id of KOVAProp).
	enum : uint32_t {
		ATTR_INDEX = 0,      ///< float: the deck index word
		ATTR_PARTITION,      ///< KOVAPartition*
		ATTR_SHADER,         ///< KOVAGfxState*: the shader
		ATTR_BLEND_MODE,     ///< KOVABlendMode
		ATTR_LOCAL_VISIBLE,  ///< float 1 or 0
		ATTR_VISIBLE,        ///< float 1 or 0, read only
		INHERIT_VISIBLE,     ///< link destination only: a parent's ATTR_VISIBLE
		INHERIT_FRAME,       ///< published; nothing handles it
		FRAME_TRAIT,         ///< published; nothing handles it
		TOTAL_ATTRS,
	};

	/// The priority of a prop that has none; a partition gives it its next counter value.
	static constexpr int32_t PRIORITY_UNSET = INT32_MIN;
	/// The bytes from mDeck to the end of mBoundsCache (see the class comment).
	static constexpr size_t FRAME_BYTES = 216;
	/// The cache line the layout is planned for: a plain prop starts one (operator new).
	static constexpr size_t LINE_BYTES = 64;

	/// A plain prop (sprites come by the thousand) lives in a slot of a pool that starts a
	/// cache line, so the fields a frame reads fall on the lines the layout puts them on, the
	/// same for every prop; a subclass, of another size, comes from the heap as before.
	static void* operator new(size_t size);
	static void operator delete(void* object, size_t size);

	/// The state few props set, in a block of its own that the first setter of any of it
	/// makes (AffirmExtras); a prop without one draws with sNoExtras, the defaults.
	/// The cull, depth and blend modes; a prop without extras draws with Modes().
	struct Modes {
		uint32_t mCullMode = 0;   ///< GL face enum, 0 off
		uint32_t mDepthTest = 0;  ///< GL depth function, 0 off
		KOVABlendMode mBlendMode;
		bool mDepthMask = true;
	};
	struct Extras {
		/// Held, a dependency. Any graphics state that is also a node (its uniforms are node
		/// attributes) serves as the shader.
		KOVAGfxState* mShader = nullptr;
		KOVAGfxState* mTexture = nullptr;           ///< held: a texture, multi-texture or texture list
		KOVATransformBase* mUVTransform = nullptr;  ///< held, a dependency
		KOVADeckRemapper* mRemapper = nullptr;      ///< held, a dependency
		KOVAGrid* mGrid = nullptr;                  ///< held; when set the prop shows the grid's tiles
		Modes mModes;
		USMetaVec2D<float> mGridScale = USMetaVec2D<float>(1.0f, 1.0f);  ///< stored for scripts; nothing else reads it
		USBox mBoundsOverride;                      ///< model-space bounds set by setBounds (FLAGS_OVERRIDE_BOUNDS)
		USLeanArray<float> mShaderValues;           ///< handed to the shader's attributes 1..n before drawing
		Extras() { mBoundsOverride.Init(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f); }
	};
	static const Extras sNoExtras;

protected:

	// The fields each frame reads, side by side, in the order of what reads them: the draw
	// reads the colour part's resulting colour (just before them) and mDeck to mFlags; a
	// query walking a cell reads mLinkInCell to mExpandForSort; the update reads most of
	// them and the filing and the caches after them.
	KOVADeck* mDeck = nullptr;            ///< held
	/// Owned, made by the first setter of what it holds, freed with the prop; null: the
	/// defaults (GetExtras).
	Extras* mExtras = nullptr;
	KOVAScissorRect* mScissorRect = nullptr;  ///< held; clips the prop's drawing
	uint32_t mIndex = 1;                  ///< deck index word
	uint32_t mFlags = FLAGS_LOCAL_VISIBLE | FLAGS_VISIBLE;
	/// The props before and after this one in its cell's list (mCell), in the order they
	/// came; null at the ends and while it is in no cell. Lifetime: a prop leaves its cell
	/// (RemoveProp, also from its destructor) before it dies.
	struct CellLink {
		KOVAProp* mPrev = nullptr;
		KOVAProp* mNext = nullptr;
	};
	CellLink mLinkInCell;
	uint32_t mQueryMask = 0xFFFFFFFF;     ///< tested against a query's mask; setDeck copies the deck's
	int32_t mPriority = PRIORITY_UNSET;
	/// World bounds as the last node update stored them, minimum <= maximum; a box of no
	/// extent at the world location when the bounds are empty or global.
	USBox mWorldBounds;
	/// A gridded prop with a deck gives one query result per visible tile. Not a bit of
	/// mFlags: a query reads it beside the link, and the draw reads mFlags beside the deck.
	bool mExpandForSort = false;
	/// The bounds caches' flag and index word (see BoundsCache), in the padding after
	/// mExpandForSort: inside the cache they cost it eight bytes of padding, and the prop a
	/// cache line of its slot.
	bool mBoundsPartsValid = false;
	uint32_t mBoundsIndex = 0;
	KOVAPartition* mPartition = nullptr;  ///< the partition this prop is filed in; it holds this prop
	KOVAPartitionCell* mCell = nullptr;   ///< the cell or special list the prop is linked into
	KOVAPartitionLevel* mLevel = nullptr; ///< the level of that cell; null in the special lists

	/// What the bounds of the last node updates were made from, one box serving two caches.
	/// The item cache: mLocal is the deck item's bounds for the deck's item-bounds stamp
	/// mStamp and the index word mBoundsIndex (stamp 0: it is not; stamps are unique across
	/// decks, so a new deck never matches). The world-box cache: when mBoundsPartsValid,
	/// mParts are the planar parts USBox found for mLocal under a linear part whose five
	/// entries outside the zeros it requires were mLinear, bit for bit. An update whose local
	/// bounds and linear part match (a prop that only moved) adds its translation to the
	/// parts, to the bits TransformBy gives. Checked, never invalidated from outside: a new
	/// local box clears whichever cache it no longer serves.
	struct BoundsCache {
		USBox mLocal;
		uint64_t mStamp = 0;
		float mLinear[5];  ///< C0_R0, C0_R1, C1_R0, C1_R1, C2_R2
		USBox::PlanarParts mParts;
	};
	BoundsCache mBoundsCache;
	/// The extras block, made on first use.
	Extras& AffirmExtras();
	const Extras& GetExtras() const { return mExtras ? *mExtras : sNoExtras; }

	/// bounds (local, as measured) carried into the world by local-to-world, as
	/// USBox::TransformBy does.
	void TransformToWorld(USBox& bounds);
	// MeasureLocalBounds's rarer routes, out of line so that a kept deck item's box (a moving
	// sprite's) is measured without saving and restoring registers.
	/// The grid's frame (global when it repeats).
	[[gnu::noinline]] uint32_t MeasureGridBounds(const KOVAGrid& grid, USBox& bounds);
	/// The deck item's remapped box, measured and kept under stamp.
	[[gnu::noinline]] uint32_t MeasureDeckItem(USBox& bounds, KOVADeckRemapper* remapper, uint64_t stamp);

	/// Colour, then matrices, then bounds, filing and visibility.
	void OnGraphUpdate() override;

private:
	static int _getBounds(lua_State* L);
	static int _getDims(lua_State* L);
	static int _getGrid(lua_State* L);
	static int _getIndex(lua_State* L);
	static int _getPriority(lua_State* L);
	static int _getWorldBounds(lua_State* L);
	static int _inside(lua_State* L);
	static int _setBillboard(lua_State* L);
	static int _setBlendEquation(lua_State* L);
	static int _setBlendMode(lua_State* L);
	static int _setBounds(lua_State* L);
	static int _setCullMode(lua_State* L);
	static int _setDeck(lua_State* L);
	static int _setDepthMask(lua_State* L);
	static int _setDepthTest(lua_State* L);
	static int _setExpandForSort(lua_State* L);
	static int _setGrid(lua_State* L);
	static int _setGridScale(lua_State* L);
	static int _setIndex(lua_State* L);
	static int _setParent(lua_State* L);
	static int _setPriority(lua_State* L);
	static int _setRemapper(lua_State* L);
	static int _setScissorRect(lua_State* L);
	static int _setShader(lua_State* L);
	static int _setTexture(lua_State* L);
	static int _setUVTransform(lua_State* L);
	static int _setVisible(lua_State* L);
	static int _reserveShaderAttr(lua_State* L);
	static int _setShaderAttr(lua_State* L);

	/// Sets or clears flag bits; returns whether they changed.
	bool SetFlag(uint32_t flag, bool on) {
		uint32_t flags = on ? (mFlags | flag) : (mFlags & ~flag);
		bool changed = flags != mFlags;
		mFlags = flags;
		return changed;
	}

	// The drawing steps on the device RenderProp was given.
	/// The pen colour, cull, depth, blend and scissor part of the drawing state. Inline in
	/// KOVAPropRender.cpp, its only user: a sprite's ApplyGfxState makes no call and folds a
	/// prop's default modes to constants.
	[[gnu::always_inline]] inline void ApplyPenAndModes(KOVAGfxDevice& device);
	void LoadWorldMatrix(KOVAGfxDevice& device);
	void RenderSingleItem(KOVAGfxDevice& device);
	/// The grid's cells: the one at address subItem, or every visible one for -1.
	void RenderGridCells(KOVAGfxDevice& device, int32_t subItem);

public:
	KOVA_DECL_LUA_FACTORY(KOVAProp)

	static uint32_t AttrID(uint32_t index) { return PackAttrID<KOVAProp>(index); }
	/// A number as an index word: truncated toward zero; negative numbers give the signed
	/// word (two's complement), never an out-of-range conversion; NaN gives 0; values
	/// beyond 32 bits saturate.
	static uint32_t IndexFromNumber(double value);

	KOVAProp();
	/// Leaves its cell, then releases the deck, remapper, grid, shader, texture and UV
	/// transform and frees the extras block.
	~KOVAProp() override;

	//----------------------------------------------------------------//
	// Bounds, filing and queries
	/// The model-space bounds: the override, else the grid's frame (global when the grid
	/// repeats), else the deck item's remapped bounds, else empty.
	virtual uint32_t MeasureLocalBounds(USBox& bounds);
	/// The point is carried into model space (callers see the model-space point); true when
	/// it lies in the local bounds grown by pad on every side (always for global bounds,
	/// never for empty ones).
	virtual bool ContainsPoint(USMetaVec3D<float>& point, float pad);
	/// Stores the world bounds and, in a partition, has it file the prop by them.
	void UpdateMembership(const USBox& worldBounds, uint32_t status);
	/// Adds this prop's query results with key: one per visible non-empty tile for an
	/// expanded gridded prop with a deck, else one for the whole prop (inline: every query
	/// of every frame passes here for each prop it finds).
	void AddToResults(KOVAPartitionResultList& results, uint32_t key) {
		if (mExpandForSort && GetGrid() && mDeck) {
			AddCellResults(results, key);
			return;
		}
		results.PushPropResult(key, this, mPriority);
	}
	/// The expanded form: a result per visible non-empty tile.
	void AddCellResults(KOVAPartitionResultList& results, uint32_t key);
	/// The grid cells the device's view volume reaches on the prop's model plane, padded by
	/// the deck's bounds and capped to MAX_VISIBLE_SPAN a side; false (both left at -1, -1)
	/// without a grid with cells, a deck or a crossing.
	bool VisibleCellRange(KOVACellCoord& first, KOVACellCoord& last);
	/// The cell of the prop's level that holds the centre of its world bounds, and that
	/// rect grown by half a cell on every side (either may be null); false (both zero)
	/// when the prop is in no level.
	bool PartitionCellRect(USMetaRect<float>* cellRect, USMetaRect<float>* paddedRect) const;
	/// Moves the prop to the partition (AddProp) or, with null, out of its own (DropProp).
	void SetPartition(KOVAPartition* partition);
	/// After a change of what the prop covers that its node update has not been asked for
	/// (its deck or grid changed): schedules the update of a prop filed in a partition, as
	/// a move would. A prop in none keeps no bounds that anything reads, and entering a
	/// partition schedules it.
	void RequestRefile() {
		if (mPartition) RequestUpdate();
	}

	//----------------------------------------------------------------//
	// Drawing (through the graphics device; nothing without one)
	/// Visible with a deck: the drawing state, the UV matrix, then the grid's cells (the
	/// one cell at address subItem, or every visible one for -1) or the single item, on the
	/// device the caller draws with (a layer passes its own for every prop it draws).
	virtual void RenderProp(KOVAGfxDevice& device, int32_t subItem);
	/// RenderProp on the context's device; nothing without one.
	void RenderProp(int32_t subItem);
	/// RenderProp(-1).
	virtual void RenderAll() { RenderProp(-1); }
	void Render() override { RenderAll(); }
	/// Shader (the prop's own, else the deck's built-in one) with the shader values,
	/// texture (the prop's own, else the device's default), pen colour, cull, depth, blend
	/// and scissor.
	void ApplyGfxState();
	/// The same on the device the caller draws with.
	void ApplyGfxState(KOVAGfxDevice& device);
	/// ApplyGfxState for a prop whose items bind their own textures (a text box's glyph
	/// pages): without a texture of its own, unit 0 keeps what it holds rather than showing
	/// the default texture until the first item binds one (a bind that draws the batch for
	/// nothing). With a texture of its own, ApplyGfxState.
	void ApplyGfxStateForItemTextures(KOVAGfxDevice& device);
	/// The device's world matrix: local-to-world, or the billboard form of it.
	void LoadWorldMatrix();
	void RenderSingleItem();
	/// Model and world bounds and partition cells in the debug-line styles that are on.
	virtual void RenderDebug();

	/// A grid's visible range is cut to this many columns and as many rows (a repeating
	/// grid of tiny cells seen whole would otherwise name billions of them).
	static constexpr int32_t MAX_VISIBLE_SPAN = 512;

	//----------------------------------------------------------------//
	// Members (the comments say which setters schedule the node update)
	/// Held; the query mask becomes the deck's content mask, or 0 without a deck. A new deck
	/// refiles (RequestRefile), and so does every later change of its item bounds
	/// (KOVADeck::SetBoundsDirty).
	void SetDeck(KOVADeck* deck);
	/// Held. A new grid refiles, and so does every later change of its geometry.
	void SetGrid(KOVAGrid* grid);
	/// Schedules.
	void SetIndex(uint32_t index);
	/// Dependency; schedules.
	void SetRemapper(KOVADeckRemapper* remapper);
	/// Dependency; schedules. A state that is not a node counts as none.
	void SetShader(KOVAGfxState* shader);
	/// Held.
	void SetTexture(KOVAGfxState* texture);
	/// Held (null: the prop is not clipped).
	void SetScissorRect(KOVAScissorRect* scissorRect);
	/// Dependency; schedules.
	void SetUVTransform(KOVATransformBase* transform);
	/// Schedules.
	void SetVisible(bool visible);
	void SetBillboard(bool on) { SetFlag(FLAGS_BILLBOARD, on); }
	void SetExpandForSort(bool on) { mExpandForSort = on; }
	/// Schedules; null clears the override.
	void SetBoundsOverride(const USBox* bounds);
	/// A priority (PRIORITY_UNSET unsets it).
	void SetPriority(int32_t priority) { mPriority = priority; }
	/// Unsets the priority; a prop in a partition takes its next counter value at once.
	void ResetPriority();
	/// Links "INHERIT_COLOR", "INHERIT_TRANSFORM" and "INHERIT_VISIBLE" to the parent (null
	/// drops them). A parent that would close a loop of transform parents is refused (false).
	bool SetParent(KOVANode* parent);
	/// Replaces the shader values by count zeros.
	void ReserveShaderValues(uint32_t count);
	/// Value number index (from 1); other indices are ignored.
	void SetShaderValue(uint32_t index, float value);

	KOVAPartition* GetPartition() const { return mPartition; }
	const KOVAPartitionCell* GetCell() const { return mCell; }
	/// The next prop in its cell's list (KOVAPartitionCell::Head gives the first), or null.
	KOVAProp* GetNextInCell() const { return mLinkInCell.mNext; }
	const KOVAPartitionLevel* GetLevel() const { return mLevel; }
	const USBox& GetWorldBounds() const { return mWorldBounds; }
	/// The translation of the local-to-world matrix: a whole prop's place in query results.
	USMetaVec3D<float> GetWorldTranslation() const {
		const float* m = mLocalToWorld.m;
		return USMetaVec3D<float>(m[USMetaAffine3D<float>::C3_R0], m[USMetaAffine3D<float>::C3_R1],
		                          m[USMetaAffine3D<float>::C3_R2]);
	}
	int32_t GetPriority() const { return mPriority; }
	uint32_t GetQueryMask() const { return mQueryMask; }
	uint32_t GetFlags() const { return mFlags; }
	bool IsVisible() const { return (mFlags & FLAGS_VISIBLE) != 0; }
	KOVADeck* GetDeck() const { return mDeck; }
	KOVADeckRemapper* GetRemapper() const { return mExtras ? mExtras->mRemapper : nullptr; }
	uint32_t GetIndex() const { return mIndex; }
	KOVAGrid* GetGrid() const { return mExtras ? mExtras->mGrid : nullptr; }
	KOVAGfxState* GetShader() const { return GetExtras().mShader; }
	KOVAGfxState* GetTexture() const { return GetExtras().mTexture; }
	KOVAScissorRect* GetScissorRect() const { return mScissorRect; }
	KOVATransformBase* GetUVTransform() const { return GetExtras().mUVTransform; }
	const KOVABlendMode& GetBlendMode() const { return GetExtras().mModes.mBlendMode; }
	/// Makes the extras block (subclasses that draw blended set their own blend mode).
	void SetBlendMode(const KOVABlendMode& mode) { AffirmExtras().mModes.mBlendMode = mode; }
	const USLeanArray<float>& GetShaderValues() const { return GetExtras().mShaderValues; }

	/// Prop attributes 0 to 5; other ids go to the colour, then to the transform.
	bool AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
	/// Reads "mDeck" and "mGrid" (member ids) from the table on top.
	void LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) override;
	/// Writes "mDeck" and "mGrid".
	void SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) override;
};
