// KOVALuaRef.cpp: references as ids into the runtime's weak and strong stores.
#include <core/lua/KOVALuaRef.h>
#include <core/lua/KOVALuaRuntime.h>

KOVALuaRef::KOVALuaRef(KOVALuaRef&& other) noexcept
	: mRef(other.mRef), mOwns(other.mOwns), mWeak(other.mWeak) {
	other.mRef = EMPTY;
	other.mOwns = false;
}

KOVALuaRef& KOVALuaRef::operator=(KOVALuaRef&& other) noexcept {
	if (this != &other) {
		Reset();
		mRef = other.mRef;
		mOwns = other.mOwns;
		mWeak = other.mWeak;
		other.mRef = EMPTY;
		other.mOwns = false;
	}
	return *this;
}

void KOVALuaRef::Reset() {
	if (mOwns && mRef != EMPTY) Remove();
	mRef = EMPTY;
	mOwns = false;
}

void KOVALuaRef::Remove() {
	// While the runtime is being destroyed its slot is already clear: only forget the id.
	if (KOVALuaRuntime* runtime = KOVALuaRuntime::GetOpen()) {
		KOVALuaState state(runtime->GetMainState());
		runtime->GetStore(mWeak).Remove(state, mRef);
	}
}

bool KOVALuaRef::Assign(KOVALuaState& state, int idx, bool weak) {
	Reset();  // leaves the stack as it was
	mWeak = weak;
	if (lua_isnoneornil(state, idx)) return false;
	KOVALuaRuntime* runtime = KOVALuaRuntime::GetOpen();
	if (!runtime) return false;
	mRef = runtime->GetStore(weak).Store(state, idx);
	mOwns = true;
	return true;
}

bool KOVALuaRef::Push(KOVALuaState& state) {
	lua_State* L = state;
	KOVALuaRuntime* runtime = mRef == EMPTY ? nullptr : KOVALuaRuntime::GetOpen();
	if (!runtime) {
		lua_pushnil(L);
		return false;
	}
	KOVALuaRefStore& store = runtime->GetStore(mWeak);
	if (store.PushValue(L, mRef)) return true;
	Lose(store);
	return false;
}

void KOVALuaRef::Lose(KOVALuaRefStore& store) {
	// A collected weak value (or a strengthened one that was already gone): the entry is
	// nil, so the id can be handed out again.
	if (mOwns) store.ReturnID(mRef);
	mRef = EMPTY;
	mOwns = false;
}

bool KOVALuaRef::Holds(KOVALuaState& state, int idx) {
	KOVALuaRuntime* runtime = mRef == EMPTY ? nullptr : KOVALuaRuntime::GetOpen();
	if (!runtime) return false;
	KOVALuaRefStore& store = runtime->GetStore(mWeak);
	bool gone = false;
	if (store.Holds(state, mRef, state.AbsoluteIndex(idx), gone)) return true;
	if (gone) Lose(store);
	return false;
}

bool KOVALuaRef::AcquireStateAndPush(KOVALuaStateGuard& state) {
	KOVALuaRuntime* runtime = KOVALuaRuntime::GetOpen();
	if (!runtime) return false;
	state = runtime->AcquireState();
	return Push(state);
}

namespace {

void MoveBetweenStores(KOVALuaRuntime* runtime, int& ref, bool fromWeak) {
	KOVALuaStateGuard state(runtime->GetMainState());
	KOVALuaRefStore& from = runtime->GetStore(fromWeak);
	KOVALuaRefStore& to = runtime->GetStore(!fromWeak);
	from.PushValue(state, ref);  // nil when it was collected: stored as nil
	from.Remove(state, ref);
	ref = to.Store(state, -1);
}

} // namespace

void KOVALuaRef::Strengthen() {
	if (!mWeak || mRef == EMPTY) return;
	mWeak = false;
	KOVALuaRuntime* runtime = KOVALuaRuntime::GetOpen();
	if (!runtime || !mOwns) return;
	MoveBetweenStores(runtime, mRef, true);
}

void KOVALuaRef::Weaken() {
	if (mWeak || mRef == EMPTY) return;
	mWeak = true;
	KOVALuaRuntime* runtime = KOVALuaRuntime::GetOpen();
	if (!runtime || !mOwns) return;
	MoveBetweenStores(runtime, mRef, false);
}
