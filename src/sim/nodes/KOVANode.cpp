// KOVANode.cpp: links, scheduling and the node's Lua methods. Links are single allocations
// sitting in two singly linked lists; their order is not significant.
#include <sim/nodes/KOVANode.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <core/lua/KOVABinding.h>
#include <core/log/KOVAMessageCatalog.h>
#include <sim/animation/KOVAEaseDriver.h>
#include <core/registry/KOVAShortCuts.h>

using Attr = KOVAAttrRecord;

bool KOVANodeLink::IsDependency() const {
	return KOVANode::StripAccess(mSourceAttrID) == Attr::NULL_ATTR &&
	       KOVANode::StripAccess(mDestAttrID) == Attr::NULL_ATTR;
}

void KOVANodeLink::UpdateActive() {
	mActive = (mSourceAttrID & Attr::ATTR_READ) && (mDestAttrID & Attr::ATTR_WRITE) &&
	          KOVANode::StripAccess(mSourceAttrID) != Attr::NULL_ATTR;
}

KOVANode::KOVANode() {
	RTTI_BEGIN(KOVANode)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVANode::~KOVANode() {
	while (KOVANodeLink* link = mPullLinks) {
		mPullLinks = link->mNextInDest;
		link->mSourceNode->RemoveFromPushList(link);
		delete link;
	}
	while (KOVANodeLink* link = mPushLinks) {
		mPushLinks = link->mNextInSource;
		link->mDestNode->RemoveFromPullList(link);
		delete link;
	}
	// The queue keeps its nodes alive, so this only happens when a node is deleted outright.
	KOVANodeMgr* mgr = KOVANodeMgr::GetPtr();
	SyncQueueState(mgr);
	if (mState != STATE_IDLE) {
		if (mgr) {
			if (mPrev || mNext || mgr->mHead == this) mgr->Unlink(this);
			mgr->ForgetRetained(this);
		}
		mState = STATE_IDLE;
	}
}

void KOVANode::ResetQueueState(const KOVANodeMgr* mgr) {
	mState = STATE_IDLE;
	mPrev = nullptr;
	mNext = nullptr;
	mRetainedSlot = NOT_RETAINED;
	mQueueSerial = CurrentQueueSerial(mgr);
}

void KOVANode::AfterDropRef(uint32_t strongCount) {
	if (strongCount != 0) return;  // as the Lua object's: only the last reference matters
	if (mRetainedSlot == NOT_RETAINED && mState != STATE_IDLE) {
		KOVANodeMgr* mgr = KOVANodeMgr::GetPtr();
		if (mgr && mQueueSerial == mgr->GetSerial()) {
			// The last other holder let go while the node waits in the queue: the queue
			// holds it from here to the run's end.
			mgr->Retain(this);
			return;
		}
	}
	KOVALuaObject::AfterDropRef(strongCount);
}

uint32_t KOVANode::GetUpdateState() const {
	return mQueueSerial == CurrentQueueSerial(KOVANodeMgr::GetPtr()) ? mState : STATE_IDLE;
}

KOVANode* KOVANode::GetQueueNext() const {
	return GetUpdateState() == STATE_IDLE ? nullptr : mNext;
}

KOVANode* KOVANode::GetQueuePrev() const {
	return GetUpdateState() == STATE_IDLE ? nullptr : mPrev;
}

bool KOVANode::IsDying() const {
	return StrongCount() == 0 && !IsBound();
}

//----------------------------------------------------------------//
// Attributes

uint32_t KOVANode::CheckAttribute(uint32_t attrID) {
	attrID = StripAccess(attrID);
	if (attrID == Attr::NULL_ATTR) return 0;
	Attr attr;
	if (!AccessAttribute(attrID, attr, Attr::ATTR_CHECK)) return 0;
	return attr.mFlags & Attr::ATTR_FLAGS_MASK;
}

bool KOVANode::GetAttribute(uint32_t attrID, KOVAAttrRecord& attr) {
	attrID = StripAccess(attrID);
	if (attrID == Attr::NULL_ATTR) return false;
	attr.mType = 0;
	attr.mFlags = 0;
	return AccessAttribute(attrID, attr, Attr::ATTR_GET) && attr.mFlags;
}

bool KOVANode::SetAttributeFloat(uint32_t attrID, float value) {
	attrID = StripAccess(attrID);
	if (attrID == Attr::NULL_ATTR) return false;
	Attr attr;
	attr.SetValue<float>(value);
	return AccessAttribute(attrID, attr, Attr::ATTR_SET) && attr.mFlags;
}

float KOVANode::GetAttributeFloat(uint32_t attrID, float fallback) {
	Attr attr;
	if (!GetAttribute(attrID, attr)) return fallback;
	return attr.GetValue<float>(fallback);
}

//----------------------------------------------------------------//
// Update queue

void KOVANode::RequestUpdate() {
	if (KOVANodeMgr* mgr = KOVANodeMgr::GetPtr()) RequestUpdateIn(mgr);
}

void KOVANode::RequestUpdateHeldWeakly(const KOVACanary& canary) {
	if (KOVANodeMgr* mgr = KOVANodeMgr::GetPtr()) RequestUpdateIn(mgr, &canary);
}

void KOVANode::RequestUpdateIn(KOVANodeMgr* mgr, const KOVACanary* canary) {
	SyncQueueState(mgr);
	// Updating now, or queued already (a driver moving two attributes asks twice): nothing
	// to change.
	if (mState == STATE_UPDATING || (mState == STATE_SCHEDULED && KOVAShortCuts::On())) return;
	if (mState != STATE_IDLE) {
		mState = STATE_SCHEDULED;
		return;
	}
	// A node something else holds (a partition's prop, a parent action's driver) is not
	// dying and needs no reference of the queue's: it goes straight to the tail, its queue
	// state already current.
	if (KOVAShortCuts::On() && (canary ? canary->mStrong : StrongCount()) != 0) {
		mState = STATE_SCHEDULED;
		mRetainedSlot = NOT_RETAINED;
		mgr->Link(nullptr, this);
		// Most nodes (a moving sprite) have nothing linked in.
		if (mPullLinks) QueueSourcesAhead();
		return;
	}
	AppendRetained(mgr);
}

void KOVANode::AppendRetained(KOVANodeMgr* mgr) {
	// The queue keeps what it holds alive: a node in its destructor must not get in.
	if (IsDying()) return;
	mState = STATE_SCHEDULED;
	mgr->Append(this);
	QueueSourcesAhead();
}

void KOVANode::QueueSourcesAhead() {
	for (KOVANodeLink* link = mPullLinks; link; link = link->mNextInDest) {
		QueueAheadOf(link->mSourceNode, this);
	}
}

void KOVANode::QueueAheadOf(KOVANode* source, KOVANode* dependant) {
	KOVANodeMgr* mgr = KOVANodeMgr::GetPtr();
	if (!mgr) return;
	source->SyncQueueState(mgr);
	if (source->mState != STATE_IDLE || source->IsDying()) return;
	mgr->PlaceBefore(dependant, source);
	source->mState = STATE_ACTIVE;
	for (KOVANodeLink* link = source->mPullLinks; link; link = link->mNextInDest) {
		QueueAheadOf(link->mSourceNode, source);
	}
}

void KOVANode::KeepSourceAhead(KOVANode* destination, KOVANode* source) {
	// A node linked to itself is ahead of itself already; moving it would unqueue it.
	if (!source || source == destination) return;
	KOVANodeMgr* mgr = KOVANodeMgr::GetPtr();
	destination->SyncQueueState(mgr);
	source->SyncQueueState(mgr);
	if (destination->mState == STATE_IDLE) return;
	if (source->mState == STATE_IDLE) {
		QueueAheadOf(source, destination);
		return;
	}
	if (destination->mState == STATE_UPDATING) return;
	for (KOVANode* node = source->mPrev; node; node = node->mPrev) {
		if (node == destination) {
			if (mgr) mgr->MoveAfter(source, destination);
			return;
		}
	}
}

void KOVANode::UpdateNow() {
	RequestUpdate();
	RunNodeUpdate();
}

void KOVANode::RunNodeUpdate() {
	KOVANodeMgr* mgr = KOVANodeMgr::GetPtr();
	SyncQueueState(mgr);
	RunQueuedUpdate(mgr);
}

void KOVANode::RunQueuedUpdate(KOVANodeMgr* mgr) {
	if (mState == STATE_UPDATING || mState == STATE_IDLE) return;
	if (mState != STATE_SCHEDULED) {
		mState = STATE_ACTIVE;
		return;
	}
	mState = STATE_UPDATING;
	// Most nodes (a moving sprite) have nothing linked in or out.
	if (mPullLinks || !KOVAShortCuts::On()) CopyLinkedInputs(mgr);
	OnGraphUpdate();
	if (mPushLinks) RequestDependantUpdates();
	mState = STATE_ACTIVE;
}

void KOVANode::RequestDependantUpdates() {
	for (KOVANodeLink* link = mPushLinks; link; link = link->mNextInSource) {
		link->mDestNode->RequestUpdate();
	}
}

KOVANodeLink* KOVANode::PullLinkAt(uint32_t index) const {
	KOVANodeLink* link = mPullLinks;
	for (; link && index; --index) link = link->mNextInDest;
	return link;
}

void KOVANode::CopyLinkedInputs(KOVANodeMgr* mgr) {
	// Links are found by position: running a source early runs its hook (possibly Lua),
	// which may add or delete links of this node. Pull lists are a handful of links long.
	Attr attr;
	for (uint32_t i = 0;; ++i) {
		KOVANodeLink* link = PullLinkAt(i);
		if (!link) break;
		// A scheduled source runs first even when its link copies nothing: this node's hook
		// may read the source itself (a parent's matrix through "INHERIT_TRANSFORM"), and a
		// link made since this node was queued can have moved the source behind it.
		KOVANode* source = link->mSourceNode;
		source->SyncQueueState(mgr);
		if (source->mState == STATE_SCHEDULED) {
			source->RunQueuedUpdate(mgr);
			link = PullLinkAt(i);
			if (!link) break;
		}
		if (!link->mActive) continue;
		attr.mType = 0;
		attr.mFlags = 0;
		if (link->mSourceNode->AccessAttribute(StripAccess(link->mSourceAttrID), attr, Attr::ATTR_GET)) {
			AccessAttribute(StripAccess(link->mDestAttrID), attr, Attr::ATTR_SET);
		}
	}
}

//----------------------------------------------------------------//
// Links

void KOVANode::RemoveFromPullList(KOVANodeLink* link) {
	for (KOVANodeLink** cursor = &mPullLinks; *cursor; cursor = &(*cursor)->mNextInDest) {
		if (*cursor == link) {
			*cursor = link->mNextInDest;
			link->mNextInDest = nullptr;
			return;
		}
	}
}

void KOVANode::RemoveFromPushList(KOVANodeLink* link) {
	for (KOVANodeLink** cursor = &mPushLinks; *cursor; cursor = &(*cursor)->mNextInSource) {
		if (*cursor == link) {
			*cursor = link->mNextInSource;
			link->mNextInSource = nullptr;
			OnPushLinksChanged();
			return;
		}
	}
}

void KOVANode::AddToPushList(KOVANodeLink* link) {
	link->mNextInSource = mPushLinks;
	mPushLinks = link;
	OnPushLinksChanged();
}

void KOVANode::DetachLink(KOVANodeLink* link) {
	if (!link) return;
	if (link->mSourceNode == this) {
		RemoveFromPushList(link);
	} else {
		RemoveFromPullList(link);
	}
}

void KOVANode::DeleteLink(KOVANodeLink* link) {
	link->mSourceNode->RemoveFromPushList(link);
	link->mDestNode->RemoveFromPullList(link);
	delete link;
}

KOVANodeLink* KOVANode::FindAttrLink(uint32_t attrID) const {
	attrID = StripAccess(attrID);
	if (attrID == Attr::NULL_ATTR) return nullptr;
	for (KOVANodeLink* link = mPullLinks; link; link = link->mNextInDest) {
		if (StripAccess(link->mDestAttrID) == attrID) return link;
	}
	return nullptr;
}

void KOVANode::LinkAttribute(uint32_t destAttrID, KOVANode* source, uint32_t sourceAttrID) {
	destAttrID = StripAccess(destAttrID);
	sourceAttrID = StripAccess(sourceAttrID);
	if (destAttrID == Attr::NULL_ATTR) return;

	uint32_t sourceFlags = source ? source->CheckAttribute(sourceAttrID) : 0;
	uint32_t destFlags = CheckAttribute(destAttrID);
	if (!sourceFlags) {
		DropInputLink(destAttrID);
		return;
	}

	KOVANodeLink* link = FindAttrLink(destAttrID);
	if (!link) {
		link = new KOVANodeLink();
		link->mDestNode = this;
		link->mSourceNode = source;
		source->AddToPushList(link);
		link->mNextInDest = mPullLinks;
		mPullLinks = link;
	} else if (link->mSourceNode != source) {
		link->mSourceNode->RemoveFromPushList(link);
		link->mSourceNode = source;
		source->AddToPushList(link);
	}
	link->mDestAttrID = destAttrID | destFlags;
	link->mSourceAttrID = sourceAttrID | sourceFlags;
	link->UpdateActive();

	KeepSourceAhead(this, source);
}

void KOVANode::LinkNode(KOVANode* source) {
	if (!source || source == this) return;
	for (KOVANodeLink* link = mPullLinks; link; link = link->mNextInDest) {
		if (link->mSourceNode == source && link->IsDependency()) return;
	}
	KOVANodeLink* link = new KOVANodeLink();
	link->mDestNode = this;
	link->mSourceNode = source;
	source->AddToPushList(link);
	link->mNextInDest = mPullLinks;
	mPullLinks = link;
	KeepSourceAhead(this, source);
}

void KOVANode::DropInputLink(uint32_t attrID) {
	attrID = StripAccess(attrID);
	// Dependency links go only through DropNodeLink.
	if (attrID == Attr::NULL_ATTR) return;
	KOVANodeLink** cursor = &mPullLinks;
	while (KOVANodeLink* link = *cursor) {
		if (StripAccess(link->mDestAttrID) == attrID) {
			*cursor = link->mNextInDest;
			link->mNextInDest = nullptr;
			link->mSourceNode->RemoveFromPushList(link);
			delete link;
			RequestUpdate();
		} else {
			cursor = &link->mNextInDest;
		}
	}
}

void KOVANode::DropNodeLink(KOVANode* source) {
	if (!source) return;
	KOVANodeLink** cursor = &mPullLinks;
	while (KOVANodeLink* link = *cursor) {
		if (link->mSourceNode == source && link->IsDependency()) {
			*cursor = link->mNextInDest;
			link->mNextInDest = nullptr;
			source->RemoveFromPushList(link);
			delete link;
		} else {
			cursor = &link->mNextInDest;
		}
	}
}

bool KOVANode::PullLinkedAttr(uint32_t attrID, KOVAAttrRecord& attr) {
	attrID = StripAccess(attrID);
	if (attrID == Attr::NULL_ATTR) return false;
	for (KOVANodeLink* link = mPullLinks; link; link = link->mNextInDest) {
		if (StripAccess(link->mDestAttrID) != attrID) continue;
		if (!(link->mSourceAttrID & Attr::ATTR_READ)) continue;
		return link->mSourceNode->GetAttribute(link->mSourceAttrID, attr);
	}
	return false;
}

//================================================================//
// --- Lua binding ---
//================================================================//

namespace {

// Reads the attribute id at index; logs the engine's message when the node has no such attribute.
bool ReadAttrIDOrReport(KOVALuaState& state, KOVANode* node, int index, uint32_t& attrID) {
	attrID = state.GetUInt(index, 0);
	if (node->HasAttribute(attrID)) return true;
	LogByMessageID(state, KOVANode_AttributeNotFound);
	return false;
}

} // namespace

/// Lua type: KOVANode
/// Area: Simulation
/// The base of every object in the dependency graph (transforms, colours, props, actions that drive values): it holds attributes, addressed by the ATTR_ ids of its class, that can be read, set, eased and linked to another node's attributes so a change upstream updates it.
/// Made by: any of its published subclasses' new() (KOVATransform.new(), KOVAProp.new(), KOVAAnim.new(), ...)
/// Constant: EVENT_UPDATE: event id 0, kept for node classes; no node raises it today (plain nodes have no setListener)
void KOVANode::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "EVENT_UPDATE", (uint32_t)EVENT_UPDATE);
}

