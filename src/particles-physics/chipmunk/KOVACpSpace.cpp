// KOVACpSpace.cpp: the space's step, its prim bookkeeping with the changes that wait for
// the library, the collision handlers and their protected dispatch into Lua, the queries
// and the space's Lua methods.
#include <particles-physics/chipmunk/KOVACpSpace.h>
#include <particles-physics/chipmunk/KOVACp.h>
#include <particles-physics/chipmunk/KOVACpArbiter.h>
#include <particles-physics/chipmunk/KOVACpBody.h>
#include <particles-physics/chipmunk/KOVACpConstraint.h>
#include <particles-physics/chipmunk/KOVACpDebugDraw.h>
#include <particles-physics/chipmunk/KOVACpDeviceCanvas.h>
#include <particles-physics/chipmunk/KOVACpShape.h>
#include <core/lua/KOVABinding.h>
#include <core/registry/KOVAGlobals.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/lua/KOVALuaStateGuard.h>
#include <chipmunk/chipmunk_structs.h>
#include <cmath>
#include <utility>

namespace {

cpShapeFilter QueryFilter(uint32_t layers, uint32_t group) {
	return cpShapeFilterNew((cpGroup)group, (cpBitmask)layers, (cpBitmask)layers);
}

KOVACpShape* ShapeBinding(const cpShape* shape) {
	return shape ? static_cast<KOVACpShape*>(cpShapeGetUserData(shape)) : nullptr;
}

bool Finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

void CollectPointHit(cpShape* shape, cpVect point, cpFloat distance, cpVect gradient, void* data) {
	if (KOVACpShape* binding = ShapeBinding(shape)) {
		KOVACpQueryHit hit;
		hit.mShape = binding;
		static_cast<std::vector<KOVACpQueryHit>*>(data)->push_back(hit);
	}
}

void CollectBoxHit(cpShape* shape, void* data) {
	CollectPointHit(shape, cpvzero, 0.0, cpvzero, data);
}

void CollectSegmentHit(cpShape* shape, cpVect point, cpVect normal, cpFloat alpha, void* data) {
	if (KOVACpShape* binding = ShapeBinding(shape)) {
		KOVACpQueryHit hit;
		hit.mShape = binding;
		hit.mT = (float)alpha;
		hit.mNX = (float)normal.x;
		hit.mNY = (float)normal.y;
		static_cast<std::vector<KOVACpQueryHit>*>(data)->push_back(hit);
	}
}

void ActivateTouching(cpShape* shape, cpContactPointSet* points, void* data) {
	cpBodyActivate(cpShapeGetBody(shape));
}

/// What a handler dispatch hands to its protected call.
struct DispatchCall {
	KOVACpSpace* mSpace;
	KOVACpHandlerRecord* mRecord;
	uint32_t mPhase;
	cpArbiter* mArbiter;
	bool mAnswer;
};

} // namespace

KOVACpSpace::KOVACpSpace() {
	RTTI_BEGIN(KOVACpSpace)
		RTTI_EXTEND(KOVAAction)
		RTTI_EXTEND(KOVALayerDebugDrawable)
	RTTI_END
}

KOVACpSpace::~KOVACpSpace() {
	for (Pending& op : mPending) {
		ReleaseHeldObject(op.mPrim);
		if (op.mTarget != this) ReleaseHeldObject(op.mTarget);
	}
	mPending.clear();

	// Handlers go first: taking the prims out ends their contacts, and the library would
	// report every separation to Lua, from inside a finaliser.
	while (KOVACpHandlerRecord* record = mHandlers) {
		mHandlers = record->mNext;
		FreeHandlerRecord(record);
	}
	while (USLeanLink<KOVACpPrim*>* link = mPrims.Head()) RemoveNow(link->mData);

	if (KOVACpBody* staticBody = mStaticBody) {
		mStaticBody = nullptr;
		staticBody->ClearShapes();
		staticBody->DetachSpaceStaticBody();
		ReleaseHeldObject(staticBody);
	}
	if (KOVACpArbiter* arbiter = mArbiter) {
		mArbiter = nullptr;
		arbiter->SetArbiter(nullptr);
		ReleaseHeldObject(arbiter);
	}
	if (mSpace) {
		cpSpaceFree(mSpace);
		mSpace = nullptr;
	}
}

cpSpace* KOVACpSpace::AffirmSpace() {
	if (!mSpace) {
		mSpace = cpSpaceNew();
		cpSpaceSetUserData(mSpace, this);
		KOVACp::ApplyToSpace(mSpace, mBiasStep);
	}
	return mSpace;
}

bool KOVACpSpace::IsLocked() const {
	return mSpace && cpSpaceIsLocked(mSpace);
}

bool KOVACpSpace::Contains(const KOVACpPrim* prim) const {
	return prim && prim->mSpace == this;
}

//----------------------------------------------------------------//
// Step

