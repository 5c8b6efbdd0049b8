// KOVADeck.h: the base of every deck, a shared drawable resource whose items props show by
// number. Decodes the deck index word (item number, flips, hide), draws and measures items
// through the subclasses' virtual operations, and caches the bounds of the whole deck.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/containers/USLeanArray.h>
#include <core/containers/USPointerSet.h>
#include <core/log/KOVAMessageCatalog.h>
#include <core/math/USBox.h>
#include <core/math/USMetaAffine3D.h>
#include <core/math/USMetaRect.h>
#include <core/math/USQuad.h>
#include <core/math/USMetaVec2D.h>
#include <core/registry/KOVAChangeStamp.h>
#include <core/registry/KOVAShortCuts.h>
#include <gfx/shaders/KOVAShaderMgr.h>
#include <cstdint>

class KOVADeckRemapper;
class KOVAGfxDevice;
class KOVAProp;
class KOVAGfxState;
class KOVAShader;

class KOVADeck : public virtual KOVALuaObject {
	USBox mCachedBounds;       ///< whole-deck bounds mirrored through the origin
	bool mBoundsDirty = true;  ///< mCachedBounds must be recomputed before use
	/// A number no other deck, and no earlier state of this one, has had: taken at
	/// construction and again by every SetBoundsDirty.
	uint64_t mItemBoundsStamp = KOVAChangeStamp::Next();

protected:
	/// Held; when set, item bounds come from it instead of from this deck.
	KOVADeck* mBoundsDeck = nullptr;
	KOVAShader* mShader = nullptr;    ///< held; null: the default shader
	KOVAGfxState* mTexture = nullptr; ///< held: a texture, multi-texture or texture list
	/// Copied into a prop's query mask when the prop takes this deck; drawing decks set 1.
	uint32_t mContentMask = 0xFFFFFFFF;
	/// Set by a deck class whose ComputeItemBounds reads only what its setters change, each
	/// of them calling SetBoundsDirty (see ItemBoundsStamp).
	bool mItemBoundsStamped = false;
	/// The shader manager's built-in shader used when the deck has no shader of its own.
	uint32_t mDefaultShaderID = 0;

	static int _setBoundsDeck(lua_State* L);
	static int _setShader(lua_State* L);
	static int _setTexture(lua_State* L);

	/// The box with no extent at the origin.
	static USBox ZeroBox();
	/// A rectangle as a box with z from 0 to 0 (minimum and maximum taken as stored).
	static USBox RectBox(const USMetaRect<float>& rect);
	/// Four corners from eight numbers at idx (x0, y0 ... x3, y3; non-numbers read as 0).
	static void ReadQuad(KOVALuaState& state, int idx, USQuad& quad);
	/// The transform at idx (another class is reported), brought up to date: its
	/// local-to-world matrix, for baking into corners; null without a transform.
	static const USMetaAffine3D<float>* ReadTransform(KOVALuaState& state, int idx);
	/// The setters' table entry: the one at the index at idx (from 1, default 1), or null
	/// after logging the index out of range.
	template <typename ENTRY>
	static ENTRY* EntryAt(KOVALuaState& state, int idx, USLeanArray<ENTRY>& entries) {
		uint32_t index = state.GetUInt(idx, 1) - 1u;
		if (!KOVAMessageCatalog::IndexInRangeOrReport(index, entries.Size(), state)) return nullptr;
		return &entries[index];
	}
	/// transform and transformUV: bakes the transform at idx into every entry with
	/// apply(entry, matrix); false (nothing changed) without a transform.
	template <typename ENTRY, typename APPLY>
	static bool TransformEach(KOVALuaState& state, int idx, USLeanArray<ENTRY>& entries, APPLY apply) {
		const USMetaAffine3D<float>* mtx = ReadTransform(state, idx);
		if (!mtx) return false;
		for (uint32_t i = 0; i < entries.Size(); ++i) apply(entries[i], *mtx);
		return true;
	}

public:
	/// Reads a table size for a reserve method at idx (default 0). A size above MAX_RESERVE,
	/// a negative or a non-finite one is refused: logged with the class and method, false.
	static bool ReadReserveCount(KOVALuaState& state, int idx, const KOVALuaObject& self, const char* method,
	                             uint32_t& count);
	/// What a drawing applies: a shader and a texture state. Each setter replaces its slot
	/// only with a non-null reference, so later choices (a prop's own) go over earlier ones.
	/// Neither pointer is held: each names a state its deck or prop holds, and lives only as
	/// long as the drawing that gathered it.
	struct ShaderAndTexture {
		KOVAGfxState* mShader = nullptr;
		KOVAGfxState* mTexture = nullptr;
		void SetShader(KOVAGfxState* shader) {
			if (shader) mShader = shader;
		}
		void SetTexture(KOVAGfxState* texture) {
			if (texture) mTexture = texture;
		}
	};

