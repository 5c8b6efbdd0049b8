// KOVAEaseDriver.h: a timer that moves node attributes along eased paths. Each link adds,
// step by step, exactly the increment of its eased curve to a destination attribute
// (attribute operation "add"), so several drivers and other writers on one attribute sum.
// A value link moves by a fixed amount over the span; a source link moves towards the
// current value of a source attribute.
#pragma once
#include <sim/animation/KOVATimer.h>
#include <initializer_list>

class KOVALuaState;

/// One driven attribute. Its nodes are named by their slots in the driver's node table
/// (KOVAEaseDriver::NodeSlot), where the links of one move share their destination. Nodes are
/// held weakly: a dead destination makes the link inert, a dead source turns it into a value
/// link of target - start.
struct KOVAEaseDriverLink {
	/// No node. Slots are numbered below it, so a driver names at most NO_NODE nodes at once
	/// (KOVAEaseDriver::MAX_NODES).
	static constexpr uint16_t NO_NODE = 0xFFFF;
	/// The destination attribute's member when it is a plain float (KOVANode::FindPlainFloatAttr),
	/// found when the link is made; null: each step goes through AccessAttribute. Points into
	/// the destination and is read only while the destination's slot still gives it.
	float* mDestValue = nullptr;
	float mStart = 0.0f;   ///< 0 (value link); the destination's value when linked (source link)
	float mTarget = 0.0f;  ///< the amount (value link); the source's latest value (source link)
	uint32_t mMode = 0;    ///< a KOVAEaseType value
	uint16_t mDest = NO_NODE;    ///< slot of the destination; NO_NODE: the link is skipped
	uint16_t mSource = NO_NODE;  ///< slot of the source; NO_NODE for a value link
	uint32_t mDestAttrID = KOVAAttrRecord::NULL_ATTR;
	uint32_t mSourceAttrID = KOVAAttrRecord::NULL_ATTR;
};

/// Frame layout: the step reads the action's fields (KOVAAction keeps a parent's and an
/// interval's apart), the timer's, then this class's first fields (counts, pointers, the
/// first node slot) and the links; a move's one or two links and its destination's slot are
/// stored inline, so a moving sprite's driver is read from its own first four lines, up to
/// the second link's attribute ids (the class is line-aligned, so they are the same lines
/// for every driver; tests/scene/props/LayoutTest.cpp checks it). More links or nodes than
/// fit inline live in heap blocks, made only by reserveLinks/setLink.
class alignas(64) KOVAEaseDriver : public KOVATimer {
	friend struct KOVALayoutFacts;  ///< the layout test

public:
	/// One node of the links: a weak reference and how many links name it (0: the slot is free).
	struct NodeSlot {
		KOVAWeakPtr<KOVANode> mNode;
		uint32_t mUses = 0;
		/// While used: the hash of the node it was given (HashNode), under which the index
		/// keeps it, also once the node is gone. While free: the next free slot (NO_NODE: none).
		uint32_t mLink = KOVAEaseDriverLink::NO_NODE;
	};
	static constexpr uint32_t INLINE_LINKS = 2;
	static constexpr uint32_t INLINE_NODES = 1;
	/// The most nodes one driver names at once (slots 0 to NO_NODE - 1); a link that would
	/// name one more leaves that node out.
	static constexpr uint32_t MAX_NODES = KOVAEaseDriverLink::NO_NODE;

private:
	KOVAEaseDriverLink* mLinks;  ///< mInlineLinks, or a heap block of mLinkCount links
	/// mInlineNodes, or a heap block of mNodeCapacity slots followed by the index: IndexSize
	/// entries, each a used slot's number or NO_NODE (open addressing, probing forwards).
	NodeSlot* mNodes;
	uint32_t mLinkCount = 0;
	uint16_t mNodeCapacity = INLINE_NODES;
	uint16_t mFreeNode = 0;  ///< the first free slot (NO_NODE: none); the rest chain through mLink
	NodeSlot mInlineNodes[INLINE_NODES];
	KOVAEaseDriverLink mInlineLinks[INLINE_LINKS];

