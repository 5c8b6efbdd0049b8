// KOVAAction.cpp: the tree walk, attaching and detaching, and the action's Lua methods.
// The walk is a plain recursion over intrusive lists and allocates nothing; the child
// cursor keeps it safe when children detach themselves or their siblings.
#include <sim/actions/KOVAAction.h>
#include <core/registry/KOVAShortCuts.h>
#include <sim/actions/KOVAActionMgr.h>
#include <sim/loop/KOVASim.h>
#include <core/lua/KOVABinding.h>
#include <core/log/KOVAMessageCatalog.h>
#include <core/tasks/USTimeSource.h>

double KOVAAction::sDefaultInterval = 0.0;

namespace {

double SimTime() {
	KOVASim* sim = KOVASim::GetPtr();
	return sim ? sim->GetSimTime() : 0.0;
}

} // namespace

KOVAAction::KOVAAction() {
	RTTI_BEGIN(KOVAAction)
		RTTI_EXTEND(KOVAInstanceEventSource)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
	mLinkInParent.mData = this;
	if (sDefaultInterval != 0.0) AffirmActionExtras().mInterval = sDefaultInterval;
}

KOVAAction::~KOVAAction() {
	DetachChildrenSilently();
	// A parent holds its children, so this only happens when the parent itself is going.
	if (mParent) {
		ActionExtras& family = *mParent->mActionExtras;
		if (family.mChildCursor == &mLinkInParent) {
			family.mChildCursor = mLinkInParent.Next();
			if (family.mChildCursor && family.mCursorRetains) family.mChildCursor->mData->AddRef();
		}
		family.mChildren.Remove(mLinkInParent);
		mParent = nullptr;
	}
	delete mActionExtras;
	// KOVABlockable's destructor leaves the blocker and frees the waiting actions.
}

KOVAAction::ActionExtras& KOVAAction::AffirmActionExtras() {
	if (!mActionExtras) mActionExtras = new ActionExtras();
	return *mActionExtras;
}

void KOVAAction::DetachChildrenSilently() {
	if (!mActionExtras) return;
	ActionExtras& family = *mActionExtras;
	if (family.mChildCursor) {
		KOVAAction* held = family.mChildCursor->mData;
		family.mChildCursor = nullptr;
		if (family.mCursorRetains) held->DropRef();
	}
	while (USLeanLink<KOVAAction*>* link = family.mChildren.Head()) {
		KOVAAction* child = link->mData;
		family.mChildren.Remove(*link);
		child->mParent = nullptr;
		child->ReleaseFromBlocker();
		child->FreeBlockedActions();
		PinWalkChild(child);
		ReleaseHeldObject(child);
	}
}

void KOVAAction::AdvanceCursorPast(USLeanLink<KOVAAction*>& link) {
	// Only a parent has a cursor: its extras exist.
	USLeanLink<KOVAAction*>* next = link.Next();
	mActionExtras->mChildCursor = next;
	if (!mActionExtras->mCursorRetains) return;
	if (next) next->mData->AddRef();
	link.mData->DropRef();
}

bool KOVAAction::IsSelfOrAncestorOf(const KOVAAction* action) const {
	for (const KOVAAction* a = action; a; a = a->mParent) {
		if (a == this) return true;
	}
	return false;
}

void KOVAAction::ClaimStartPass() {
	KOVAActionMgr* mgr = KOVAActionMgr::GetPtr();
	mNew = true;
	mStartPass = mgr ? mgr->ClaimNextPass() : 0;
	mStartSerial = mgr ? mgr->GetUpdateSerial() : 0;
}

void KOVAAction::OnUnblocked() {
	if (!KOVAActionMgr::IsValid()) return;
	ClaimStartPass();
}