void KOVACpSpace::Tick(float step) {
	cpSpace* space = AffirmSpace();
	// A zero-length tick (the first after starting) moves nothing but still lets flagged
	// bodies leave; a negative or non-finite one is not a step at all.
	if (step > 0.0f && std::isfinite(step)) {
		double dt = step;
		KOVACp::ApplyToSpace(space, dt);
		cpArray* constraints = space->constraints;
		if (dt != mBiasStep) {
			mBiasStep = dt;
			for (int i = 0; i < constraints->num; ++i) {
				if (auto* binding = static_cast<KOVACpConstraint*>(cpConstraintGetUserData((cpConstraint*)constraints->arr[i]))) {
					binding->ApplyBias(dt);
				}
			}
		}
		if (constraints->num) RemoveUnsolvableConstraints();
		cpSpaceStep(space, dt);
	}

	// Sleeping bodies are not in the array: they neither move nor leave until they wake.
	std::vector<KOVACpBody*> removals;
	cpArray* bodies = space->dynamicBodies;
	for (int i = 0; i < bodies->num; ++i) {
		auto* binding = static_cast<KOVACpBody*>(cpBodyGetUserData((cpBody*)bodies->arr[i]));
		if (!binding) continue;
		binding->RequestUpdate();
		if (binding->GetRemoveFlag() != KOVACpBody::NONE) {
			binding->AddRef();
			removals.push_back(binding);
		}
	}
	for (KOVACpBody* body : removals) {
		body->ProcessRemoval();
		body->DropRef();
	}
	FlushPending();
}

void KOVACpSpace::RemoveUnsolvableConstraints() {
	std::vector<KOVACpConstraint*> unsolvable;
	cpArray* constraints = mSpace->constraints;
	for (int i = 0; i < constraints->num; ++i) {
		auto* binding = static_cast<KOVACpConstraint*>(cpConstraintGetUserData((cpConstraint*)constraints->arr[i]));
		if (binding && !binding->IsSolvable()) unsolvable.push_back(binding);
	}
	for (KOVACpConstraint* binding : unsolvable) {
		LogPrintf("KOVACpSpace: constraint %p taken out of the space: neither of its bodies can move or turn as it needs\n",
		          (void*)binding);
		RemoveNow(binding);
	}
}

//----------------------------------------------------------------//
// Prims and the changes that wait for the library

void KOVACpSpace::QueuePending(Pending::Kind kind, KOVACpPrim* prim, KOVACpSpace* target, float cellSize, int cellCount) {
	RetainHeldObject(prim);
	if (target != this) RetainHeldObject(target);
	mPending.push_back(Pending{kind, prim, target, cellSize, cellCount});
}

void KOVACpSpace::FlushPending() {
	if (mFlushing || IsLocked() || mPending.empty()) return;
	mFlushing = true;
	// Changes queued while these run (by the handlers they call) run in turn.
	for (size_t i = 0; i < mPending.size(); ++i) {
		Pending op = mPending[i];
		switch (op.mKind) {
			case Pending::INSERT: op.mTarget->InsertPrim(op.mPrim); break;
			case Pending::REMOVE: RemovePrim(op.mPrim); break;
			case Pending::REHASH_SHAPE: RehashShapeNow(static_cast<KOVACpShape*>(op.mPrim)); break;
			case Pending::REHASH_STATIC: cpSpaceReindexStatic(mSpace); break;
			case Pending::RESIZE_ACTIVE: ResizeHashNow(true, op.mCellSize, op.mCellCount); break;
			case Pending::RESIZE_STATIC: ResizeHashNow(false, op.mCellSize, op.mCellCount); break;
		}
		ReleaseHeldObject(op.mPrim);
		if (op.mTarget != this) ReleaseHeldObject(op.mTarget);
	}
	mPending.clear();
	mFlushing = false;
}

void KOVACpSpace::InsertPrim(KOVACpPrim* prim) {
	if (!prim) return;
	// While the library is busy every change waits, in the order asked.
	if (IsLocked()) {
		QueuePending(Pending::INSERT, prim, this);
		return;
	}
	KOVACpSpace* other = prim->mSpace;
	if (other && other != this && other->IsLocked()) {
		other->QueuePending(Pending::INSERT, prim, this);
		return;
	}
	InsertNow(prim);
	FlushPending();
}

void KOVACpSpace::InsertNow(KOVACpPrim* prim) {
	if (prim->mSpace == this || prim->IsEmpty()) return;
	AffirmSpace();
	if (const char* why = prim->CheckAddTo(*this)) {
		LogPrintf("KOVACpSpace.insertPrim: %s %p left out of the space: %s\n", prim->GetClassName(), (void*)prim, why);
		return;
	}
	RetainHeldObject(prim);
	if (prim->mSpace) prim->mSpace->RemoveNow(prim);
	prim->AddToSpace(mSpace);
	mPrims.PushBack(prim->mLinkInSpace);
	prim->mSpace = this;
}

void KOVACpSpace::RemovePrim(KOVACpPrim* prim) {
	if (!prim) return;
	if (IsLocked()) {
		QueuePending(Pending::REMOVE, prim, this);
		return;
	}
	if (prim->mSpace != this) return;
	RemoveNow(prim);
	FlushPending();
}

void KOVACpSpace::RemoveNow(KOVACpPrim* prim) {
	if (prim->mSpace != this) return;

	// The library cannot keep the shapes of a dynamic body, or joints to it, once the body
	// has left: its sleeping pass would hang or abort on them.
	KOVACpBody* body = prim->AsType<KOVACpBody>();
	if (body && body->IsDynamic()) {
		std::vector<KOVACpPrim*> attached;
		for (USLeanLink<KOVACpPrim*>* link = mPrims.Head(); link; link = link->Next()) {
			if (link->mData != prim && link->mData->IsAttachedTo(body->GetBody())) attached.push_back(link->mData);
		}
		if (!attached.empty()) {
			size_t shapes = 0;
			for (KOVACpPrim* other : attached) shapes += other->AsType<KOVACpShape>() ? 1 : 0;
			LogPrintf("KOVACpSpace: body %p left the space with its %zu shape(s) and %zu constraint(s): the space keeps "
			          "none of them without the body\n",
			          (void*)body, shapes, attached.size() - shapes);
		}
		for (KOVACpPrim* other : attached) RemoveNow(other);
	}

	// Unlinked first: the library's separate callbacks may run Lua, and anything that
	// asks for this prim again must find it gone.
	mPrims.Remove(prim->mLinkInSpace);
	prim->mSpace = nullptr;
	prim->RemoveFromSpace(mSpace);
	ReleaseHeldObject(prim);
}