void KOVANode::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"clearAttrLink", _clearAttrLink},
		{"clearNodeLink", _clearNodeLink},
		{"forceUpdate", _forceUpdate},
		{"getAttr", _getAttr},
		{"getAttrLink", _getAttrLink},
		{"moveAttr", _moveAttr},
		{"scheduleUpdate", _scheduleUpdate},
		{"seekAttr", _seekAttr},
		{"setAttr", _setAttr},
		{"setAttrLink", _setAttrLink},
		{"setNodeLink", _setNodeLink},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: node:clearAttrLink(attrID: integer) -> nil
/// Drops the input link of one attribute (set by setAttrLink); the attribute keeps its last value.
/// Param: attrID: the id of the attribute whose link is dropped (an ATTR_ constant)
int KOVANode::_clearAttrLink(lua_State* L) {
	KOVA_LUA_SETUP(KOVANode, "UN")
	self->DropInputLink(state.GetUInt(2, 0));
	return 0;
}

/// Lua: node:clearNodeLink(sourceNode: KOVANode) -> nil
/// Drops the plain dependency on sourceNode set by setNodeLink; nil or an unlinked node changes nothing.
/// Param: sourceNode: the node this one should no longer depend on
int KOVANode::_clearNodeLink(lua_State* L) {
	KOVA_LUA_SETUP(KOVANode, "UU")
	self->DropNodeLink(state.GetLuaObject<KOVANode>(2, true));
	return 0;
}