void KOVAAction::RaiseStopEvent() {
	KOVALuaRuntime* runtime = KOVALuaRuntime::GetPtr();
	if (!runtime || !runtime->IsOpen()) return;
	KOVALuaStateGuard state = runtime->AcquireState();
	if (FetchListenerWithSelf(EVENT_STOP, state)) state.ProtectedCall(1, 0);
}

void KOVAAction::OnStopped() {
	RaiseStopEvent();
}

STLString KOVAAction::DescribeForLog() {
	return STLString(GetClassName());
}

bool KOVAAction::IsFinished() {
	return GetChildCount() == 0;
}

bool KOVAAction::IsCurrent() const {
	KOVAActionMgr* mgr = KOVAActionMgr::GetPtr();
	return mgr && mgr->GetCurrentAction() == this;
}

void KOVAAction::SetParentAction(KOVAAction* parent) {
	if (parent == mParent) return;
	// Under itself or its own subtree the walk would never end.
	if (parent && IsSelfOrAncestorOf(parent)) return;

	AddRef();
	if (parent) parent->RetainHeldObject(this);

	KOVAAction* oldParent = mParent;
	if (oldParent) {
		// The walk is about to visit this action: hand the cursor (and any retain) on.
		if (oldParent->mActionExtras->mChildCursor == &mLinkInParent) oldParent->AdvanceCursorPast(mLinkInParent);
		oldParent->mActionExtras->mChildren.Remove(mLinkInParent);
		ReleaseFromBlocker();
		FreeBlockedActions();
		mParent = nullptr;
		oldParent->PinWalkChild(this);
		oldParent->ReleaseHeldObject(this);
		if (!parent) {
			OnStopped();
			DropRef();
			return;
		}
	}
	if (!parent) {
		DropRef();
		return;
	}

	parent->AffirmActionExtras().mChildren.PushBack(mLinkInParent);
	mParent = parent;
	if (!oldParent) {
		ClaimStartPass();
		if (!mPaused) OnStarted();
	}
	DropRef();
}

void KOVAAction::StartUnderRoot() {
	if (KOVAActionMgr* mgr = KOVAActionMgr::GetPtr()) SetParentAction(mgr->GetRootAction());
	mPaused = false;
}

void KOVAAction::Halt() {
	SetParentAction(nullptr);
	mPaused = false;
}

void KOVAAction::SetStepInterval(double interval) {
	if (!mIntervalAllowed) return;
	// An interval of 0 (what the moves set, by default) needs no extras.
	if (interval != 0.0 || mActionExtras) AffirmActionExtras().mInterval = interval;
	mIntervalOff = interval <= 0.000001;
}

void KOVAAction::PrefetchChildrenAfter(USLeanLink<KOVAAction*>* cursor, bool retains) {
	// Thousands of children (one ease driver per sprite) do not stay in the caches from
	// one step to the next, and each visit would wait on loads in a row: the child, and
	// where the walk retains each child, its object part and its canary. Fetched ahead in
	// stages, the loads of later children overlap the work on this one: the canary one
	// child further on, the object part two, the link (inside the child) three. Only live
	// links are read. A walk that retains nothing reads neither the object part nor the
	// canary, which would cost a line of each child for nothing.
	USLeanLink<KOVAAction*>* one = cursor->Next();
	if (!one) return;
	if (retains) __builtin_prefetch(static_cast<KOVAObjectBase*>(one->mData)->GetCanary());
	USLeanLink<KOVAAction*>* two = one->Next();
	if (!two) return;
	if (retains) __builtin_prefetch(static_cast<KOVAObjectBase*>(two->mData));
	USLeanLink<KOVAAction*>* three = two->Next();
	if (!three) return;
	__builtin_prefetch(three);
	__builtin_prefetch(three->mData);
}

void KOVAAction::UpdateTree(KOVAActionMgr& mgr, float step, uint32_t pass, bool checkPass) {
	UpdateTreeInline(mgr, step, pass, checkPass);
}