KOVACpBody* KOVACpSpace::AffirmStaticBody() {
	if (!mStaticBody) {
		KOVACpBody* body = new KOVACpBody();
		body->WrapSpaceStaticBody(cpSpaceGetStaticBody(AffirmSpace()));
		RetainHeldObject(body);
		mStaticBody = body;
	}
	return mStaticBody;
}

void KOVACpSpace::RehashShape(KOVACpShape* shape) {
	if (!shape || !shape->GetShape()) return;
	if (IsLocked()) {
		QueuePending(Pending::REHASH_SHAPE, shape, this);
		return;
	}
	RehashShapeNow(shape);
}

void KOVACpSpace::RehashShapeNow(KOVACpShape* shape) {
	// Only a shape in this space's index can be reindexed in it.
	if (shape->GetSpace() == this) cpSpaceReindexShape(mSpace, shape->GetShape());
}

void KOVACpSpace::RehashStatic() {
	cpSpace* space = AffirmSpace();
	if (IsLocked()) {
		QueuePending(Pending::REHASH_STATIC, nullptr, this);
		return;
	}
	cpSpaceReindexStatic(space);
}

bool KOVACpSpace::ResizeHash(bool active, float cellSize, int cellCount) {
	if (!(cellSize > 0.0f) || !std::isfinite(cellSize) || cellCount < 1 || cellCount > MAX_HASH_CELLS) {
		LogPrintf("KOVACpSpace.%s: cell size %g and count %d refused (size above 0, count 1 to %d); index unchanged\n",
		          active ? "resizeActiveHash" : "resizeStaticHash", (double)cellSize, cellCount, MAX_HASH_CELLS);
		return false;
	}
	AffirmSpace();
	if (IsLocked()) {
		QueuePending(active ? Pending::RESIZE_ACTIVE : Pending::RESIZE_STATIC, nullptr, this, cellSize, cellCount);
		return true;
	}
	ResizeHashNow(active, cellSize, cellCount);
	return true;
}

void KOVACpSpace::ResizeHashNow(bool active, float cellSize, int cellCount) {
	// The library starts with trees; the first resize turns both indexes into hashes.
	if (!mUsesSpatialHash) {
		cpSpaceUseSpatialHash(mSpace, cellSize, cellCount);
		mUsesSpatialHash = true;
		return;
	}
	cpSpatialIndex* index = active ? mSpace->dynamicShapes : mSpace->staticShapes;
	cpSpaceHashResize((cpSpaceHash*)index, cellSize, cellCount);
}

void KOVACpSpace::ActivateShapesTouchingShape(KOVACpShape* shape) {
	if (!shape || !shape->GetShape() || !cpShapeGetBody(shape->GetShape())) return;
	cpSpace* space = AffirmSpace();
	if (!(cpSpaceGetSleepTimeThreshold(space) < INFINITY)) return;  // nothing sleeps
	cpSpaceShapeQuery(space, shape->GetShape(), ActivateTouching, nullptr);
}

//----------------------------------------------------------------//
// Settings

bool KOVACpSpace::SetIterations(int iterations) {
	if (iterations < 1) {
		LogPrintf("KOVACpSpace.setIterations: %d refused (at least 1); iterations unchanged\n", iterations);
		return false;
	}
	cpSpaceSetIterations(AffirmSpace(), iterations);
	return true;
}

bool KOVACpSpace::SetDamping(float damping) {
	if (!(damping >= 0.0f) || !std::isfinite(damping)) {
		LogPrintf("KOVACpSpace.setDamping: %g refused (a finite number, 0 or more); damping unchanged\n", (double)damping);
		return false;
	}
	cpSpaceSetDamping(AffirmSpace(), damping);
	return true;
}

bool KOVACpSpace::SetGravity(float x, float y) {
	if (!Finite(x, y)) {
		LogPrintf("KOVACpSpace.setGravity: (%g, %g) refused (finite numbers only); gravity unchanged\n", (double)x, (double)y);
		return false;
	}
	cpSpaceSetGravity(AffirmSpace(), cpv(x, y));
	return true;
}

void KOVACpSpace::SetIdleSpeedThreshold(float speed) {
	cpSpaceSetIdleSpeedThreshold(AffirmSpace(), speed);
}

void KOVACpSpace::SetSleepTimeThreshold(float seconds) {
	cpSpaceSetSleepTimeThreshold(AffirmSpace(), seconds);
}

//----------------------------------------------------------------//
// Collision handlers