	/// The most entries a deck's reserve method makes for one table.
	static constexpr uint32_t MAX_RESERVE = 1u << 24;

	/// The deck index word shared by props, grids, remappers and particle sprites.
	static constexpr uint32_t ITEM_MASK = 0x0FFFFFFF;  ///< item number, counted from 1
	static constexpr uint32_t FLIP_X = 0x20000000;
	static constexpr uint32_t FLIP_Y = 0x40000000;
	static constexpr uint32_t FLIP_XY = 0x60000000;
	static constexpr uint32_t HIDE = 0x80000000;

	KOVADeck();
	/// Releases the shader, the texture and the bounds deck.
	~KOVADeck() override;

	//----------------------------------------------------------------//
	// What each deck class provides (items are numbers without flags)
	/// Bounds covering every item.
	virtual USBox ComputeDeckBounds() = 0;
	/// Draws one item at an offset and scale on the device the caller draws with; the base
	/// draws nothing.
	virtual void RenderItem(KOVAGfxDevice& device, uint32_t item, float xOff, float yOff, float zOff, float xScale,
	                        float yScale, float zScale) {}
	/// The bounds of one item.
	virtual USBox ComputeItemBounds(uint32_t item) = 0;
	/// For a layer's runs of sprites: the corners and UVs RenderItem hands the device's
	/// EmitQuadScaled for the item, where all it does is KOVAQuadBrush::BeginDrawing and that
	/// one quad at the offset and scale it is given. False for a deck that draws otherwise,
	/// and for an item it draws nothing for. Lifetime of both: until the deck changes.
	virtual bool GetSpriteQuad(uint32_t item, const USMetaVec2D<float>*& corners, const USMetaVec2D<float>*& uvs) {
		return false;
	}
	/// True when the point lies in the XY projection of the item's remapped bounds (edges
	/// included).
	virtual bool ItemContains(uint32_t index, KOVADeckRemapper* remapper, const USMetaVec2D<float>& point);