void KOVAAction::UpdateTreeInline(KOVAActionMgr& mgr, float step, uint32_t pass, bool checkPass) {
	if (mPaused || HasBlocker()) {
		if (mNew) {
			mNew = false;
			mStartPass = 0;
		}
		return;
	}

	// A pass claimed in an earlier update (under a paused or blocked parent, or past the
	// pass cap) is due now, in the first pass.
	if (mStartPass && mStartSerial != mgr.GetUpdateSerial()) mStartPass = 0;
	if (checkPass && mStartPass > pass) return;

	if (!mIntervalOff) {
		// An interval is on only once set above 0: the extras exist.
		double& lastRunTime = mActionExtras->mLastRunTime;
		const double interval = mActionExtras->mInterval;
		double simTime = SimTime();
		if (lastRunTime <= 0.000001) lastRunTime = simTime - interval;
		if (lastRunTime + interval > simTime) return;
		if (step >= 0.0000001f) step = (float)(simTime - lastRunTime);
		lastRunTime = simTime;
	}

	bool wasNew = mNew;
	float s = wasNew ? 0.0f : step * mThrottle;

	if (!checkPass || wasNew || mStartPass == pass) {
		KOVAAction* previous = mgr.SetCurrentAction(this);
		if (mgr.IsProfilingEnabled()) {
			double t0 = USTimeSource::Get().GetSeconds();
			Tick(s);
			double elapsed = USTimeSource::Get().GetSeconds() - t0;
			if (elapsed >= KOVAActionMgr::SLOW_TICK_SECONDS) {
				STLString description = DescribeForLog();
				LogByMessageID(nullptr, KOVAAction_Profile_PSFF, (void*)this, GetClassName(),
				               description.c_str(), (double)s * 1000.0, elapsed * 1000.0);
			}
		} else {
			Tick(s);
		}
		// The tick's own action stops being current when it returns, so nothing that runs
		// later in the pass mistakes it (or a pointer to it after it died) for the caller.
		mgr.SetCurrentAction(previous);
	}

	mNew = false;
	mStartPass = 0;

	// A leaf's step reads no extras.
	if (mActionExtras) WalkChildren(mgr, s, pass, checkPass && !wasNew);
	if (IsFinished()) SetParentAction(nullptr);
}

