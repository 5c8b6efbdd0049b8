// KOVAEaseDriver.cpp: the driver's step (eased increments added to the destinations), its
// links and its Lua methods. Progress is measured from the span's start, so a span that
// does not begin at 0 runs its curve from 0 to 1 as well.
#include <sim/animation/KOVAEaseDriver.h>
#include <core/lua/KOVABinding.h>
#include <core/math/USEaseCurve.h>
#include <core/registry/KOVAShortCuts.h>
#include <core/files/heap.h>
#include <new>
#include <cmath>

KOVAEaseDriver::KOVAEaseDriver() : mLinks(mInlineLinks), mNodes(mInlineNodes) {
	RTTI_BEGIN(KOVAEaseDriver)
		RTTI_EXTEND(KOVATimer)
	RTTI_END
}

KOVAEaseDriver::~KOVAEaseDriver() {
	FreeStorage();
}

void KOVAEaseDriver::FreeStorage() {
	for (uint32_t i = 0; i < mNodeCapacity; ++i) {
		mNodes[i].mNode.Set(nullptr);
		mNodes[i].mUses = 0;
	}
	if (HasIndex()) {
		for (uint32_t i = 0; i < mNodeCapacity; ++i) mNodes[i].~NodeSlot();
		heap_free(mNodes);
		mNodes = mInlineNodes;
	}
	mNodeCapacity = INLINE_NODES;
	for (uint32_t i = 0; i < INLINE_NODES; ++i) mInlineNodes[i].mLink = i + 1 < INLINE_NODES ? i + 1 : KOVAEaseDriverLink::NO_NODE;
	mFreeNode = 0;
	if (mLinks != mInlineLinks) heap_free(mLinks);
	mLinks = mInlineLinks;
	mLinkCount = 0;
}

void KOVAEaseDriver::ResizeLinks(uint32_t count) {
	FreeStorage();
	if (count > INLINE_LINKS) {
		uint64_t bytes = (uint64_t)count * sizeof(KOVAEaseDriverLink);
		void* block = bytes <= 0xFFFFFFFFull ? heap_malloc((size_t)bytes) : nullptr;
		if (!block) return;
		mLinks = static_cast<KOVAEaseDriverLink*>(block);
	}
	for (uint32_t i = 0; i < count; ++i) new (&mLinks[i]) KOVAEaseDriverLink();
	mLinkCount = count;
}

void KOVAEaseDriver::ClearLink(uint32_t index) {
	KOVAEaseDriverLink& link = mLinks[index];
	for (uint16_t slot : {link.mDest, link.mSource}) {
		if (slot == KOVAEaseDriverLink::NO_NODE) continue;
		NodeSlot& node = mNodes[slot];
		if (--node.mUses) continue;
		node.mNode.Set(nullptr);
		if (HasIndex()) IndexRemove(slot);
		node.mLink = mFreeNode;
		mFreeNode = slot;
	}
	link = KOVAEaseDriverLink();
}

uint32_t KOVAEaseDriver::HashNode(const KOVANode* node) {
	return (uint32_t)(((uint64_t)(uintptr_t)node * 0x9E3779B97F4A7C15ull) >> 32);
}

uint32_t KOVAEaseDriver::IndexSize(uint32_t capacity) {
	uint32_t size = 1;
	while (size < capacity * 2) size *= 2;
	return size;
}

void KOVAEaseDriver::IndexInsert(uint16_t slot) {
	uint16_t* index = Index();
	uint32_t mask = IndexSize(mNodeCapacity) - 1;
	uint32_t i = mNodes[slot].mLink & mask;
	while (index[i] != KOVAEaseDriverLink::NO_NODE) i = (i + 1) & mask;
	index[i] = slot;
}

void KOVAEaseDriver::IndexRemove(uint16_t slot) {
	uint16_t* index = Index();
	uint32_t mask = IndexSize(mNodeCapacity) - 1;
	uint32_t i = mNodes[slot].mLink & mask;
	while (index[i] != slot) i = (i + 1) & mask;
	// Moves back each later entry of the run that may stand in the hole (its home is not
	// between the hole and itself), so every entry stays reachable from its home.
	for (uint32_t j = (i + 1) & mask; index[j] != KOVAEaseDriverLink::NO_NODE; j = (j + 1) & mask) {
		uint32_t home = mNodes[index[j]].mLink & mask;
		bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
		if (stays) continue;
		index[i] = index[j];
		i = j;
	}
	index[i] = KOVAEaseDriverLink::NO_NODE;
}