/// Lua: node:forceUpdate() -> nil
/// Updates this node now (outside the graph's pass), so its attributes and results are current at once.
int KOVANode::_forceUpdate(lua_State* L) {
	KOVA_LUA_SETUP(KOVANode, "U")
	self->UpdateNow();
	return 0;
}

/// Lua: node:getAttr(attrID: integer) -> value: number?
/// Returns an attribute's value (0 when the value is not a number). An id the node does not have logs the attribute-not-found message and returns nothing.
/// Param: attrID: the id of the attribute to read (an ATTR_ constant)
/// Return: value: the attribute's value; nothing when the node has no such attribute
int KOVANode::_getAttr(lua_State* L) {
	KOVA_LUA_SETUP(KOVANode, "UN")
	Attr attr;
	if (!self->GetAttribute(state.GetUInt(2, 0), attr)) {
		LogByMessageID(L, KOVANode_AttributeNotFound);
		return 0;
	}
	state.PushFloat(attr.GetValue<float>(0.0f));
	return 1;
}

/// Lua: node:getAttrLink(attrID: integer) -> sourceNode: KOVANode?, sourceAttrID: integer?
/// Returns the node an attribute is linked to and the source attribute id as stored (with its access bits); nothing when the attribute has no link, the node alone for a whole-node link.
/// Param: attrID: the id of the attribute whose link is asked for (an ATTR_ constant)
/// Return: sourceNode: the node the attribute reads from; nothing without a link
/// Return: sourceAttrID: the source attribute's id with its access bits; nothing for a whole-node link
int KOVANode::_getAttrLink(lua_State* L) {
	KOVA_LUA_SETUP(KOVANode, "UN")
	KOVANodeLink* link = self->FindAttrLink(state.GetUInt(2, 0));
	if (!link) return 0;
	state.PushObject(link->mSourceNode);
	if (StripAccess(link->mSourceAttrID) == Attr::NULL_ATTR) return 1;
	state.PushUInt(link->mSourceAttrID);
	return 2;
}

