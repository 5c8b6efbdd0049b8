// KOVAAction.h: anything that advances with simulation time. Actions form a tree under the
// action manager's root; each parent holds its children (a Lua reference from parent to
// child), so attached actions stay alive without a script reference. An action can wait
// on another one (KOVABlockable) and raises EVENT_STOP when it leaves the tree.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/strings/STLString.h>
#include <core/containers/USLeanList.h>
#include <sim/actions/KOVABlockable.h>
#include <sim/nodes/KOVAInstanceEventSource.h>
#include <cstdint>

class KOVAActionMgr;

class KOVAAction : public KOVABlockable, public KOVAInstanceEventSource, public virtual KOVALuaObject {
	friend class KOVAActionMgr;
	friend struct KOVALayoutFacts;  ///< the layout test

	bool mIntervalOff = true;       ///< no update interval (set until setInterval is called)
	bool mIntervalAllowed = true;   ///< false makes SetStepInterval a no-op (coroutines)
	bool mNew = true;               ///< no first update since attached or unblocked
	uint32_t mStartPass = 0;        ///< the pass of the first update
	uint32_t mStartSerial = 0;      ///< the manager's update in which mStartPass was claimed
	KOVAAction* mParent = nullptr;
	USLeanLink<KOVAAction*> mLinkInParent;

	/// What only a parent or an action with a step interval uses. Apart, so that an action's
	/// step reads fewer lines (an ease driver's step, its first four); made when the first
	/// child comes or an interval other than 0 is set, kept until the action goes.
	struct ActionExtras {
		USLeanList<KOVAAction*> mChildren;
		/// Next child to visit while the children are walked; in the general walk the cursor
		/// retains that child (mCursorRetains).
		USLeanLink<KOVAAction*>* mChildCursor = nullptr;
		/// The child the short-cut walk is updating now (null otherwise). It takes no
		/// reference: whatever lets the child go while it updates (a script, its own end) pins
		/// it first, and the walk drops the pin when the child's update returns.
		KOVAAction* mWalkChild = nullptr;
		bool mWalkChildPinned = false;
		bool mCursorRetains = true;  ///< whether mChildCursor holds a reference (the general walk)
		double mInterval = 0.0;      ///< seconds between interval runs
		double mLastRunTime = 0.0;   ///< simulation time of the last interval run
	};
	ActionExtras* mActionExtras = nullptr;  ///< owned; null until needed

	float mThrottle = 1.0f;  ///< multiplies the step of this action and its subtree
	/// Last, so that the padding after it is the tail of the class, where a subclass's first
	/// small field goes (the timer's link flag) on the line every step reads.
	bool mPaused = false;

	/// Read by every constructor; set by the class function setIntervalDefault.
	static double sDefaultInterval;

	/// The extras, made on first use.
	ActionExtras& AffirmActionExtras();
	/// The first child's link (none without extras).
	USLeanLink<KOVAAction*>* FirstChild() const {
		return mActionExtras ? mActionExtras->mChildren.Head() : nullptr;
	}
	/// UpdateTree's visit of the children (there are extras), with the step s.
	void WalkChildren(KOVAActionMgr& mgr, float s, uint32_t pass, bool childCheck);
	/// UpdateTree's body, inlined where a walk steps a leaf child.
	[[gnu::always_inline]] inline void UpdateTreeInline(KOVAActionMgr& mgr, float step, uint32_t pass, bool checkPass);
	/// Fetches the children after the cursor ahead of their visits (see the .cpp); retains:
	/// the walk takes a reference to each child.
	static void PrefetchChildrenAfter(USLeanLink<KOVAAction*>* cursor, bool retains);
	/// Claims the next pass as the start of this action's first update.
	void ClaimStartPass();
	/// Detaches every child without raising events (destruction path).
	void DetachChildrenSilently();
	/// Called before this action lets child go: keeps it alive to the end of its update
	/// when the walk is updating it now.
	void PinWalkChild(KOVAAction* child) {
		if (mActionExtras && child == mActionExtras->mWalkChild && !mActionExtras->mWalkChildPinned) {
			child->AddRef();
			mActionExtras->mWalkChildPinned = true;
		}
	}
	/// Moves the cursor off link (being removed) to the next child, the cursor's reference
	/// with it in the general walk.
	void AdvanceCursorPast(USLeanLink<KOVAAction*>& link);
	bool IsSelfOrAncestorOf(const KOVAAction* action) const;