bool KOVAEaseDriver::GrowNodes() {
	uint32_t capacity = (uint32_t)mNodeCapacity * 2;
	if (capacity > MAX_NODES) capacity = MAX_NODES;
	if (capacity == mNodeCapacity) return false;
	uint32_t indexSize = IndexSize(capacity);
	size_t bytes = capacity * sizeof(NodeSlot) + indexSize * sizeof(uint16_t);
	void* block = heap_malloc(bytes);
	if (!block) return false;
	NodeSlot* grown = static_cast<NodeSlot*>(block);
	for (uint32_t i = 0; i < capacity; ++i) new (&grown[i]) NodeSlot();
	for (uint32_t i = 0; i < mNodeCapacity; ++i) {
		// A destroyed node's slot stays empty (null) and keeps its uses and its hash.
		grown[i].mNode.Set(mNodes[i].mNode.Get());
		grown[i].mUses = mNodes[i].mUses;
		grown[i].mLink = mNodes[i].mLink;
		mNodes[i].mNode.Set(nullptr);
	}
	if (HasIndex()) {
		for (uint32_t i = 0; i < mNodeCapacity; ++i) mNodes[i].~NodeSlot();
		heap_free(mNodes);
	}
	// Only a full table grows: the new slots are the free ones, in order.
	uint32_t old = mNodeCapacity;
	for (uint32_t i = old; i < capacity; ++i) grown[i].mLink = i + 1 < capacity ? i + 1 : KOVAEaseDriverLink::NO_NODE;
	mFreeNode = (uint16_t)old;
	mNodes = grown;
	mNodeCapacity = (uint16_t)capacity;
	uint16_t* index = Index();
	for (uint32_t i = 0; i < indexSize; ++i) index[i] = KOVAEaseDriverLink::NO_NODE;
	for (uint32_t i = 0; i < old; ++i) IndexInsert((uint16_t)i);
	return true;
}

uint16_t KOVAEaseDriver::AcquireNode(KOVANode* node) {
	if (!node) return KOVAEaseDriverLink::NO_NODE;
	uint32_t hash = HashNode(node);
	if (HasIndex()) {
		uint16_t* index = Index();
		uint32_t mask = IndexSize(mNodeCapacity) - 1;
		for (uint32_t i = hash & mask; index[i] != KOVAEaseDriverLink::NO_NODE; i = (i + 1) & mask) {
			NodeSlot& slot = mNodes[index[i]];
			if (slot.mLink == hash && slot.mNode.Get() == node) {
				++slot.mUses;
				return index[i];
			}
		}
	} else {
		for (uint32_t i = 0; i < mNodeCapacity; ++i) {
			NodeSlot& slot = mNodes[i];
			if (slot.mUses && slot.mNode.Get() == node) {
				++slot.mUses;
				return (uint16_t)i;
			}
		}
	}
	if (mFreeNode == KOVAEaseDriverLink::NO_NODE && !GrowNodes()) return KOVAEaseDriverLink::NO_NODE;
	uint16_t free = mFreeNode;
	NodeSlot& slot = mNodes[free];
	mFreeNode = (uint16_t)slot.mLink;
	slot.mNode.Set(node);
	slot.mUses = 1;
	slot.mLink = hash;
	if (HasIndex()) IndexInsert(free);
	return free;
}

void KOVAEaseDriver::LinkToValue(uint32_t index, KOVANode* dest, uint32_t destAttrID, float amount, uint32_t mode) {
	if (index >= mLinkCount) return;
	ClearLink(index);
	uint16_t destSlot = AcquireNode(dest);
	KOVAEaseDriverLink& link = mLinks[index];
	link.mDest = destSlot;
	link.mDestAttrID = destAttrID;
	link.mDestValue = destSlot != KOVAEaseDriverLink::NO_NODE ? dest->FindPlainFloatAttr(StripAccess(destAttrID)) : nullptr;
	link.mStart = 0.0f;
	link.mTarget = amount;
	link.mMode = mode;
}

void KOVAEaseDriver::LinkToSourceAttr(uint32_t index, KOVANode* dest, uint32_t destAttrID, KOVANode* source,
                                      uint32_t sourceAttrID, uint32_t mode) {
	if (index >= mLinkCount) return;
	ClearLink(index);
	uint16_t destSlot = AcquireNode(dest);
	uint16_t sourceSlot = AcquireNode(source);
	KOVAEaseDriverLink& link = mLinks[index];
	link.mSource = sourceSlot;
	link.mSourceAttrID = sourceAttrID;
	link.mDest = destSlot;
	link.mDestAttrID = destAttrID;
	link.mDestValue = destSlot != KOVAEaseDriverLink::NO_NODE ? dest->FindPlainFloatAttr(StripAccess(destAttrID)) : nullptr;
	link.mMode = mode;
	link.mStart = dest ? dest->GetAttributeFloat(destAttrID, 0.0f) : 0.0f;
	link.mTarget = source ? source->GetAttributeFloat(sourceAttrID, 0.0f) : 0.0f;
}