void KOVACpSpace::SetCollisionHandler(KOVALuaState& state, uint32_t typeA, uint32_t typeB, uint32_t mask, int idx) {
	if (typeA > typeB) std::swap(typeA, typeB);
	cpSpace* space = AffirmSpace();

	if (lua_isfunction(state, idx)) {
		KOVACpHandlerRecord* record = mHandlers;
		while (record && (record->mTypeA != typeA || record->mTypeB != typeB)) record = record->mNext;
		if (!record) {
			record = new KOVACpHandlerRecord();
			record->mTypeA = typeA;
			record->mTypeB = typeB;
			record->mSpace = this;
			cpCollisionHandler* handler = cpSpaceAddCollisionHandler(space, typeA, typeB);
			record->mLibHandler = handler;
			record->mLibDefaults.beginFunc = handler->beginFunc;
			record->mLibDefaults.preSolveFunc = handler->preSolveFunc;
			record->mLibDefaults.postSolveFunc = handler->postSolveFunc;
			record->mLibDefaults.separateFunc = handler->separateFunc;
			record->mLibDefaults.userData = handler->userData;
			handler->beginFunc = OnBegin;
			handler->preSolveFunc = OnPreSolve;
			handler->postSolveFunc = OnPostSolve;
			handler->separateFunc = OnSeparate;
			handler->userData = record;
			record->mNext = mHandlers;
			mHandlers = record;
		}
		record->mMask = mask;
		record->mHandler.AssignStrong(state, idx);
		return;
	}

	KOVACpHandlerRecord** cursor = &mHandlers;
	while (KOVACpHandlerRecord* record = *cursor) {
		if (record->mTypeA == typeA && record->mTypeB == typeB) {
			*cursor = record->mNext;
			FreeHandlerRecord(record);
		} else {
			cursor = &record->mNext;
		}
	}
}

bool KOVACpSpace::HasCollisionHandler(uint32_t typeA, uint32_t typeB) const {
	if (typeA > typeB) std::swap(typeA, typeB);
	for (KOVACpHandlerRecord* record = mHandlers; record; record = record->mNext) {
		if (record->mTypeA == typeA && record->mTypeB == typeB) return true;
	}
	return false;
}

void KOVACpSpace::FreeHandlerRecord(KOVACpHandlerRecord* record) {
	// The library keeps its handler for the pair: it gets its own functions back, so a
	// step running now (this may be inside the record's own dispatch) never reaches the record.
	cpCollisionHandler* handler = record->mLibHandler;
	handler->beginFunc = record->mLibDefaults.beginFunc;
	handler->preSolveFunc = record->mLibDefaults.preSolveFunc;
	handler->postSolveFunc = record->mLibDefaults.postSolveFunc;
	handler->separateFunc = record->mLibDefaults.separateFunc;
	handler->userData = record->mLibDefaults.userData;
	delete record;
}

cpBool KOVACpSpace::OnBegin(cpArbiter* arbiter, cpSpace* space, cpDataPointer data) {
	if (!cpArbiterIsFirstContact(arbiter)) return cpTrue;
	auto* record = static_cast<KOVACpHandlerRecord*>(data);
	return record->mSpace->Dispatch(record, BEGIN, arbiter) ? cpTrue : cpFalse;
}

cpBool KOVACpSpace::OnPreSolve(cpArbiter* arbiter, cpSpace* space, cpDataPointer data) {
	auto* record = static_cast<KOVACpHandlerRecord*>(data);
	return record->mSpace->Dispatch(record, PRE_SOLVE, arbiter) ? cpTrue : cpFalse;
}

void KOVACpSpace::OnPostSolve(cpArbiter* arbiter, cpSpace* space, cpDataPointer data) {
	auto* record = static_cast<KOVACpHandlerRecord*>(data);
	record->mSpace->Dispatch(record, POST_SOLVE, arbiter);
}

void KOVACpSpace::OnSeparate(cpArbiter* arbiter, cpSpace* space, cpDataPointer data) {
	auto* record = static_cast<KOVACpHandlerRecord*>(data);
	record->mSpace->Dispatch(record, SEPARATE, arbiter);
}

bool KOVACpSpace::Dispatch(KOVACpHandlerRecord* record, uint32_t phase, cpArbiter* arbiter) {
	if (!(phase & record->mMask)) return true;
	KOVALuaRuntime* runtime = KOVALuaRuntime::GetPtr();
	if (!runtime || !runtime->IsOpen()) return true;
	KOVALuaStateGuard state = runtime->AcquireState();
	DispatchCall call{this, record, phase, arbiter, true};
	// Everything that touches Lua runs protected: no Lua error may unwind through the
	// library's frames (the handler's own errors are reported with their traceback).
	if (lua_cpcall(state, _dispatchProtected, &call) != 0) {
		if (lua_type(state, -1) == LUA_TSTRING) LogPrintf("KOVACpSpace: collision handler not called: %s\n", lua_tostring(state, -1));
	}
	return call.mAnswer;
}

int KOVACpSpace::_dispatchProtected(lua_State* L) {
	auto* call = static_cast<DispatchCall*>(lua_touserdata(L, 1));
	KOVALuaState state(L);
	if (!call->mRecord->mHandler.Push(state) || !lua_isfunction(L, -1)) return 0;
	int function = lua_gettop(L);

	cpShape* a = nullptr;
	cpShape* b = nullptr;
	cpArbiterGetShapes(call->mArbiter, &a, &b);  // in the record's type order
	KOVACpShape* shapeA = ShapeBinding(a);
	KOVACpShape* shapeB = ShapeBinding(b);
	if (!shapeA || !shapeB) return 0;

	KOVACpSpace* self = call->mSpace;
	if (!self->mArbiter) {
		KOVACpArbiter* arbiter = new KOVACpArbiter();
		self->RetainHeldObject(arbiter);
		self->mArbiter = arbiter;
	}
	KOVACpArbiter* arbiter = self->mArbiter;

	lua_pushvalue(L, function);
	state.PushUInt(call->mPhase);
	state.PushObject(shapeA);
	state.PushObject(shapeB);
	state.PushObject(arbiter);
	// The binding describes this collision only while the handler runs.
	cpArbiter* outer = arbiter->GetArbiter();
	arbiter->SetArbiter(call->mArbiter);
	int status = state.ProtectedCall(4, 1);
	arbiter->SetArbiter(outer);

	if (status == 0 && (call->mPhase == BEGIN || call->mPhase == PRE_SOLVE) && lua_isboolean(L, -1)) {
		call->mAnswer = lua_toboolean(L, -1) != 0;
	}
	return 0;
}

