// KOVANode.h: the dependency-graph node that every animated or scene object has as a
// virtual base. A node exposes numbered attributes through one virtual operation; links
// connect a destination attribute to a source attribute (value links) or a whole node to
// another (dependency links). A change schedules the node in the node manager's queue,
// which runs it after its sources, copies linked values in and schedules its dependants.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/registry/USTypeID.h>
#include <sim/nodes/KOVAAttrRecord.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <core/registry/KOVAShortCuts.h>
#include <cstdint>

class KOVANode;
class KOVANodeMgr;

/// One link, shared by the source's push list and the destination's pull list.
struct KOVANodeLink {
	KOVANode* mSourceNode = nullptr;
	KOVANode* mDestNode = nullptr;
	KOVANodeLink* mNextInSource = nullptr;  ///< next in the source's push list
	KOVANodeLink* mNextInDest = nullptr;    ///< next in the destination's pull list
	/// Ids with the access bits their check operations reported; NULL_ATTR for a
	/// dependency link.
	uint32_t mSourceAttrID = KOVAAttrRecord::NULL_ATTR;
	uint32_t mDestAttrID = KOVAAttrRecord::NULL_ATTR;
	/// Source readable, destination writable and a real source attribute: only active
	/// links copy values.
	bool mActive = false;

	bool IsDependency() const;
	void UpdateActive();
};

/// What a frame touches of a node (a moving sprite's, each frame): scheduling reads mState,
/// mQueueSerial and mPullLinks and writes them with mPrev, mNext and mRetainedSlot; the run
/// reads mNext, mState, mPullLinks and mPushLinks (null tests: a sprite has no links) and
/// writes mState. All sit in the QUEUE_BYTES bytes after the vtable pointer, without holes
/// (tests/scene/props/LayoutTest.cpp checks it). The links themselves are read only by linked
/// nodes.
class KOVANode : public virtual KOVALuaObject {
	friend class KOVANodeMgr;
	friend struct KOVALayoutFacts;  ///< the layout test

public:
	/// Update states.
	enum : uint32_t {
		STATE_IDLE = 0,       ///< not in the queue
		STATE_ACTIVE = 1,     ///< in the queue, not scheduled (placed ahead of a dependant, or ran)
		STATE_SCHEDULED = 2,
		STATE_UPDATING = 3,
	};

	enum : uint32_t {
		EVENT_UPDATE = 0,
	};

	/// Bits 16-29 of an attribute id: the defining class's type id; bits 0-15: the index.
	static constexpr uint32_t ATTR_CLASS_MASK = 0x3FFF;
	static constexpr uint32_t ATTR_INDEX_MASK = 0xFFFF;
	/// The bytes of the fields a queue run reads (see the class comment).
	static constexpr size_t QUEUE_BYTES = 48;

private:
	// The fields a queue run reads (state, serial, next, links) first, beside the vtable
	// pointer; no holes.
	uint32_t mState = STATE_IDLE;
	/// The node manager's record of the queue's retain; NOT_RETAINED while the queue holds
	/// no reference (something else does, see AfterDropRef).
	uint32_t mRetainedSlot = NOT_RETAINED;
	/// The queue (one per run of the node manager) that mState, mPrev, mNext and
	/// mRetainedSlot belong to: a node last queued for a run that has ended is idle,
	/// whatever they say.
	uint64_t mQueueSerial = 0;
	KOVANode* mNext = nullptr;           ///< update-queue neighbours
	KOVANodeLink* mPullLinks = nullptr;  ///< links whose destination is this node
	KOVANodeLink* mPushLinks = nullptr;  ///< links whose source is this node
	KOVANode* mPrev = nullptr;

	static constexpr uint32_t NOT_RETAINED = 0xFFFFFFFF;

	/// Brings the queue fields up to mgr's queue (idle when they are a past run's).
	void SyncQueueState(const KOVANodeMgr* mgr) {
		if (mQueueSerial == CurrentQueueSerial(mgr)) return;
		ResetQueueState(mgr);
	}
	static uint64_t CurrentQueueSerial(const KOVANodeMgr* mgr) { return mgr ? mgr->GetSerial() : 0; }
	void ResetQueueState(const KOVANodeMgr* mgr);
	/// RunNodeUpdate for a node known to be in mgr's current queue.
	void RunQueuedUpdate(KOVANodeMgr* mgr);
	/// RequestUpdate with the manager at hand; canary: this node's canary when the caller
	/// has it at hand (see RequestUpdateHeldWeakly), else null.
	void RequestUpdateIn(KOVANodeMgr* mgr, const KOVACanary* canary = nullptr);
	// The rarer steps of a request and a run, kept out of line so that the common ones (a
	// held node with no links, as a moving sprite is) save and restore no registers.
	/// RequestUpdateIn for an idle node the queue must hold: appended and retained unless dying.
	[[gnu::noinline]] void AppendRetained(KOVANodeMgr* mgr);
	/// Places each pull link's source ahead of this node (QueueAheadOf).
	[[gnu::noinline]] void QueueSourcesAhead();
	/// Requests an update of each push link's destination.
	[[gnu::noinline]] void RequestDependantUpdates();