uint32_t KOVAEaseDriver::LinksFromDeltas(KOVALuaState& state, int first, KOVANode* dest, uint32_t mode,
                                         std::initializer_list<DeltaArg> args) {
	auto deltaOf = [&](uint32_t i, const DeltaArg& arg) {
		return state.GetFloat(first + (int)i, (float)arg.mDefault);
	};
	uint32_t count = 0;
	uint32_t i = 0;
	for (const DeltaArg& arg : args) {
		if (deltaOf(i++, arg) != 0.0f) ++count;
	}
	if (!count) return 0;
	ResizeLinks(count);
	uint32_t link = 0;
	i = 0;
	for (const DeltaArg& arg : args) {
		float delta = deltaOf(i++, arg);
		if (delta != 0.0f) LinkToValue(link++, dest, arg.mAttrID, delta, mode);
	}
	return count;
}

uint32_t KOVAEaseDriver::LinksFromTargets(KOVALuaState& state, int first, KOVANode* dest, uint32_t mode,
                                          std::initializer_list<TargetArg> args) {
	auto deltaOf = [&](uint32_t i, const TargetArg& arg) {
		return (float)(state.GetDouble(first + (int)i, arg.mDefault) - arg.mCurrent);
	};
	uint32_t count = 0;
	uint32_t i = 0;
	for (const TargetArg& arg : args) {
		if (deltaOf(i++, arg) != 0.0f) ++count;
	}
	if (!count) return 0;
	ResizeLinks(count);
	uint32_t link = 0;
	i = 0;
	for (const TargetArg& arg : args) {
		float delta = deltaOf(i++, arg);
		if (delta != 0.0f) LinkToValue(link++, dest, arg.mAttrID, delta, mode);
	}
	return count;
}

float KOVAEaseDriver::SourceIncrement(KOVAEaseDriverLink& link, KOVANode& source, float c0, float p0, float c1, float p1) {
	// A finished cycle stands at the curve's end.
	float q0 = c0 >= 1.0f ? 1.0f : p0;
	float q1 = c1 >= 1.0f ? 1.0f : p1;
	float e0 = USEaseCurve::Blend(link.mMode, link.mStart, link.mTarget, q0);
	link.mTarget = source.GetAttributeFloat(link.mSourceAttrID, link.mTarget);
	float e1 = USEaseCurve::Blend(link.mMode, link.mStart, link.mTarget, q1);
	return e1 - e0;
}