//----------------------------------------------------------------//
// Queries

KOVACpShape* KOVACpSpace::ShapeForPoint(float x, float y, uint32_t layers, uint32_t group) {
	std::vector<KOVACpQueryHit> hits;
	ShapesForPoint(x, y, layers, group, hits);
	return hits.empty() ? nullptr : hits[0].mShape;
}

void KOVACpSpace::ShapesForPoint(float x, float y, uint32_t layers, uint32_t group, std::vector<KOVACpQueryHit>& hits) {
	if (!mSpace || !Finite(x, y)) return;
	// A maximum distance of 0 reports the shapes the point is inside.
	cpSpacePointQuery(mSpace, cpv(x, y), 0.0, QueryFilter(layers, group), CollectPointHit, &hits);
}

void KOVACpSpace::ShapesForRect(float x1, float y1, float x2, float y2, uint32_t layers, uint32_t group,
                                std::vector<KOVACpQueryHit>& hits) {
	if (!mSpace || !Finite(x1, y1) || !Finite(x2, y2)) return;
	cpBB box = cpBBNew(std::fmin(x1, x2), std::fmin(y1, y2), std::fmax(x1, x2), std::fmax(y1, y2));
	cpSpaceBBQuery(mSpace, box, QueryFilter(layers, group), CollectBoxHit, &hits);
}

bool KOVACpSpace::ShapeForSegment(float x1, float y1, float x2, float y2, uint32_t layers, uint32_t group, KOVACpQueryHit& hit) {
	if (!mSpace || !Finite(x1, y1) || !Finite(x2, y2)) return false;
	cpSegmentQueryInfo info;
	cpShape* shape = cpSpaceSegmentQueryFirst(mSpace, cpv(x1, y1), cpv(x2, y2), 0.0, QueryFilter(layers, group), &info);
	KOVACpShape* binding = ShapeBinding(shape);
	if (!binding) return false;
	hit.mShape = binding;
	hit.mT = (float)info.alpha;
	hit.mNX = (float)info.normal.x;
	hit.mNY = (float)info.normal.y;
	return true;
}

void KOVACpSpace::ShapesForSegment(float x1, float y1, float x2, float y2, uint32_t layers, uint32_t group,
                                   std::vector<KOVACpQueryHit>& hits) {
	if (!mSpace || !Finite(x1, y1) || !Finite(x2, y2)) return;
	cpSpaceSegmentQuery(mSpace, cpv(x1, y1), cpv(x2, y2), 0.0, QueryFilter(layers, group), CollectSegmentHit, &hits);
}

void KOVACpSpace::DrawDebug(KOVACpDebugCanvas& canvas) {
	if (!mSpace) return;
	KOVACpDebugDraw::Draw(mSpace, KOVACpDebugDraw::Options(), canvas);
}