void KOVAAction::WalkChildren(KOVAActionMgr& mgr, float s, uint32_t pass, bool childCheck) {
	ActionExtras& family = *mActionExtras;
	family.mChildCursor = family.mChildren.Head();
	if (KOVAShortCuts::On()) {
		// No reference per child: the parent holds each one, and what lets one go while it
		// updates pins it (PinWalkChild). A child let go before its turn leaves the cursor.
		family.mCursorRetains = false;
		while (family.mChildCursor) {
			KOVAAction* child = family.mChildCursor->mData;
			family.mChildCursor = family.mChildCursor->Next();
			if (family.mChildCursor) PrefetchChildrenAfter(family.mChildCursor, false);
			if (child->mParent != this) continue;
			family.mWalkChild = child;
			// A leaf (most children: drivers, timers) is stepped in this loop, without a call.
			if (child->mActionExtras) {
				child->UpdateTree(mgr, s, pass, childCheck);
			} else {
				child->UpdateTreeInline(mgr, s, pass, childCheck);
			}
			family.mWalkChild = nullptr;
			if (family.mWalkChildPinned) {
				family.mWalkChildPinned = false;
				child->DropRef();
			}
		}
		family.mCursorRetains = true;
	} else {
		if (family.mChildCursor) family.mChildCursor->mData->AddRef();
		while (family.mChildCursor) {
			KOVAAction* child = family.mChildCursor->mData;
			family.mChildCursor = family.mChildCursor->Next();
			if (family.mChildCursor) {
				family.mChildCursor->mData->AddRef();
				PrefetchChildrenAfter(family.mChildCursor, true);
			}
			if (child->mParent == this) child->UpdateTree(mgr, s, pass, childCheck);
			child->DropRef();
		}
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAAction : KOVAInstanceEventSource
/// Area: Simulation
/// A unit of work in the action tree, updated each step while it is attached under a running parent (the root by default); the base of timers, animations, ease drivers and coroutines, and a plain group of child actions on its own.
/// Made by: KOVAAction.new()
/// Constant: EVENT_UPDATE: event id kept for subclasses; the base action never raises it
/// Event: EVENT_STOP(action: KOVAAction): the action left the tree (it finished, was stopped or detached)
/// Example:
///     local group = KOVAAction.new()
///     group:addChild(prop:seekLoc(100, 0, 0, 2))
///     group:start()
void KOVAAction::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "EVENT_UPDATE", (uint32_t)EVENT_UPDATE);
	state.SetField(-1, "EVENT_STOP", (uint32_t)EVENT_STOP);
	luaL_Reg regTable[] = {
		{"getIntervalDefault", _getIntervalDefault},
		{"setIntervalDefault", _setIntervalDefault},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

void KOVAAction::FillMethodTable(KOVALuaState& state) {
	KOVAInstanceEventSource::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"addChild", _addChild},
		{"attach", _attach},
		{"clear", _clear},
		{"detach", _detach},
		{"getInterval", _getInterval},
		{"isActive", _isActive},
		{"isBusy", _isBusy},
		{"isDone", _isDone},
		{"pause", _pause},
		{"setInterval", _setInterval},
		{"start", _start},
		{"stop", _stop},
		{"throttle", _throttle},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: action:addChild(child: KOVAAction) -> self: KOVAAction
/// Attaches child under this action, taking it from any parent it had; a value that is not an action is ignored.
/// Param: child: the action to attach under this one
/// Return: self: this action, for chained calls
int KOVAAction::_addChild(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAction, "UU")
	KOVAAction* child = state.GetLuaObject<KOVAAction>(2, true);
	if (child) child->SetParentAction(self);
	lua_settop(L, 1);
	return 1;
}

/// Lua: action:attach([parent: KOVAAction]) -> self: KOVAAction
/// Attaches this action under parent; nil detaches it (raising EVENT_STOP).
/// Param: parent: the action to attach under; nil or absent detaches this action
/// Return: self: this action, for chained calls
int KOVAAction::_attach(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAction, "U")
	self->SetParentAction(state.GetLuaObject<KOVAAction>(2, true));
	lua_settop(L, 1);
	return 1;
}

/// Lua: action:clear() -> self: KOVAAction
/// Detaches every child this action has now; each raises its EVENT_STOP.
/// Return: self: this action, for chained calls
int KOVAAction::_clear(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAction, "U")
	// Bounded by the count at entry: a stop listener that re-adds its action to this
	// parent must not keep the loop going.
	uint32_t count = self->GetChildCount();
	for (uint32_t i = 0; i < count; ++i) {
		USLeanLink<KOVAAction*>* head = self->FirstChild();
		if (!head) break;
		head->mData->SetParentAction(nullptr);
	}
	lua_settop(L, 1);
	return 1;
}

/// Lua: action:detach() -> self: KOVAAction
/// Takes this action out of the tree, raising EVENT_STOP.
/// Return: self: this action, for chained calls
int KOVAAction::_detach(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAction, "U")
	self->SetParentAction(nullptr);
	lua_settop(L, 1);
	return 1;
}

/// Lua: action:getInterval() -> interval: number
/// Returns the step interval in seconds (0: updated every step). A new action reports the class
/// default (getIntervalDefault) here, yet updates every step until its setInterval is called.
/// Return: interval: the step interval in seconds; 0 means updated every step
int KOVAAction::_getInterval(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAction, "U")
	state.PushDouble(self->GetStepInterval());
	return 1;
}