	/// Releases link index's nodes (their slots freed when no other link names them) and
	/// clears it.
	void ClearLink(uint32_t index);
	/// The slot naming node (live), else a free one now naming it; grows the table when
	/// full. Constant time. NO_NODE (the link stays inert) for null, when the storage is
	/// refused, or past MAX_NODES.
	uint16_t AcquireNode(KOVANode* node);
	/// Doubles the slots (up to MAX_NODES) into a heap block; false when it cannot.
	bool GrowNodes();
	void FreeStorage();
	static uint32_t HashNode(const KOVANode* node);
	/// Entries of the index behind a heap table of capacity slots: a power of two, at least
	/// twice the slots.
	static uint32_t IndexSize(uint32_t capacity);
	uint16_t* Index() const { return reinterpret_cast<uint16_t*>(mNodes + mNodeCapacity); }
	bool HasIndex() const { return mNodes != mInlineNodes; }
	void IndexInsert(uint16_t slot);
	void IndexRemove(uint16_t slot);

	/// A source link's increment over the step from cycle c0 and progress p0 to c1 and p1;
	/// the link's target becomes the source's value. Out of line: Tick's loop over value
	/// links (a moving sprite's) then computes nothing for source links ahead of it.
	[[gnu::noinline]] static float SourceIncrement(KOVAEaseDriverLink& link, KOVANode& source, float c0, float p0, float c1,
	                                               float p1);

	static int _reserveLinks(lua_State* L);
	static int _setLink(lua_State* L);

protected:
	/// Advances the timer, then adds each link's eased increment to its destination.
	void Tick(float step) override;

public:
	KOVA_DECL_LUA_FACTORY(KOVAEaseDriver)

	/// The default ease mode of move, seek and setLink: SMOOTH.
	static constexpr uint32_t DEFAULT_MODE = 7;

	/// One value link of LinksFromDeltas: the attribute and the delta used when the Lua
	/// argument is absent or not a number.
	struct DeltaArg {
		uint32_t mAttrID;
		double mDefault;
	};
	/// One link of LinksFromTargets: the attribute, its current value and the target used
	/// when the Lua argument is absent or not a number.
	struct TargetArg {
		uint32_t mAttrID;
		double mCurrent;
		double mDefault;
	};

	KOVAEaseDriver();
	/// Frees the links (dropping their weak references).
	~KOVAEaseDriver() override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// Frees every link, then makes count empty ones (none when the storage is refused).
	void ResizeLinks(uint32_t count);
	uint32_t GetLinkCount() const { return mLinkCount; }
	const KOVAEaseDriverLink& GetLink(uint32_t index) const { return mLinks[index]; }
	/// Link index's destination and source; null when absent or destroyed.
	KOVANode* GetLinkDest(uint32_t index) const { return NodeAt(mLinks[index].mDest); }
	KOVANode* GetLinkSource(uint32_t index) const { return NodeAt(mLinks[index].mSource); }
	KOVANode* NodeAt(uint16_t slot) const {
		return slot == KOVAEaseDriverLink::NO_NODE ? nullptr : static_cast<const KOVAWeakPtr<KOVANode>&>(mNodes[slot].mNode).Get();
	}
	/// Slots in the node table (inline or on the heap); for tests.
	uint32_t GetNodeCapacity() const { return mNodeCapacity; }
	/// Link index (from 0) adds amount to dest's attribute over the span. Ignored when the
	/// index is not below the link count.
	void LinkToValue(uint32_t index, KOVANode* dest, uint32_t destAttrID, float amount, uint32_t mode);
	/// Link index (from 0) moves dest's attribute from its current value to the source
	/// attribute's value. Ignored when the index is not below the link count.
	void LinkToSourceAttr(uint32_t index, KOVANode* dest, uint32_t destAttrID, KOVANode* source,
	                      uint32_t sourceAttrID, uint32_t mode);
	/// One value link per non-zero delta, in order: delta i is the Lua number at first + i
	/// (args[i].mDefault when absent or not a number). Returns the links made; with no
	/// non-zero delta the links stay as they were and the result is 0.
	uint32_t LinksFromDeltas(KOVALuaState& state, int first, KOVANode* dest, uint32_t mode,
	                         std::initializer_list<DeltaArg> args);
	/// The same with delta i = (the Lua number at first + i, or args[i].mDefault) - args[i].mCurrent.
	uint32_t LinksFromTargets(KOVALuaState& state, int first, KOVANode* dest, uint32_t mode,
	                          std::initializer_list<TargetArg> args);

	/// Where the eased curve stands: the normalized time minus the cycle, clamped to [0, 1]
	/// (NaN gives 0).
	float GetProgress() const {
		float p = GetNormalizedTime() - mCycle;
		if (!(p > 0.0f)) return 0.0f;
		return p < 1.0f ? p : 1.0f;
	}
};