	/// The index-th pull link, or null.
	KOVANodeLink* PullLinkAt(uint32_t index) const;
	void RemoveFromPullList(KOVANodeLink* link);
	void RemoveFromPushList(KOVANodeLink* link);
	/// Puts link at the head of this node's push list.
	void AddToPushList(KOVANodeLink* link);
	/// Unhooks the link from both of its lists and frees it.
	static void DeleteLink(KOVANodeLink* link);
	/// Places an idle source immediately before its dependant, then its own sources ahead of it.
	static void QueueAheadOf(KOVANode* source, KOVANode* dependant);
	/// After a link is made: keeps the source ahead of the destination in the queue.
	static void KeepSourceAhead(KOVANode* destination, KOVANode* source);
	[[gnu::noinline]] void CopyLinkedInputs(KOVANodeMgr* mgr);
	/// True while this node may not be queued: it is being destroyed (nothing holds it and
	/// no Lua userdata stands for it).
	bool IsDying() const;

	//----------------------------------------------------------------//
	static int _clearAttrLink(lua_State* L);
	static int _clearNodeLink(lua_State* L);
	static int _forceUpdate(lua_State* L);
	static int _getAttr(lua_State* L);
	static int _getAttrLink(lua_State* L);
	static int _moveAttr(lua_State* L);
	static int _scheduleUpdate(lua_State* L);
	static int _seekAttr(lua_State* L);
	static int _setAttr(lua_State* L);
	static int _setAttrLink(lua_State* L);
	static int _setNodeLink(lua_State* L);

protected:
	/// The class's update hook: runs after the linked inputs were copied.
	virtual void OnGraphUpdate() {}
	/// After a link whose source is this node was added or removed (GetPushLinks may have
	/// become null or non-null); not while the node's own destructor deletes its links.
	virtual void OnPushLinksChanged() {}
	/// A queued node that the queue does not hold (something else did when it came in) is
	/// taken over by the queue when its last other strong reference goes, so that it lives
	/// until the run ends, as if the queue had held it from the start.
	void AfterDropRef(uint32_t strongCount) override;

public:
	KOVA_DECL_LUA_FACTORY(KOVANode)

	KOVANode();
	/// Deletes every link of the node (unhooking each from the other node); requests no
	/// updates.
	~KOVANode() override;

	/// Constants of every node class ("EVENT_UPDATE").
	void FillClassTable(KOVALuaState& state) override;
	/// The node methods of every node class.
	void FillMethodTable(KOVALuaState& state) override;

