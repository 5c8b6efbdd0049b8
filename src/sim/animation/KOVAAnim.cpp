// KOVAAnim.cpp: links, the per-step application of the curves and the Lua methods.
#include <sim/animation/KOVAAnim.h>
#include <sim/animation/KOVAAnimCurveBase.h>
#include <sim/animation/USQuatOps_private.h>
#include <core/lua/KOVABinding.h>

using Attr = KOVAAttrRecord;

KOVAAnim::KOVAAnim() {
	RTTI_BEGIN(KOVAAnim)
		RTTI_EXTEND(KOVATimer)
	RTTI_END
}

KOVAAnim::~KOVAAnim() {
	ClearLinks();
	mLength = 0.0f;
}

void KOVAAnim::ClearLinks() {
	for (uint32_t i = 0; i < mLinks.Size(); ++i) {
		KOVAAnimLink& link = mLinks[i];
		if (link.mCurve) {
			KOVAAnimCurveBase* curve = link.mCurve;
			link.mCurve = nullptr;
			ReleaseHeldObject(curve);
		}
	}
	mLinks.Clear();
}

void KOVAAnim::ReserveLinks(uint32_t count) {
	ClearLinks();
	mLinks.Init(count);
}

void KOVAAnim::SetLink(uint32_t index, KOVAAnimCurveBase* curve, KOVANode* target, uint32_t attrID, bool relative) {
	if (index >= mLinks.Size() || !target || !target->HasAttribute(attrID)) return;
	KOVAAnimLink& link = mLinks[index];
	if (curve != link.mCurve) {
		KOVAAnimCurveBase* old = link.mCurve;
		RetainHeldObject(curve);
		link.mCurve = curve;
		ReleaseHeldObject(old);
	}
	link.mTarget.Set(target);
	link.mAttrID = StripAccess(attrID);
	link.mRelative = relative;
	// Without a curve (possible only with argument checks off) the length stays as it is.
	if (curve) {
		float length = curve->GetLength();
		if (length > mLength) mLength = length;
	}
	// The span end is the length, whatever the span start is.
	SetSpan(GetSpanStart(), mLength);
}

//----------------------------------------------------------------//
// Application

void KOVAAnim::Tick(float step) {
	float t1 = GetTime();
	KOVATimer::Tick(step);
	float t2 = GetTime();
	Apply(t1, t2);
}

void KOVAAnim::StoreLinkDelta(KOVAAnimLink& link, KOVAAttrRecord& attr, float t1, float t2) {
	link.mCurve->GetValueDelta(attr, t1, t2);
	// A quaternion curve's component difference added to a rotation is no rotation: a
	// relative quaternion link sends the rotation from the value at t1 to the value at t2
	// instead, which the receiving attribute composes with its own.
	if (attr.Holds<USQuaternion>() && link.mCurve->KeyCount() >= 2 && t1 != t2) {
		Attr from;
		Attr to;
		link.mCurve->GetValueAt(from, t1);
		link.mCurve->GetValueAt(to, t2);
		USQuaternion q1 = from.GetValue<USQuaternion>(USQuaternion());
		USQuaternion q2 = to.GetValue<USQuaternion>(USQuaternion());
		attr.SetValue<USQuaternion>(USQuatOps::Relative(q1, q2));
	}
}

void KOVAAnim::Apply(float t1, float t2) {
	if (t1 == t2) {
		ApplyAt(t1);
		return;
	}
	Attr attr;
	for (uint32_t i = 0; i < mLinks.Size(); ++i) {
		KOVAAnimLink& link = mLinks[i];
		KOVANode* target = link.mTarget.Get();  // a dead target is dropped here
		if (!link.mCurve || !target) continue;
		attr.mType = 0;
		attr.mFlags = 0;
		if (link.mRelative) {
			StoreLinkDelta(link, attr, t1, t2);
			target->AccessAttribute(link.mAttrID, attr, Attr::ATTR_ADD);
		} else {
			link.mCurve->GetValueAt(attr, t2);
			target->AccessAttribute(link.mAttrID, attr, Attr::ATTR_SET);
		}
		target->RequestUpdate();
	}
}