void KOVACpSpace::DrawDebug() {
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (!device || !mSpace) return;
	KOVACpDeviceCanvas canvas(*device);
	DrawDebug(canvas);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVACpSpace : KOVAAction
/// Area: Physics (Chipmunk)
/// A 2D physics space, stepped while it runs as an action: it holds bodies, their shapes and
/// the constraints between them (all inserted with insertPrim), and calls collision handlers by
/// the shapes' collision types. A layer draws its debug lines with layer:setCpSpace(space).
/// Made by: KOVACpSpace.new()
/// Constants: BEGIN, PRE_SOLVE, POST_SOLVE, SEPARATE: collision phases: shapes start touching; before the solver handles the contact; after it; shapes stop touching
/// Constant: ALL: all four phases
/// Example:
///     local space = KOVACpSpace.new()
///     space:setGravity(0, -200)
///     space:start()
///     local body = KOVACpBody.new(1, KOVACpShape.momentForCircle(1, 0, 16, 0, 0))
///     local shape = body:addCircle(16)
///     space:insertPrim(body)
///     space:insertPrim(shape)

void KOVACpSpace::FillClassTable(KOVALuaState& state) {
	KOVAAction::FillClassTable(state);
	state.SetField(-1, "BEGIN", (uint32_t)BEGIN);
	state.SetField(-1, "PRE_SOLVE", (uint32_t)PRE_SOLVE);
	state.SetField(-1, "POST_SOLVE", (uint32_t)POST_SOLVE);
	state.SetField(-1, "SEPARATE", (uint32_t)SEPARATE);
	state.SetField(-1, "ALL", (uint32_t)ALL);
}

void KOVACpSpace::FillMethodTable(KOVALuaState& state) {
	KOVAAction::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"activateShapesTouchingShape", _activateShapesTouchingShape},
		{"getDamping", _getDamping},
		{"getGravity", _getGravity},
		{"getIdleSpeedThreshold", _getIdleSpeedThreshold},
		{"getIterations", _getIterations},
		{"getSleepTimeThreshold", _getSleepTimeThreshold},
		{"getStaticBody", _getStaticBody},
		{"insertPrim", _insertPrim},
		{"rehashShape", _rehashShape},
		{"rehashStatic", _rehashStatic},
		{"removePrim", _removePrim},
		{"resizeActiveHash", _resizeActiveHash},
		{"resizeStaticHash", _resizeStaticHash},
		{"setCollisionHandler", _setCollisionHandler},
		{"setDamping", _setDamping},
		{"setGravity", _setGravity},
		{"setIdleSpeedThreshold", _setIdleSpeedThreshold},
		{"setIterations", _setIterations},
		{"setSleepTimeThreshold", _setSleepTimeThreshold},
		{"shapeForPoint", _shapeForPoint},
		{"shapeForSegment", _shapeForSegment},
		{"shapeListForPoint", _shapeListForPoint},
		{"shapeListForRect", _shapeListForRect},
		{"shapeListForSegment", _shapeListForSegment},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

int KOVACpSpace::PushHits(KOVALuaState& state, const std::vector<KOVACpQueryHit>& hits, bool withSegmentData, const char* who) {
	int per = withSegmentData ? 4 : 1;
	size_t count = hits.size();
	// Results go back as separate values: only as many as the Lua stack takes.
	while (count && !lua_checkstack(state, (int)std::min<size_t>(count * per, 1u << 30))) count /= 2;
	if (count < hits.size()) {
		LogPrintf("KOVACpSpace.%s: %zu shapes found, only the first %zu returned (too many results for the Lua stack)\n",
		          who, hits.size(), count);
	}
	for (size_t i = 0; i < count; ++i) {
		state.PushObject(hits[i].mShape);
		if (withSegmentData) {
			state.PushFloat(hits[i].mT);
			state.PushFloat(hits[i].mNX);
			state.PushFloat(hits[i].mNY);
		}
	}
	return (int)count * per;
}

/// Lua: space:activateShapesTouchingShape(shape: KOVACpShape) -> nil
/// Wakes the bodies of the shapes that touch the shape.
/// Param: shape: the shape whose touching neighbours' bodies are woken (nothing happens while no
///     body can sleep)
int KOVACpSpace::_activateShapesTouchingShape(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "UU")
	self->ActivateShapesTouchingShape(state.GetLuaObject<KOVACpShape>(2, false));
	return 0;
}

/// Lua: space:getDamping() -> damping: number
/// The fraction of velocity bodies keep per second (1: none lost).
/// Return: damping: the fraction of velocity bodies keep per second, 1 (none lost) at first
int KOVACpSpace::_getDamping(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "U")
	state.PushFloat((float)cpSpaceGetDamping(self->AffirmSpace()));
	return 1;
}

/// Lua: space:getGravity() -> x: number, y: number
/// The gravity, in world units per second squared.
/// Return: x: the gravity's x component, in world units per second squared
/// Return: y: the gravity's y component, in world units per second squared
int KOVACpSpace::_getGravity(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "U")
	cpVect gravity = cpSpaceGetGravity(self->AffirmSpace());
	state.PushFloat((float)gravity.x);
	state.PushFloat((float)gravity.y);
	return 2;
}

/// Lua: space:getIdleSpeedThreshold() -> speed: number
/// The speed below which a body counts as idle (0: worked out from gravity).
/// Return: speed: the idle speed limit, in world units per second (0: worked out from gravity)
int KOVACpSpace::_getIdleSpeedThreshold(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "U")
	state.PushFloat((float)cpSpaceGetIdleSpeedThreshold(self->AffirmSpace()));
	return 1;
}

/// Lua: space:getIterations() -> iterations: integer
/// The solver's iterations per step.
/// Return: iterations: the solver's iterations per step, 1 or more
int KOVACpSpace::_getIterations(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "U")
	state.PushInt(cpSpaceGetIterations(self->AffirmSpace()));
	return 1;
}

/// Lua: space:getSleepTimeThreshold() -> seconds: number
/// How long a group of bodies must be idle before it sleeps; infinity: nothing sleeps.
/// Return: seconds: the idle time before a group sleeps, in seconds; infinity (the first
///     value) when nothing sleeps
int KOVACpSpace::_getSleepTimeThreshold(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "U")
	state.PushFloat((float)cpSpaceGetSleepTimeThreshold(self->AffirmSpace()));
	return 1;
}

/// Lua: space:getStaticBody() -> body: KOVACpBody
/// The space's own static body (always the same object), for shapes that never move.
/// Return: body: the space's own static body, the same object at every call
int KOVACpSpace::_getStaticBody(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "U")
	state.PushObject(self->AffirmStaticBody());
	return 1;
}

/// Lua: space:insertPrim(prim: KOVACpBody|KOVACpShape|KOVACpConstraint) -> nil
/// Adds a body, shape or constraint, taking it out of another space first; one that cannot
/// join is left out with a log line. During a step the change waits until the step ends.
/// A shape or constraint whose dynamic body is not in this space, a shape on another space's
/// static body, a space's own static body, or a constraint neither of whose bodies can move
/// cannot join: Chipmunk would abort on them or hang in its sleeping pass. So a shape alone
/// does not move to another space: insert its body there first (which takes the body's
/// shapes and constraints out of the old space, with a log line), then the shape.
/// Param: prim: the body, shape or constraint to add (an empty one is ignored)
int KOVACpSpace::_insertPrim(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "UU")
	self->InsertPrim(state.GetLuaObject<KOVACpPrim>(2, false));
	return 0;
}