	//----------------------------------------------------------------//
	static int _addChild(lua_State* L);
	static int _attach(lua_State* L);
	static int _clear(lua_State* L);
	static int _detach(lua_State* L);
	static int _getInterval(lua_State* L);
	static int _getIntervalDefault(lua_State* L);
	static int _isActive(lua_State* L);
	static int _isBusy(lua_State* L);
	static int _isDone(lua_State* L);
	static int _pause(lua_State* L);
	static int _setInterval(lua_State* L);
	static int _setIntervalDefault(lua_State* L);
	static int _start(lua_State* L);
	static int _stop(lua_State* L);
	static int _throttle(lua_State* L);

protected:
	/// Marks the action new and claims the next pass (only while the manager exists).
	void OnUnblocked() override;
	/// The action got a parent while not paused (not when it moves between parents).
	virtual void OnStarted() {}
	/// The action lost its parent: raises EVENT_STOP (only while the Lua runtime exists).
	virtual void OnStopped();
	/// Advances the action by step seconds (0 on its first update).
	virtual void Tick(float step) {}
	/// Text for the slow-update log.
	virtual STLString DescribeForLog();
	/// Coroutines never run on an interval.
	void SetIntervalAllowed(bool allowed) { mIntervalAllowed = allowed; }
	/// EVENT_STOP to the listener, with this action as its only argument.
	void RaiseStopEvent();

public:
	KOVA_DECL_LUA_FACTORY(KOVAAction)

	enum : uint32_t {
		EVENT_UPDATE = 0,  ///< defined for subclasses; the base action never raises it
		EVENT_STOP = 1,
	};

	KOVAAction();
	/// Detaches every child and leaves the parent and the blocking relations, all without
	/// events: destruction may run inside a Lua finaliser.
	~KOVAAction() override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// Attaches under parent (null detaches). An action cannot be attached under itself or
	/// one of its descendants; such a call does nothing.
	void SetParentAction(KOVAAction* parent);
	/// Attaches under the manager's root, then clears the paused flag.
	void StartUnderRoot();
	/// Detaches, then clears the paused flag.
	void Halt();
	/// Stores the interval (when allowed); 0.000001 s or less switches intervals off.
	void SetStepInterval(double interval);
	double GetStepInterval() const { return mActionExtras ? mActionExtras->mInterval : 0.0; }
	void SetThrottle(float throttle) { mThrottle = throttle; }
	float GetThrottle() const { return mThrottle; }
	void SetPaused(bool paused) { mPaused = paused; }
	bool IsPaused() const { return mPaused; }

	bool IsAttached() const { return mParent != nullptr; }
	bool IsRunning() { return mParent && !IsFinished(); }
	bool IsCurrent() const;
	bool IsNew() const { return mNew; }
	/// True when the action has no children.
	virtual bool IsFinished();
	KOVAAction* GetParentAction() const { return mParent; }
	uint32_t GetChildCount() const { return mActionExtras ? mActionExtras->mChildren.Count() : 0; }

	/// One visit of this action and its subtree in the given pass of mgr's walk.
	void UpdateTree(KOVAActionMgr& mgr, float step, uint32_t pass, bool checkPass);

	static void SetDefaultInterval(double interval) { sDefaultInterval = interval; }
	static double GetDefaultInterval() { return sDefaultInterval; }
};