// An eased change of one attribute: a length above 0 makes, starts (under the root action)
// and pushes a driver with one value link over [0, length]; otherwise the change is applied
// at once and nothing is pushed. Returns the number of results.
static int EaseAttribute(KOVALuaState& state, KOVANode* node, uint32_t attrID, float delta, float target,
                         bool seek, float length, uint32_t mode) {
	if (!(length > 0.0f)) {
		KOVAAttrRecord attr;
		// A seek sets the target itself, so no rounding of current + delta creeps in.
		attr.SetValue<float>(seek ? target : delta);
		node->AccessAttribute(KOVANode::StripAccess(attrID), attr, seek ? KOVAAttrRecord::ATTR_SET : KOVAAttrRecord::ATTR_ADD);
		node->RequestUpdate();
		return 0;
	}
	KOVAEaseDriver* driver = new KOVAEaseDriver();
	if (!KOVALuaObject::PushNewObject(state, driver)) return 1;  // nil while the state closes
	driver->ResizeLinks(1);
	driver->LinkToValue(0, node, attrID, delta, mode);
	driver->SetSpanLength(length);
	driver->StartUnderRoot();
	return 1;
}

/// Lua: node:moveAttr(attrID: integer, delta: number, length: number, [mode: integer = KOVAEaseType.SMOOTH]) -> driver: KOVAEaseDriver?
/// Adds delta to the attribute over length seconds with the given ease, returning the started ease driver; a length of 0 or less adds it at once and returns nothing. An unknown attribute logs the attribute-not-found message and returns nothing.
/// Param: attrID: the id of the attribute to change (an ATTR_ constant)
/// Param: delta: the amount added to the attribute over the move
/// Param: length: the move's duration, in seconds; 0 or less adds at once
/// Param: mode: the ease of the move (a KOVAEaseType constant); absent means SMOOTH
/// Return: driver: the started ease driver; nothing when the change was made at once or failed
int KOVANode::_moveAttr(lua_State* L) {
	KOVA_LUA_SETUP(KOVANode, "UNNN")
	uint32_t attrID;
	if (!ReadAttrIDOrReport(state, self, 2, attrID)) return 0;
	float delta = state.GetFloat(3, 0.0f);
	return EaseAttribute(state, self, attrID, delta, 0.0f, false, state.GetFloat(4, 0.0f),
	                     state.GetUInt(5, KOVAEaseDriver::DEFAULT_MODE));
}