/// Lua: space:rehashShape(shape: KOVACpShape) -> nil
/// Updates a static shape's place in the space after its body was moved.
/// Param: shape: the shape of this space whose place is updated (one of another space is left
///     alone)
int KOVACpSpace::_rehashShape(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "UU")
	self->RehashShape(state.GetLuaObject<KOVACpShape>(2, false));
	return 0;
}

/// Lua: space:rehashStatic() -> nil
/// Updates the places of all static shapes.
int KOVACpSpace::_rehashStatic(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "U")
	self->RehashStatic();
	return 0;
}

/// Lua: space:removePrim(prim: KOVACpBody|KOVACpShape|KOVACpConstraint) -> nil
/// Takes a body, shape or constraint out of this space; during a step, when the step ends.
/// Param: prim: the body, shape or constraint to take out; a dynamic body takes its shapes and
///     constraints with it
int KOVACpSpace::_removePrim(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "UU")
	self->RemovePrim(state.GetLuaObject<KOVACpPrim>(2, false));
	return 0;
}

/// Lua: space:resizeActiveHash(cellSize: number, cellCount: integer) -> nil
/// Resizes the spatial hash of moving shapes; the first resize of either kind turns both
/// indexes into hashes of that cell size and count. Values out of range are refused with a
/// log line; during a step the change waits until the step ends.
/// Param: cellSize: the hash's cell size in world units, above 0
/// Param: cellCount: the number of hash cells, 1 to 1,048,576
int KOVACpSpace::_resizeActiveHash(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "UNN")
	self->ResizeHash(true, state.GetFloat(2, 0.0f), state.GetInt(3, 0));
	return 0;
}

/// Lua: space:resizeStaticHash(cellSize: number, cellCount: integer) -> nil
/// Resizes the spatial hash of static shapes; the first resize of either kind turns both
/// indexes into hashes of that cell size and count. Values out of range are refused with a
/// log line; during a step the change waits until the step ends.
/// Param: cellSize: the hash's cell size in world units, above 0
/// Param: cellCount: the number of hash cells, 1 to 1,048,576
int KOVACpSpace::_resizeStaticHash(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "UNN")
	self->ResizeHash(false, state.GetFloat(2, 0.0f), state.GetInt(3, 0));
	return 0;
}

/// Lua: space:setCollisionHandler(typeA: integer, typeB: integer, [mask: integer = ALL, handler: fun(phase: integer, shapeA: KOVACpShape, shapeB: KOVACpShape, arbiter: KOVACpArbiter): boolean?]) -> nil
/// Calls handler for the phases in mask when shapes of the two collision types touch (shapeA
/// has the smaller type); returning false in BEGIN or PRE_SOLVE ignores the contact. Without a
/// function the pair's handler is removed.
/// Param: typeA: a collision type of shapes (shape:setType); the order of the two types does not
///     matter
/// Param: typeB: the other collision type (it may be typeA again)
/// Param: mask: the phases to report, BEGIN, PRE_SOLVE, POST_SOLVE and SEPARATE added together;
///     absent means ALL
/// Param: handler: called with the phase, the shape of the smaller type, the other shape and the
///     arbiter; absent or not a function removes the pair's handler
int KOVACpSpace::_setCollisionHandler(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "UNN")
	self->SetCollisionHandler(state, state.GetUInt(2, 0), state.GetUInt(3, 0), state.GetUInt(4, ALL), 5);
	return 0;
}

/// Lua: space:setDamping(damping: number) -> nil
/// Sets the fraction of velocity bodies keep per second; a value that is not a finite number
/// of 0 or more is refused with a log line.
/// Param: damping: the fraction of velocity bodies keep per second (1: none lost, 0: all), 0 or
///     more
int KOVACpSpace::_setDamping(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "UN")
	self->SetDamping(state.GetFloat(2, 0.0f));
	return 0;
}

/// Lua: space:setGravity(x: number, y: number) -> nil
/// Sets the gravity in world units per second squared; values that are not finite are refused
/// with a log line.
/// Param: x: the gravity's x component, in world units per second squared
/// Param: y: the gravity's y component, in world units per second squared
int KOVACpSpace::_setGravity(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "UNN")
	self->SetGravity(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f));
	return 0;
}

/// Lua: space:setIdleSpeedThreshold(speed: number) -> nil
/// Sets the speed below which a body counts as idle (0: worked out from gravity).
/// Param: speed: the idle speed limit, in world units per second; 0 works it out from gravity
int KOVACpSpace::_setIdleSpeedThreshold(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "UN")
	self->SetIdleSpeedThreshold(state.GetFloat(2, 0.0f));
	return 0;
}

/// Lua: space:setIterations(iterations: integer) -> nil
/// Sets the solver's iterations per step; fewer than 1 is refused with a log line.
/// Param: iterations: the solver's iterations per step, 1 or more
int KOVACpSpace::_setIterations(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "UN")
	self->SetIterations(state.GetInt(2, 0));
	return 0;
}

/// Lua: space:setSleepTimeThreshold(seconds: number) -> nil
/// Sets how long a group of bodies must be idle before it sleeps (KOVACp.INFINITY: never).
/// Param: seconds: the idle time before a group of bodies sleeps, in seconds; KOVACp.INFINITY
///     means never
int KOVACpSpace::_setSleepTimeThreshold(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "UN")
	self->SetSleepTimeThreshold(state.GetFloat(2, 0.0f));
	return 0;
}

