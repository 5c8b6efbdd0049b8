// KOVAEaseDriver.h: a timer that moves node attributes along eased paths. Each link adds,
// step by step, exactly the increment of its eased curve to a destination attribute
// (attribute operation "add"), so several drivers and other writers on one attribute sum.
// A value link moves by a fixed amount over the span; a source link moves towards the
// current value of a source attribute.
#pragma once
#include <sim/animation/KOVATimer.h>
#include <core/containers/USLeanArray.h>
#include <initializer_list>

class KOVALuaState;

/// One driven attribute. Nodes are held weakly: a dead destination makes the link inert, a
/// dead source turns it into a value link of target - start.
struct KOVAEaseDriverLink {
	KOVAWeakPtr<KOVANode> mSource;               ///< empty for a value link
	uint32_t mSourceAttrID = KOVAAttrRecord::NULL_ATTR;
	KOVAWeakPtr<KOVANode> mDest;                 ///< empty: the link is skipped
	uint32_t mDestAttrID = KOVAAttrRecord::NULL_ATTR;
	/// The destination attribute's member when it is a plain float (KOVANode::FindPlainFloatAttr),
	/// found when the link is made; null: each step goes through AccessAttribute. Points into
	/// the destination and is read only while mDest still gives it.
	float* mDestValue = nullptr;
	float mStart = 0.0f;   ///< 0 (value link); the destination's value when linked (source link)
	float mTarget = 0.0f;  ///< the amount (value link); the source's latest value (source link)
	uint32_t mMode = 0;    ///< a KOVAEaseType value
};

class KOVAEaseDriver : public KOVATimer {
	USLeanArray<KOVAEaseDriverLink> mLinks;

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
	uint32_t GetLinkCount() const { return mLinks.Size(); }
	const KOVAEaseDriverLink& GetLink(uint32_t index) const { return mLinks[index]; }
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