	//----------------------------------------------------------------//
	// Index words
	/// Remaps the word, skips it when it reads below 1 as a signed integer (no item, or
	/// hidden), mirrors the scale for the flip bits and draws the item.
	void RenderIndexAt(KOVAGfxDevice& device, uint32_t index, KOVADeckRemapper* remapper, float xOff, float yOff,
	                   float zOff, float xScale, float yScale, float zScale);
	void RenderIndex(KOVAGfxDevice& device, uint32_t index, KOVADeckRemapper* remapper) {
		RenderIndexAt(device, index, remapper, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
	}
	/// The item's bounds (from the bounds deck when one is set) with its flips applied; the
	/// hide bit is not consulted.
	USBox RemappedItemBounds(uint32_t index, KOVADeckRemapper* remapper);

	/// The union of the whole-deck bounds and their mirror through the origin, so that it
	/// also covers every flipped item; recomputed only after SetBoundsDirty.
	const USBox& GetCachedDeckBounds();
	/// Every setter that moves geometry calls it. The props showing this deck, and those
	/// showing a deck that takes its item bounds from this one, are refiled
	/// (KOVAProp::RequestRefile), as their own move would refile them.
	void SetBoundsDirty() {
		mBoundsDirty = true;
		mItemBoundsStamp = KOVAChangeStamp::Next();
		if (!mShownBy.Empty() || !mBoundsDeckOf.Empty()) ScheduleShowingProps();
	}
	/// A prop's SetDeck adds it while it holds this deck and removes it when it lets go.
	void AddShownBy(KOVAProp* prop) { mShownBy.Add(prop); }
	void RemoveShownBy(KOVAProp* prop) { mShownBy.Remove(prop); }
	/// How many props show this deck.
	uint32_t GetShownByCount() const { return mShownBy.Size(); }
	/// For a deck whose items' bounds change only through SetBoundsDirty (mItemBoundsStamped),
	/// with no bounds deck: a number that is the same for two reads exactly when every item's
	/// bounds are the same between them (never 0). Otherwise 0: ask RemappedItemBounds each
	/// time.
	uint64_t ItemBoundsStamp() const { return mItemBoundsStamped && !mBoundsDeck ? mItemBoundsStamp : 0; }

	KOVADeck* GetBoundsDeck() const { return mBoundsDeck; }
	/// Holds the new bounds deck (or none) and releases the old one.
	void SetBoundsDeck(KOVADeck* boundsDeck);
	uint32_t GetContentMask() const { return mContentMask; }
	uint32_t GetDefaultShaderID() const { return mDefaultShaderID; }
	KOVAShader* GetShader() const { return mShader; }
	KOVAGfxState* GetTexture() const { return mTexture; }
	/// Holds the shader (null: the default shader) and releases the old one.
	void SetShader(KOVAShader* shader);
	/// Holds the texture state (null: none) and releases the old one.
	void SetTexture(KOVAGfxState* texture);
	/// The deck's shader, else the shader manager's built-in one for the default shader id
	/// (untouched when there is none); the deck's texture when it has one.
	virtual void PickShaderAndTexture(ShaderAndTexture& choice);
	/// PickShaderAndTexture, with the choice this deck's own pick made last time while
	/// nothing it read has changed since. Inline: every prop drawn asks its deck.
	void PickShaderAndTextureKept(ShaderAndTexture& choice) {
		if (KOVAShortCuts::On() && mKeptPickStamp && mKeptPickStamp == KOVAShaderMgr::GetLifeStamp()) {
			choice.SetShader(mKeptPick.mShader);
			choice.SetTexture(mKeptPick.mTexture);
			return;
		}
		PickShaderAndTexture(choice);
	}

	/// The methods of every deck (setBoundsDeck, setShader, setTexture); each deck class calls it before
	/// adding its own.
	void FillMethodTable(KOVALuaState& state) override;

private:
	/// What the base PickShaderAndTexture chose last (pointers into mShader, mTexture and the
	/// shader manager's shaders, none held), and the shader manager's life stamp it was
	/// chosen under; 0: nothing kept. A deck that picks otherwise (from a sub-deck) never
	/// keeps anything; SetShader and SetTexture drop it.
	ShaderAndTexture mKeptPick;
	uint64_t mKeptPickStamp = 0;
	/// The props showing this deck, not held: each is here exactly while it holds this deck
	/// (its SetDeck and destructor see to it).
	USPointerSet<KOVAProp> mShownBy;
	/// The decks whose bounds deck this is, not held: each is here exactly while it holds this
	/// deck as its bounds deck (SetBoundsDeck, also run by its destructor, sees to it).
	USPointerSet<KOVADeck> mBoundsDeckOf;

	/// RequestRefile for every prop in mShownBy and in the mShownBy of every deck in
	/// mBoundsDeckOf (a deck reads only its bounds deck's own item bounds, so one step is all).
	void ScheduleShowingProps();
};