void KOVAAnim::ApplyAt(float t) {
	Attr attr;
	for (uint32_t i = 0; i < mLinks.Size(); ++i) {
		KOVAAnimLink& link = mLinks[i];
		KOVANode* target = link.mTarget.Get();
		if (!link.mCurve || !target) continue;
		if (!link.mRelative) {
			attr.mType = 0;
			attr.mFlags = 0;
			link.mCurve->GetValueAt(attr, t);
			target->AccessAttribute(link.mAttrID, attr, Attr::ATTR_SET);
		}
		target->RequestUpdate();
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAAnim : KOVATimer
/// Area: Simulation
/// A timer that drives attributes of other nodes from animation curves: each link applies one curve, read at the timer's time, to one attribute of a target node, as an absolute value or as a change.
/// Made by: KOVAAnim.new()
/// Example:
///     local curve = KOVAAnimCurve.new()
///     curve:reserveKeys(2)
///     curve:setKey(1, 0, 0)
///     curve:setKey(2, 1, 360)
///     local anim = KOVAAnim.new()
///     anim:reserveLinks(1)
///     anim:setLink(1, curve, prop, KOVATransform.ATTR_Z_ROT)
///     anim:setMode(KOVATimer.LOOP)
///     anim:start()
void KOVAAnim::FillClassTable(KOVALuaState& state) {
	KOVATimer::FillClassTable(state);
}

void KOVAAnim::FillMethodTable(KOVALuaState& state) {
	KOVATimer::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"apply", _apply},
		{"getLength", _getLength},
		{"reserveLinks", _reserveLinks},
		{"setLink", _setLink},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: anim:apply([t1: number = 0], [t2: number = t1]) -> nil
/// Applies the links at once without running: with one time, absolute links take their curve's value there; with two, relative links also add their curve's change between the two times.
/// Param: t1: the time, in seconds, whose curve values absolute links take; absent means 0
/// Param: t2: the later time, in seconds; relative links add their curves' change from t1 to t2; absent means t1, no change
int KOVAAnim::_apply(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAnim, "U")
	float t1 = state.GetFloat(2, 0.0f);
	self->Apply(t1, state.GetFloat(3, t1));
	return 0;
}

/// Lua: anim:getLength() -> length: number
/// Returns the length in seconds of the longest curve linked so far.
/// Return: length: the longest linked curve's length, in seconds; 0 before any link
int KOVAAnim::_getLength(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAnim, "U")
	state.PushFloat(self->mLength);
	return 1;
}

/// Lua: anim:reserveLinks(count: integer) -> nil
/// Makes room for count links, discarding every link there was.
/// Param: count: the number of links to make room for
int KOVAAnim::_reserveLinks(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAnim, "UN")
	self->ReserveLinks(state.GetUInt(2, 0));
	return 0;
}

/// Lua: anim:setLink(index: integer, curve: KOVAAnimCurveBase, target: KOVANode, attrID: integer, [relative: boolean = false]) -> nil
/// Sets link index (from 1) to apply curve to the target's attribute; relative links add the curve's change each step instead of setting its value. Ignored when index is beyond the reserved links or the target lacks the attribute.
/// Param: index: the link's index, from 1 to the count reserved with reserveLinks
/// Param: curve: the curve whose value drives the attribute
/// Param: target: the node whose attribute is animated
/// Param: attrID: the attribute id of target (an ATTR_ constant of its class)
/// Param: relative: true to add the curve's change each step, false or absent to set its value
int KOVAAnim::_setLink(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAnim, "UNUUN")
	KOVAAnimCurveBase* curve = state.GetLuaObject<KOVAAnimCurveBase>(3, true);
	KOVANode* target = state.GetLuaObject<KOVANode>(4, true);
	if (!target) return 0;
	self->SetLink(state.GetUInt(2, 1) - 1, curve, target, state.GetUInt(5, 0), state.GetBool(6, false));
	return 0;
}