/// Lua: node:seekAttr(attrID: integer, target: number, length: number, [mode: integer = KOVAEaseType.SMOOTH]) -> driver: KOVAEaseDriver?
/// Eases the attribute from its current value to target over length seconds, returning the started ease driver; a length of 0 or less sets it at once and returns nothing. An unknown or unreadable attribute logs a message and returns nothing. Two seeks running on one attribute add up (each adds its own distance), so stop the first driver before starting another.
/// Param: attrID: the id of the attribute to change (an ATTR_ constant)
/// Param: target: the value the attribute reaches at the end
/// Param: length: the seek's duration, in seconds; 0 or less sets it at once
/// Param: mode: the ease of the seek (a KOVAEaseType constant); absent means SMOOTH
/// Return: driver: the started ease driver; nothing when the value was set at once or failed
int KOVANode::_seekAttr(lua_State* L) {
	KOVA_LUA_SETUP(KOVANode, "UNNN")
	uint32_t attrID;
	if (!ReadAttrIDOrReport(state, self, 2, attrID)) return 0;
	Attr attr;
	if (!self->GetAttribute(attrID, attr)) return 0;
	float target = state.GetFloat(3, 0.0f);
	float delta = target - attr.GetValue<float>(0.0f);
	return EaseAttribute(state, self, attrID, delta, target, true, state.GetFloat(4, 0.0f),
	                     state.GetUInt(5, KOVAEaseDriver::DEFAULT_MODE));
}