/// Lua: KOVAAction.getIntervalDefault() -> interval: number
/// Returns the step interval, in seconds, that every new action is given. getInterval reports it
/// at once, but it paces only the ease drivers of moves and seeks, which set it; any other new
/// action updates every step until its own setInterval, as the interval is off until set.
/// Return: interval: the step interval every new action is given, in seconds
int KOVAAction::_getIntervalDefault(lua_State* L) {
	KOVALuaState state(L);
	state.PushDouble(sDefaultInterval);
	return 1;
}

/// Lua: action:isActive() -> active: boolean
/// True while the action is attached in the tree.
/// Return: active: true while the action is attached in the tree
int KOVAAction::_isActive(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAction, "U")
	state.PushBool(self->IsAttached());
	return 1;
}

/// Lua: action:isBusy() -> busy: boolean
/// True while the action is attached and not finished.
/// Return: busy: true while the action is attached and not finished
int KOVAAction::_isBusy(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAction, "U")
	state.PushBool(self->IsRunning());
	return 1;
}

/// Lua: action:isDone() -> done: boolean
/// True once the action has finished its work.
/// Return: done: true once the action has finished its work
int KOVAAction::_isDone(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAction, "U")
	state.PushBool(self->IsFinished());
	return 1;
}

/// Lua: action:pause([pause: boolean = true]) -> nil
/// Pauses the action and its children (false resumes); a paused action stays attached but gets no updates.
/// Param: pause: true or absent pauses, false resumes
int KOVAAction::_pause(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAction, "U")
	self->SetPaused(state.GetBool(2, true));
	return 0;
}

/// Lua: action:setInterval([interval: number = 0]) -> self: KOVAAction
/// Sets the step interval in seconds: the action is updated once per interval instead of every step (0 every step). Coroutines ignore it.
/// Param: interval: the time between updates, in seconds; absent or 0 means every step
/// Return: self: this action, for chained calls
int KOVAAction::_setInterval(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAction, "U")
	self->SetStepInterval(state.GetDouble(2, 0.0));
	lua_settop(L, 1);
	return 1;
}

/// Lua: KOVAAction.setIntervalDefault([interval: number = 0]) -> nil
/// Sets the step interval, in seconds, that every action made from now on is given; it paces
/// the ease drivers of moves and seeks, while other new actions only report it until their
/// setInterval (see getIntervalDefault).
/// Param: interval: the step interval for new actions, in seconds; absent or 0 means every step
int KOVAAction::_setIntervalDefault(lua_State* L) {
	KOVALuaState state(L);
	sDefaultInterval = state.GetDouble(1, 0.0);
	return 0;
}

/// Lua: action:start([parent: KOVAAction]) -> self: KOVAAction
/// Attaches the action under parent, or under the root action when none is given, and unpauses it.
/// Param: parent: the action to run under; nil or absent means the root action
/// Return: self: this action, for chained calls
int KOVAAction::_start(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAction, "U")
	KOVAAction* parent = state.GetLuaObject<KOVAAction>(2, true);
	if (parent) {
		self->SetParentAction(parent);
		self->mPaused = false;
	} else {
		self->StartUnderRoot();
	}
	lua_settop(L, 1);
	return 1;
}

/// Lua: action:stop() -> self: KOVAAction
/// Stops the action and takes it out of the tree, raising EVENT_STOP.
/// Return: self: this action, for chained calls
int KOVAAction::_stop(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAction, "U")
	self->Halt();
	lua_settop(L, 1);
	return 1;
}

/// Lua: action:throttle([factor: number = 1]) -> self: KOVAAction
/// Scales the time the action and its children see each step (2 runs twice as fast, 0.5 half speed).
/// Param: factor: the multiplier of the step's time (1 normal speed, 0 frozen); absent means 1
/// Return: self: this action, for chained calls
int KOVAAction::_throttle(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAction, "U")
	self->SetThrottle(state.GetFloat(2, 1.0f));
	lua_settop(L, 1);
	return 1;
}