void KOVAEaseDriver::Tick(float step) {
	float c0 = mCycle;
	float p0 = GetProgress();
	KOVATimer::Tick(step);
	if (step == 0.0f) return;
	float c1 = mCycle;
	float p1 = GetProgress();

	// The curve at both ends of the step, evaluated once for each run of value links that
	// share a mode (usually all of them). The first mode never matches; an unknown id's
	// curve is 0 everywhere, as these start.
	uint32_t evaluatedMode = 0xFFFFFFFF;
	float curve0 = 0.0f;
	float curve1 = 0.0f;
	// The destination the last link scheduled: the links of one move all name the same node,
	// and a node asked again before the queue runs stays as the first request left it.
	KOVANode* scheduled = nullptr;
	// By index, with the count read each round: nothing here runs Lua, but the links are
	// the script's to replace between steps.
	for (uint32_t i = 0; i < mLinkCount; ++i) {
		KOVAEaseDriverLink& link = mLinks[i];
		if (link.mDest == KOVAEaseDriverLink::NO_NODE) continue;
		KOVANode* dest = mNodes[link.mDest].mNode.Get();
		if (!dest) continue;

		float increment;
		KOVANode* source = link.mSource == KOVAEaseDriverLink::NO_NODE ? nullptr : mNodes[link.mSource].mNode.Get();
		if (source) {
			if (!(mDirection > 0.0f)) continue;
			increment = SourceIncrement(link, *source, c0, p0, c1, p1);
		} else {
			float delta = link.mTarget - link.mStart;
			if (delta == 0.0f) continue;
			if (link.mMode != evaluatedMode || !KOVAShortCuts::On()) {
				evaluatedMode = link.mMode;
				curve0 = USEaseCurve::Evaluate(evaluatedMode, p0);
				curve1 = USEaseCurve::Evaluate(evaluatedMode, p1);
			}
			increment = (c1 - c0) * delta + USEaseCurve::BlendAt(link.mMode, 0.0f, delta, p1, curve1) -
			            USEaseCurve::BlendAt(link.mMode, 0.0f, delta, p0, curve0);
		}

		if (increment != 0.0f) {
			float* value = KOVAShortCuts::On() ? link.mDestValue : nullptr;
			if (value) {
				// Exactly what an add through AccessAttribute does to a plain float.
				*value = *value + increment;
			} else {
				KOVAAttrRecord attr;
				attr.SetValue<float>(increment);
				dest->AccessAttribute(StripAccess(link.mDestAttrID), attr, KOVAAttrRecord::ATTR_ADD);
			}
			if (dest != scheduled || !KOVAShortCuts::On()) {
				dest->RequestUpdateHeldWeakly(*mNodes[link.mDest].mNode.GetCanary());
				scheduled = dest;
			}
		}
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAEaseDriver : KOVATimer
/// Area: Simulation
/// A timer that eases attributes of nodes over its span: each link adds a change, or follows another node's attribute, with an ease mode. The moves and seeks of transforms and colours return one, already started.
/// Made by: KOVAEaseDriver.new(), or returned by moveLoc, seekColor, moveAttr and the like
/// Example:
///     local driver = KOVAEaseDriver.new()
///     driver:reserveLinks(1)
///     driver:setLink(1, prop, KOVATransform.ATTR_X_LOC, 100, KOVAEaseType.EASE_IN)
///     driver:setSpan(2)
///     driver:start()
void KOVAEaseDriver::FillClassTable(KOVALuaState& state) {
	KOVATimer::FillClassTable(state);
}

void KOVAEaseDriver::FillMethodTable(KOVALuaState& state) {
	KOVATimer::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"reserveLinks", _reserveLinks},
		{"setLink", _setLink},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: driver:reserveLinks(count: integer) -> nil
/// Makes room for count links, discarding every link there was.
/// Param: count: the number of links to make room for
int KOVAEaseDriver::_reserveLinks(lua_State* L) {
	KOVA_LUA_SETUP(KOVAEaseDriver, "UN")
	self->ResizeLinks(state.GetUInt(2, 0));
	return 0;
}

/// Lua: driver:setLink(index: integer, dest: KOVANode, destAttr: integer, source: KOVANode, [sourceAttr: integer], [mode: integer = KOVAEaseType.SMOOTH]) -> nil
/// Lua: driver:setLink(index: integer, dest: KOVANode, destAttr: integer, [amount: number = 0], [mode: integer = KOVAEaseType.SMOOTH]) -> nil
/// Sets link index (from 1): either eases dest's attribute toward source's attribute over the span, or adds amount to it over the span. An index beyond the reserved links is ignored. A driver names at most 65,535 different nodes at once: a link whose destination would be one more moves nothing.
/// Param: index: the link's index, from 1 to the count reserved with reserveLinks
/// Param: dest: the node whose attribute is eased
/// Param: destAttr: the attribute id of dest to ease (an ATTR_ constant of its class)
/// Param: source: the node whose attribute is followed, read again at every step
/// Param: sourceAttr: the attribute id of source to follow; absent names no attribute, so the target is 0 and stays at its last value
/// Param: mode: the ease over the span (a KOVAEaseType constant); absent means SMOOTH
/// Param: amount: the change added to dest's attribute over the span; absent means 0
int KOVAEaseDriver::_setLink(lua_State* L) {
	KOVA_LUA_SETUP(KOVAEaseDriver, "UNUN")
	uint32_t index = state.GetUInt(2, 1) - 1;
	KOVANode* dest = state.GetLuaObject<KOVANode>(3, true);
	if (!dest) return 0;
	uint32_t destAttrID = state.GetUInt(4, 0);
	KOVANode* source = state.HasType(5, LUA_TUSERDATA) ? state.GetLuaObject<KOVANode>(5, true) : nullptr;
	if (source) {
		self->LinkToSourceAttr(index, dest, destAttrID, source, state.GetUInt(6, KOVAAttrRecord::NULL_ATTR),
		                       state.GetUInt(7, DEFAULT_MODE));
	} else {
		self->LinkToValue(index, dest, destAttrID, state.GetFloat(5, 0.0f), state.GetUInt(6, DEFAULT_MODE));
	}
	return 0;
}
