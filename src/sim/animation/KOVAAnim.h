// KOVAAnim.h: a timer that plays key curves onto node attributes. Each link names a curve,
// a target node, one of its attribute ids and whether the link is relative: at each step an
// absolute link writes the curve's value at the new time, a relative link adds the curve's
// change since the old time. The span end follows the longest curve linked so far.
#pragma once
#include <sim/animation/KOVATimer.h>
#include <core/containers/USLeanArray.h>
#include <cstdint>

class KOVAAnimCurveBase;

/// One curve-to-attribute link. The curve is held (it lives while linked); the target is
/// only pointed at.
struct KOVAAnimLink {
	KOVAAnimCurveBase* mCurve = nullptr;
	KOVAWeakPtr<KOVANode> mTarget;
	uint32_t mAttrID = KOVAAttrRecord::NULL_ATTR;
	bool mRelative = false;
};

class KOVAAnim : public KOVATimer {
	float mLength = 0.0f;  ///< the longest curve linked so far; never shrinks
	USLeanArray<KOVAAnimLink> mLinks;

	static int _apply(lua_State* L);
	static int _getLength(lua_State* L);
	static int _reserveLinks(lua_State* L);
	static int _setLink(lua_State* L);

	/// Fills attr with the change of link's curve from t1 to t2 (see the .cpp).
	static void StoreLinkDelta(KOVAAnimLink& link, KOVAAttrRecord& attr, float t1, float t2);

protected:
	/// Advances the timer, then applies the links between the old and the new time.
	void Tick(float step) override;

public:
	KOVA_DECL_LUA_FACTORY(KOVAAnim)

	KOVAAnim();
	/// Clears the links (releasing the curves).
	~KOVAAnim() override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// Releases every curve and frees the links.
	void ClearLinks();
	/// ClearLinks, then count empty links (none when the storage is refused). The length stays.
	void ReserveLinks(uint32_t count);
	uint32_t GetLinkCount() const { return mLinks.Size(); }
	/// Sets link index (from 0). Ignored when the index is not below the link count, the
	/// target is null or does not answer attrID. Holds the new curve and releases the old;
	/// the length grows to the curve's and becomes the span end (the start stays).
	void SetLink(uint32_t index, KOVAAnimCurveBase* curve, KOVANode* target, uint32_t attrID, bool relative);
	float GetLength() const { return mLength; }

	/// t1 == t2: ApplyAt(t1). Otherwise absolute links get their value at t2 (set) and
	/// relative links the change from t1 to t2 (add); each target is scheduled.
	void Apply(float t1, float t2);
	/// Absolute links get their value at t; relative links get nothing; every target is
	/// scheduled.
	void ApplyAt(float t);
};