/// Lua: node:scheduleUpdate() -> nil
/// Marks the node for update in the graph's next pass.
int KOVANode::_scheduleUpdate(lua_State* L) {
	KOVA_LUA_SETUP(KOVANode, "U")
	self->RequestUpdate();
	return 0;
}

/// Lua: node:setAttr(attrID: integer, value: number) -> nil
/// Sets an attribute's value, dropping its input link, and schedules the node. An unknown attribute logs the attribute-not-found message and changes nothing.
/// Param: attrID: the id of the attribute to set (an ATTR_ constant)
/// Param: value: the attribute's new value
int KOVANode::_setAttr(lua_State* L) {
	KOVA_LUA_SETUP(KOVANode, "UNN")
	uint32_t attrID;
	if (!ReadAttrIDOrReport(state, self, 2, attrID)) return 0;
	self->DropInputLink(attrID);
	self->SetAttributeFloat(attrID, state.GetFloat(3, 0.0f));
	self->RequestUpdate();
	return 0;
}

/// Lua: node:setAttrLink(attrID: integer, sourceNode: KOVANode, [sourceAttrID: integer = attrID]) -> nil
/// Links an attribute to another node's attribute, so each update reads it from there. A source attribute the node does not have logs the attribute-not-found message and the link reads nothing.
/// Param: attrID: the id of this node's attribute that is linked (an ATTR_ constant)
/// Param: sourceNode: the node the attribute reads from at each update
/// Param: sourceAttrID: the id of sourceNode's attribute that is read; absent means attrID
int KOVANode::_setAttrLink(lua_State* L) {
	KOVA_LUA_SETUP(KOVANode, "UNU")
	uint32_t attrID = state.GetUInt(2, 0);
	KOVANode* source = state.GetLuaObject<KOVANode>(3, true);
	if (!source) return 0;
	uint32_t sourceAttrID = state.GetUInt(4, attrID);
	if (!source->HasAttribute(sourceAttrID)) LogByMessageID(L, KOVANode_AttributeNotFound);
	self->LinkAttribute(attrID, source, sourceAttrID);
	self->RequestUpdate();
	return 0;
}

/// Lua: node:setNodeLink(sourceNode: KOVANode) -> nil
/// Makes this node depend on sourceNode: it is updated after sourceNode whenever that one changes.
/// Param: sourceNode: the node this one is updated after
int KOVANode::_setNodeLink(lua_State* L) {
	KOVA_LUA_SETUP(KOVANode, "UU")
	self->LinkNode(state.GetLuaObject<KOVANode>(2, true));
	return 0;
}