/// Lua: space:shapeForPoint(x: number, y: number, [layers: integer = 0xffffffff, group: integer = 0]) -> shape: KOVACpShape?
/// A shape containing the point, among shapes on the layers and not of the group; nothing
/// when none does.
/// Param: x: the x of the point, in world units
/// Param: y: the y of the point, in world units
/// Param: layers: the category bits a shape's categories and mask must both share; absent means
///     every bit
/// Param: group: a group whose shapes are skipped; absent or 0 skips none
/// Return: shape: one shape the point is inside; nothing when there is none or a number is not
///     finite
int KOVACpSpace::_shapeForPoint(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "UNN")
	KOVACpShape* shape = self->ShapeForPoint(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f),
	                                         state.GetUInt(4, 0xffffffffu), state.GetUInt(5, 0));
	if (!shape) return 0;
	state.PushObject(shape);
	return 1;
}

/// Lua: space:shapeForSegment(x1: number, y1: number, x2: number, y2: number, [layers: integer = 0xffffffff, group: integer = 0]) -> shape: KOVACpShape?, t: number?, nx: number?, ny: number?
/// The first shape the segment meets, the fraction t (0–1) along it, and the surface normal
/// there; nothing when it meets none.
/// Param: x1: the x of the segment's start, in world units
/// Param: y1: the y of the segment's start, in world units
/// Param: x2: the x of the segment's end, in world units
/// Param: y2: the y of the segment's end, in world units
/// Param: layers: the category bits a shape's categories and mask must both share; absent means
///     every bit
/// Param: group: a group whose shapes are skipped; absent or 0 skips none
/// Return: shape: the shape the segment meets first; nothing when it meets none
/// Return: t: where the segment meets it, as a fraction of its length from the start, 0 to 1;
///     nothing when the segment meets no shape
/// Return: nx: the x of the shape's unit surface normal at the meeting point; nothing when the
///     segment meets no shape
/// Return: ny: the y of the shape's unit surface normal at the meeting point; nothing when the
///     segment meets no shape
int KOVACpSpace::_shapeForSegment(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "UNNNN")
	KOVACpQueryHit hit;
	if (!self->ShapeForSegment(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f),
	                           state.GetFloat(5, 0.0f), state.GetUInt(6, 0xffffffffu), state.GetUInt(7, 0), hit)) {
		return 0;
	}
	state.PushObject(hit.mShape);
	state.PushFloat(hit.mT);
	state.PushFloat(hit.mNX);
	state.PushFloat(hit.mNY);
	return 4;
}

/// Lua: space:shapeListForPoint(x: number, y: number, [layers: integer = 0xffffffff, group: integer = 0]) -> ...: KOVACpShape
/// Every shape containing the point, as separate results.
/// Param: x: the x of the point, in world units
/// Param: y: the y of the point, in world units
/// Param: layers: the category bits a shape's categories and mask must both share; absent means
///     every bit
/// Param: group: a group whose shapes are skipped; absent or 0 skips none
/// Return: ...: every shape the point is inside, one result each; none when there is none
int KOVACpSpace::_shapeListForPoint(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "UNN")
	std::vector<KOVACpQueryHit> hits;
	self->ShapesForPoint(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetUInt(4, 0xffffffffu),
	                     state.GetUInt(5, 0), hits);
	return PushHits(state, hits, false, "shapeListForPoint");
}

/// Lua: space:shapeListForRect(x1: number, y1: number, x2: number, y2: number, [layers: integer = 0xffffffff, group: integer = 0]) -> ...: KOVACpShape
/// Every shape whose bounding box meets the rectangle (corners in any order), as separate results.
/// Param: x1: the x of one corner, in world units
/// Param: y1: the y of one corner, in world units
/// Param: x2: the x of the opposite corner, in world units
/// Param: y2: the y of the opposite corner, in world units
/// Param: layers: the category bits a shape's categories and mask must both share; absent means
///     every bit
/// Param: group: a group whose shapes are skipped; absent or 0 skips none
/// Return: ...: every shape whose bounding box meets the rectangle, one result each
int KOVACpSpace::_shapeListForRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "UNNNN")
	std::vector<KOVACpQueryHit> hits;
	self->ShapesForRect(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f),
	                    state.GetFloat(5, 0.0f), state.GetUInt(6, 0xffffffffu), state.GetUInt(7, 0), hits);
	return PushHits(state, hits, false, "shapeListForRect");
}

/// Lua: space:shapeListForSegment(x1: number, y1: number, x2: number, y2: number, [layers: integer = 0xffffffff, group: integer = 0]) -> ...: any
/// Every shape the segment meets, as separate results, four per shape: the shape, the fraction
/// t along the segment and the normal x, y.
/// Param: x1: the x of the segment's start, in world units
/// Param: y1: the y of the segment's start, in world units
/// Param: x2: the x of the segment's end, in world units
/// Param: y2: the y of the segment's end, in world units
/// Param: layers: the category bits a shape's categories and mask must both share; absent means
///     every bit
/// Param: group: a group whose shapes are skipped; absent or 0 skips none
/// Return: ...: four results per shape met: the shape, the fraction t (0 to 1) along the
///     segment, and the normal's x and y
int KOVACpSpace::_shapeListForSegment(lua_State* L) {
	KOVA_LUA_SETUP(KOVACpSpace, "UNNNN")
	std::vector<KOVACpQueryHit> hits;
	self->ShapesForSegment(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f),
	                       state.GetFloat(5, 0.0f), state.GetUInt(6, 0xffffffffu), state.GetUInt(7, 0), hits);
	return PushHits(state, hits, true, "shapeListForSegment");
}