	/// Performs op (KOVAAttrRecord::ATTR_ADD ... ATTR_SET) on the attribute attrID (access
	/// bits cleared); true when this class handled the id. The base handles nothing.
	virtual bool AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) { return false; }
	/// The member an add on attrID (access bits cleared) changes, when the attribute is a plain
	/// readable and writable float: every operation on it is KOVAAttrRecord::ApplyFloat on that
	/// member and nothing more (no clamping, no other member touched). Null otherwise; the base
	/// has none. Writers that add to one attribute every step (ease drivers) add to it directly.
	/// Points into this node: valid while the node lives. A class whose AccessAttribute handles
	/// such an id itself must answer for it here too.
	virtual float* FindPlainFloatAttr(uint32_t attrID) { return nullptr; }

	/// An attribute id of class TYPE.
	template <typename TYPE>
	static uint32_t PackAttrID(uint32_t index) {
		return ((USTypeID<TYPE>::GetID() & ATTR_CLASS_MASK) << 16) | (index & ATTR_INDEX_MASK);
	}
	/// The index of attrID when class TYPE defines it, else NULL_ATTR.
	template <typename TYPE>
	static uint32_t UnpackAttrID(uint32_t attrID) {
		if (((attrID >> 16) & ATTR_CLASS_MASK) != (USTypeID<TYPE>::GetID() & ATTR_CLASS_MASK)) {
			return KOVAAttrRecord::NULL_ATTR;
		}
		return attrID & ATTR_INDEX_MASK;
	}
	/// attrID without its access bits.
	static uint32_t StripAccess(uint32_t attrID) { return attrID & ~KOVAAttrRecord::ATTR_FLAGS_MASK; }

	/// The access flags the check operation reports for attrID; 0 when it is missing.
	uint32_t CheckAttribute(uint32_t attrID);
	/// False for NULL_ATTR, else whether the check operation reports flags.
	bool HasAttribute(uint32_t attrID) { return CheckAttribute(attrID) != 0; }
	/// A get into attr; false when the attribute is missing.
	bool GetAttribute(uint32_t attrID, KOVAAttrRecord& attr);
	/// A set of a float; false when the attribute is missing.
	bool SetAttributeFloat(uint32_t attrID, float value);
	/// The float value of attrID; fallback when it is missing or not a float.
	float GetAttributeFloat(uint32_t attrID, float fallback);

	//----------------------------------------------------------------//
	// Update queue
	void RequestUpdate();
	/// RequestUpdate from a holder of a live weak reference to this node: canary is the
	/// reference's (this node's own), read for the strong count instead of through the
	/// node's pointer to it, a line of the node the caller need not touch.
	void RequestUpdateHeldWeakly(const KOVACanary& canary);
	/// RequestUpdate, then RunNodeUpdate at once.
	void UpdateNow();
	/// Keeps source (with its own sources) ahead of this queued node, as a link would,
	/// without linking the two: for nodes read directly in this node's update.
	void KeepAheadInQueue(KOVANode* source) { KeepSourceAhead(this, source); }
	/// Runs the node when it is scheduled.
	void RunNodeUpdate();
	uint32_t GetUpdateState() const;
	/// Queue neighbours; null when the node is not queued.
	KOVANode* GetQueueNext() const;
	KOVANode* GetQueuePrev() const;

	//----------------------------------------------------------------//
	// Links
	/// Makes, moves or drops the value link of the destination attribute: without a source
	/// whose attribute exists, the link is dropped.
	void LinkAttribute(uint32_t destAttrID, KOVANode* source, uint32_t sourceAttrID);
	/// A dependency link from source to this node unless one exists; itself: nothing.
	void LinkNode(KOVANode* source);
	/// Deletes every pull link of the attribute, requesting an update for each.
	void DropInputLink(uint32_t attrID);
	/// Deletes the dependency links from source; requests no update.
	void DropNodeLink(KOVANode* source);
	/// Removes link from this node's push list when this node is its source, else from
	/// its pull list. The link is not freed.
	void DetachLink(KOVANodeLink* link);
	/// The pull link of the attribute (access bits ignored), or null.
	KOVANodeLink* FindAttrLink(uint32_t attrID) const;
	KOVANodeLink* GetPullLinks() const { return mPullLinks; }
	KOVANodeLink* GetPushLinks() const { return mPushLinks; }
	/// A get on the source of the attribute's first pull link whose source is readable.
	bool PullLinkedAttr(uint32_t attrID, KOVAAttrRecord& attr);

	template <typename TYPE>
	TYPE GetLinkedValue(uint32_t attrID, const TYPE& fallback) {
		// Most nodes have no pull links at all: nothing to look up then.
		if (!mPullLinks && KOVAShortCuts::On()) return fallback;
		KOVAAttrRecord attr;
		if (!PullLinkedAttr(attrID, attr)) return fallback;
		return attr.GetValue<TYPE>(fallback);
	}

	/// Replaces a member node this node depends on and holds (a held object): the
	/// dependency link moves from the old object to the new one, and an update is requested.
	template <typename TYPE>
	void SetDependentMember(TYPE*& member, TYPE* object) {
		// A node depending on itself would hold itself forever.
		if (member == object || (object && static_cast<KOVANode*>(object) == this)) return;
		TYPE* old = member;
		if (old) DropNodeLink(static_cast<KOVANode*>(old));
		RetainHeldObject(object);
		member = object;
		ReleaseHeldObject(old);
		if (object) LinkNode(static_cast<KOVANode*>(object));
		RequestUpdate();
	}
	/// The same for a member that is only pointed at (not held).
	template <typename TYPE>
	void SetDependentMember(KOVAWeakPtr<TYPE>& member, TYPE* object) {
		TYPE* old = member.Get();
		if (old == object || (object && static_cast<KOVANode*>(object) == this)) return;
		if (old) DropNodeLink(static_cast<KOVANode*>(old));
		member.Set(object);
		if (object) LinkNode(static_cast<KOVANode*>(object));
		RequestUpdate();
	}
};
