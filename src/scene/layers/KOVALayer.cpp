// KOVALayer.cpp: the layer's matrices and point conversions, its drawing of the sorted props
// in view, and its Lua methods.
#include <scene/layers/KOVALayer.h>
#include <scene/props/KOVASpriteRun.h>
#include <scene/layers/KOVALayerDebugDrawable.h>
#include <scene/camera/KOVACamera.h>
#include <scene/partitions/KOVAPartition.h>
#include <scene/partitions/KOVAPartitionCell.h>
#include <scene/partitions/KOVAPartitionLevel.h>
#include <scene/partitions/KOVAPartitionResultMgr.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/draw/KOVADraw.h>
#include <gfx/viewport/KOVAViewport.h>
#include <core/registry/KOVAFrameHooks.h>
#include <core/lua/KOVABinding.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/lua/KOVALuaStateGuard.h>
#include <core/tasks/USClock.h>

#include <algorithm>
#include <cmath>

namespace {

/// The timing lines of one draw, printed while the simulation's frame timing is on.
class DrawTimer {
	bool mOn = false;
	uint32_t mStep = 0;
	double mLast = 0.0;

public:
	DrawTimer() {
		mOn = KOVAFrameHooks::GetFrameTiming();
		if (mOn) mLast = USClock::GetSeconds();
		Mark();
	}
	void Mark() {
		if (!mOn) return;
		double now = USClock::GetSeconds();
		LogPrintf("KOVALayer::Draw %d %10.10f %10.10f\n", (int)mStep++, now - mLast, now);
		mLast = now;
	}
};

/// The device state a layer changes and puts back.
struct SavedDeviceState {
	USMetaRect<float> mViewRect;
	USMetaRect<float> mScissorRect;
	USMetaMatrix4x4<float> mMatrices[KOVAGfxDevice::VTX_TOTAL_TRANSFORMS];
	USMetaMatrix4x4<float> mBillboard;
	USColorVec mAmbient;

	explicit SavedDeviceState(const KOVAGfxDevice& device)
	    : mViewRect(device.GetViewRect()), mScissorRect(device.GetScissorRect()), mBillboard(device.GetBillboardMatrix()),
	      mAmbient(device.GetAmbientColor()) {
		for (uint32_t i = 0; i < KOVAGfxDevice::VTX_TOTAL_TRANSFORMS; ++i) mMatrices[i] = device.GetVertexTransform(i);
	}
	void Restore(KOVAGfxDevice& device) const {
		device.Flush();
		device.SetViewport(mViewRect.mXMin, mViewRect.mXMax, mViewRect.mYMin, mViewRect.mYMax);
		device.SetScissorRect(mScissorRect.mXMin, mScissorRect.mXMax, mScissorRect.mYMin, mScissorRect.mYMax);
		for (uint32_t i = 0; i < KOVAGfxDevice::VTX_TOTAL_TRANSFORMS; ++i) device.SetVertexTransform(i, mMatrices[i]);
		device.SetBillboardMatrix(mBillboard);
		device.UpdateViewVolume();
		device.SetAmbientColorVec(mAmbient);
	}
};

/// Layers being drawn right now (a layer filed in another layer's partition nests).
uint32_t sDrawDepth = 0;

/// Calls visit(prop) for every prop filed in the partition.
template <typename VISIT>
bool AnyProp(const KOVAPartition& partition, VISIT visit) {
	auto inCell = [&](const KOVAPartitionCell& cell) {
		for (KOVAProp* prop = cell.Head(); prop; prop = prop->GetNextInCell()) {
			if (visit(*prop)) return true;
		}
		return false;
	};
	for (uint32_t i = 0; i < partition.GetLevelCount(); ++i) {
		const KOVAPartitionLevel& level = partition.GetLevel(i);
		for (uint32_t address = 0; address < level.GetCellCount(); ++address) {
			if (inCell(level.GetCell(address))) return true;
		}
	}
	return inCell(partition.GetOversizeList()) || inCell(partition.GetGlobalList()) || inCell(partition.GetEmptyList());
}

} // namespace

bool KOVALayer::PartitionReaches(const KOVAPartition* from, const KOVAPartition* to, uint32_t depth) {
	if (!from || !to) return false;
	if (from == to) return true;
	if (depth >= MAX_NESTING) return true;  // deeper than any scene needs: treated as a loop
	return AnyProp(*from, [&](KOVAProp& prop) {
		KOVALayer* layer = prop.AsType<KOVALayer>();
		return layer && PartitionReaches(layer->mDrawnPartition, to, depth + 1);
	});
}

bool KOVALayer::CanHold(KOVAProp& prop, const KOVAPartition* partition) {
	KOVALayer* layer = prop.AsType<KOVALayer>();
	return !layer || !PartitionReaches(layer->mDrawnPartition, partition, 0);
}

bool KOVALayer::SetDrawnPartition(KOVAPartition* partition) {
	// Drawing this partition must never come back to the partition this layer is filed in.
	if (partition && mPartition && PartitionReaches(partition, mPartition, 0)) return false;
	SetHeld(mDrawnPartition, partition);
	return true;
}

namespace {

} // namespace

KOVALayer::KOVALayer() : mSortMode(KOVAPartitionResultList::SORT_PRIORITY_ASCENDING) {
	RTTI_BEGIN(KOVALayer)
		RTTI_EXTEND(KOVAClearableView)
		RTTI_EXTEND(KOVAProp)
	RTTI_END
	mClearFlags = 0;
	mQueryMask = 3;
}

KOVALayer::~KOVALayer() {
	KOVALuaObject* held[] = {mCamera, mViewport, mDrawnPartition, mCpSpace, mBox2DWorld};
	mCamera = nullptr;
	mViewport = nullptr;
	mDrawnPartition = nullptr;
	mCpSpace = nullptr;
	mBox2DWorld = nullptr;
	for (KOVALuaObject* object : held) ReleaseHeldObject(object);
}

template <typename TYPE>
void KOVALayer::SetHeld(TYPE*& member, TYPE* object) {
	if (member == object) return;
	RetainHeldObject(object);
	TYPE* old = member;
	member = object;
	ReleaseHeldObject(old);
}

// The header's inline setters use these from other files: emit them here whatever the
// optimiser inlines.
template void KOVALayer::SetHeld<KOVACamera>(KOVACamera*&, KOVACamera*);
template void KOVALayer::SetHeld<KOVAViewport>(KOVAViewport*&, KOVAViewport*);
template void KOVALayer::SetHeld<KOVALayerDebugDrawable>(KOVALayerDebugDrawable*&, KOVALayerDebugDrawable*);

//----------------------------------------------------------------//
// Matrices and conversions

USMetaMatrix4x4<float> KOVALayer::GetViewMatrix() const {
	USMetaMatrix4x4<float> view;
	if (!mCamera) {
		view.Ident();
		return view;
	}
	view = mCamera->GetViewMatrix();
	view.m[USMetaMatrix4x4<float>::C3_R0] *= mParallax.mX;
	view.m[USMetaMatrix4x4<float>::C3_R1] *= mParallax.mY;
	view.m[USMetaMatrix4x4<float>::C3_R2] *= mParallax.mZ;
	return view;
}

USMetaMatrix4x4<float> KOVALayer::GetProjMatrix() const {
	if (mCamera && mViewport) return mCamera->GetProjMatrix(*mViewport);
	if (mViewport) return mViewport->GetProjMatrix();
	USMetaMatrix4x4<float> proj;
	proj.Ident();
	return proj;
}

USMetaMatrix4x4<float> KOVALayer::GetBillboardMatrix() const {
	if (mCamera) return mCamera->GetBillboardMatrix();
	USMetaMatrix4x4<float> mtx;
	mtx.Ident();
	return mtx;
}

USMetaMatrix4x4<float> KOVALayer::GetSceneToWndMatrix() const {
	USMetaMatrix4x4<float> own;
	own.Init(mLocalToWorld);
	if (!mViewport) return own;
	USMetaMatrix4x4<float> mtx;
	mtx.Multiply(GetViewMatrix(), GetProjMatrix());
	mtx.Multiply(mtx, mViewport->GetNormToWndMatrix());
	mtx.Multiply(mtx, own);
	return mtx;
}

void KOVALayer::WndToWorld(const USMetaVec3D<float>& wnd, USMetaVec3D<float>& world,
                           USMetaVec3D<float>& direction) const {
	USMetaMatrix4x4<float> inverse;
	inverse.Inverse(GetSceneToWndMatrix());
	USMetaVec4D<float> p(wnd.mX, wnd.mY, wnd.mZ, 1.0f);
	USMetaVec4D<float> q(wnd.mX, wnd.mY, wnd.mZ + 0.1f, 1.0f);
	inverse.Transform(p);
	inverse.Transform(q);
	world.Init(p.mX / p.mW, p.mY / p.mW, p.mZ / p.mW);
	direction.Init(q.mX / q.mW - world.mX, q.mY / q.mW - world.mY, q.mZ / q.mW - world.mZ);
	float length = std::sqrt(direction.mX * direction.mX + direction.mY * direction.mY + direction.mZ * direction.mZ);
	if (length > 0.0f) direction.Init(direction.mX / length, direction.mY / length, direction.mZ / length);
}

USMetaVec3D<float> KOVALayer::WorldToWnd(const USMetaVec3D<float>& world) const {
	USMetaVec4D<float> p(world.mX, world.mY, world.mZ, 1.0f);
	GetSceneToWndMatrix().Transform(p);
	return USMetaVec3D<float>(p.mX / p.mW, p.mY / p.mW, p.mZ / p.mW);
}

float KOVALayer::GetFitting(const USMetaRect<float>& rect, float xPad, float yPad) const {
	if (!mCamera || !mViewport) return 1.0f;
	const USMetaRect<float>& view = mViewport->GetRect();
	float xScale = (view.Width() - 2.0f * xPad) / rect.Width();
	float yScale = (view.Height() - 2.0f * yPad) / rect.Height();
	return std::min(xScale, yScale);
}

uint32_t KOVALayer::MeasureLocalBounds(USBox& bounds) {
	if (!mViewport) return BOUNDS_EMPTY;
	const USMetaRect<float>& rect = mViewport->GetRect();
	bounds.Init(rect.mXMin, rect.mYMax, rect.mXMax, rect.mYMin, 0.0f, 0.0f);
	bounds.Bless();
	return BOUNDS_OK;
}

KOVAPartition* KOVALayer::AffirmPartition() {
	if (mDrawnPartition) return mDrawnPartition;
	KOVAPartition* partition = new KOVAPartition();
	SetDrawnPartition(partition);
	// Bound at once, so it lives under the collector like one a script made; while the state
	// closes (a finalizer inserting a prop) the layer alone keeps it.
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return partition;
	KOVALuaStateGuard state(runtime->GetMainState());
	partition->PushBoundUserdata(state);
	return partition;
}

//----------------------------------------------------------------//
// Drawing

void KOVALayer::RenderLayer() {
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (!device || !IsVisible() || !mViewport || mRendering) return;

	// Scripts called back while the layer draws must not free it or what it walks.
	AddRef();
	mRendering = true;
	++sDrawDepth;
	SavedDeviceState saved(*device);
	KOVAViewport* viewport = mViewport;
	KOVACamera* camera = mCamera;
	KOVAPartition* partition = mDrawnPartition;
	KOVALayerDebugDrawable* debugViews[2] = {mShowDebugLines ? mCpSpace : nullptr, mShowDebugLines ? mBox2DWorld : nullptr};
	KOVALuaObject* kept[] = {viewport, camera, partition, debugViews[0], debugViews[1]};
	for (KOVALuaObject* object : kept) {
		if (object) object->AddRef();
	}

	device->ResetState();
	DrawTimer timer;

	USMetaMatrix4x4<float> own;
	own.Init(mLocalToWorld);
	const USMetaRect<float>& rect = viewport->GetRect();
	const float corners[4][2] = {{rect.mXMin, rect.mYMin}, {rect.mXMax, rect.mYMin}, {rect.mXMax, rect.mYMax}, {rect.mXMin, rect.mYMax}};
	USMetaRect<float> wnd;
	wnd.Init(0.0f, 0.0f, 0.0f, 0.0f);
	for (int i = 0; i < 4; ++i) {
		USMetaVec4D<float> p(corners[i][0], corners[i][1], 0.0f, 1.0f);
		own.Transform(p);
		USMetaVec2D<float> point(p.mX / p.mW, p.mY / p.mW);
		if (i == 0) {
			wnd.Init(point);
		} else {
			wnd.Grow(point);
		}
	}
	device->SetViewport(wnd.mXMin, wnd.mXMax, wnd.mYMin, wnd.mYMax);
	device->SetScissorRect(wnd.mXMin, wnd.mXMax, wnd.mYMin, wnd.mYMax);
	ClearSurface();

	USMetaMatrix4x4<float> view = GetViewMatrix();
	USMetaMatrix4x4<float> proj = GetProjMatrix();
	auto loadMatrices = [&] {
		device->SetVertexTransformIdentity(KOVAGfxDevice::VTX_WORLD_TRANSFORM);
		device->SetVertexTransform(KOVAGfxDevice::VTX_VIEW_TRANSFORM, view);
		device->SetVertexTransform(KOVAGfxDevice::VTX_PROJ_TRANSFORM, proj);
	};
	loadMatrices();
	device->SetBillboardMatrix(GetBillboardMatrix());
	device->UpdateViewVolume();

	for (KOVALayerDebugDrawable* debugView : debugViews) {
		if (!debugView) continue;
		debugView->DrawDebug();
		device->Flush();
	}
	if (debugViews[0] || debugViews[1]) loadMatrices();

	if (partition) {
		KOVAPartitionResultLease lease;
		KOVAPartitionResultList& results = lease.List();
		uint32_t count = mPartitionCull2D
		                     ? partition->QueryBox(results, nullptr, device->GetViewVolume().mBounds, 3)
		                     : partition->QueryViewVolume(results, nullptr, device->GetViewVolume(), 3);
		timer.Mark();
		if (count) {
			results.MakeSortKeys(mSortMode, mSortScale[0], mSortScale[1], mSortScale[2], mSortScale[3]);
			timer.Mark();
			results.SortResults(mSortMode);
			timer.Mark();
			const KOVAPartitionResult* sorted = results.GetCursor();
			// A script called while drawing may drop props from the partition: the partition
			// keeps them alive until the walk ends (every result comes from it).
			partition->BeginWalk();

			USColorVec ambient = GetResultingColor();
			// Most sprites draw with the state the one before them left: a run of them
			// writes their quads alone.
			KOVASpriteRun run(*device);
			for (uint32_t i = 0; i < count; ++i) {
				device->SetAmbientColorVec(ambient);
				KOVAProp* prop = sorted[i].mProp;
				if (run.Draw(*prop)) continue;
				prop->RenderProp(*device, sorted[i].mSubItem);
				run.Begin(*prop, i + 1 < count ? sorted[i + 1].mProp : nullptr);
			}
			timer.Mark();
			if (mShowDebugLines) {
				device->SetAmbientColor(1.0f, 1.0f, 1.0f, 1.0f);
				KOVADraw::BindVectorPresets();
				for (uint32_t i = 0; i < count; ++i) sorted[i].mProp->RenderDebug();
			}
			partition->EndWalk();
		}
	}
	device->Flush();

	--sDrawDepth;
	// The outermost layer leaves its state for the frame buffer; one drawn inside another
	// puts the outer layer's back.
	if (sDrawDepth > 0) saved.Restore(*device);
	for (KOVALuaObject* object : kept) {
		if (object) object->DropRef();
	}
	mRendering = false;
	DropRef();
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVALayer : KOVAProp, KOVAClearableView
/// Area: Scene
/// A set of props drawn together into a viewport, seen through an optional camera, sorted by a sort mode; put layers in a frame buffer's render table to show them. A layer is itself a prop, so it can be placed in another layer. Without a viewport it draws nothing.
/// Made by: KOVALayer.new()
/// Constant: SORT_NONE: props in the order the partition gives them
/// Constant: SORT_ISO: isometric order
/// Constants: SORT_PRIORITY_ASCENDING, SORT_PRIORITY_DESCENDING: by the props' priority (the default is ascending)
/// Constants: SORT_X_ASCENDING, SORT_X_DESCENDING, SORT_Y_ASCENDING, SORT_Y_DESCENDING, SORT_Z_ASCENDING, SORT_Z_DESCENDING: by world location on one axis
/// Constants: SORT_VECTOR_ASCENDING, SORT_VECTOR_DESCENDING: by x, y, z and priority weighted with the sort scale
/// Example:
///     local viewport = KOVAViewport.new()
///     viewport:setSize(320, 480)
///     viewport:setScale(320, 480)
///     local layer = KOVALayer.new()
///     layer:setViewport(viewport)
///     KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer })
///     layer:insertProp(prop)
void KOVALayer::FillClassTable(KOVALuaState& state) {
	KOVAProp::FillClassTable(state);
	PublishClassMembers(state);
	const struct {
		const char* mName;
		uint32_t mValue;
	} modes[] = {
		{"SORT_NONE", KOVAPartitionResultList::SORT_NONE},
		{"SORT_ISO", KOVAPartitionResultList::SORT_ISO},
		{"SORT_PRIORITY_ASCENDING", KOVAPartitionResultList::SORT_PRIORITY_ASCENDING},
		{"SORT_PRIORITY_DESCENDING", KOVAPartitionResultList::SORT_PRIORITY_DESCENDING},
		{"SORT_X_ASCENDING", KOVAPartitionResultList::SORT_X_ASCENDING},
		{"SORT_X_DESCENDING", KOVAPartitionResultList::SORT_X_DESCENDING},
		{"SORT_Y_ASCENDING", KOVAPartitionResultList::SORT_Y_ASCENDING},
		{"SORT_Y_DESCENDING", KOVAPartitionResultList::SORT_Y_DESCENDING},
		{"SORT_Z_ASCENDING", KOVAPartitionResultList::SORT_Z_ASCENDING},
		{"SORT_Z_DESCENDING", KOVAPartitionResultList::SORT_Z_DESCENDING},
		{"SORT_VECTOR_ASCENDING", KOVAPartitionResultList::SORT_VECTOR_ASCENDING},
		{"SORT_VECTOR_DESCENDING", KOVAPartitionResultList::SORT_VECTOR_DESCENDING},
	};
	for (const auto& mode : modes) state.SetField(-1, mode.mName, mode.mValue);
}

void KOVALayer::FillMethodTable(KOVALuaState& state) {
	KOVAProp::FillMethodTable(state);
	PublishMethods(state);
	luaL_Reg regTable[] = {
		{"clear", _clear},
		{"getFitting", _getFitting},
		{"getPartition", _getPartition},
		{"getSortMode", _getSortMode},
		{"getSortScale", _getSortScale},
		{"insertProp", _insertProp},
		{"removeProp", _removeProp},
		{"setBox2DWorld", _setBox2DWorld},
		{"setCamera", _setCamera},
		{"setCpSpace", _setCpSpace},
		{"setParallax", _setParallax},
		{"setPartition", _setPartition},
		{"setPartitionCull2D", _setPartitionCull2D},
		{"setSortMode", _setSortMode},
		{"setSortScale", _setSortScale},
		{"setViewport", _setViewport},
		{"showDebugLines", _showDebugLines},
		{"wndToWorld", _wndToWorld},
		{"worldToWnd", _worldToWnd},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: layer:clear() -> nil
/// Removes every prop from the layer's partition.
int KOVALayer::_clear(lua_State* L) {
	KOVA_LUA_SETUP(KOVALayer, "U")
	if (self->mDrawnPartition) self->mDrawnPartition->Clear();
	return 0;
}

/// Lua: layer:getFitting(x0: number, y0: number, x1: number, y1: number, [xPad: number = 0], [yPad: number = 0]) -> x: number, y: number, scale: number
/// Returns the centre of the world rectangle and the camera scale at which it, padded, fits the viewport (1 without camera or viewport).
/// Param: x0: the x of one corner of the rectangle, in world units
/// Param: y0: the y of one corner of the rectangle, in world units
/// Param: x1: the x of the opposite corner, in world units
/// Param: y1: the y of the opposite corner, in world units
/// Param: xPad: margin kept free on the left and right, in viewport units; absent means 0
/// Param: yPad: margin kept free at the top and bottom, in viewport units; absent means 0
/// Return: x: the x of the rectangle's centre, in world units
/// Return: y: the y of the rectangle's centre, in world units
/// Return: scale: the smaller ratio of padded viewport size to rectangle size; 1 without camera or viewport
int KOVALayer::_getFitting(lua_State* L) {
	KOVA_LUA_SETUP(KOVALayer, "UNNNN")
	float x0 = state.GetFloat(2, 0.0f);
	float y0 = state.GetFloat(3, 0.0f);
	float x1 = state.GetFloat(4, 0.0f);
	float y1 = state.GetFloat(5, 0.0f);
	USMetaRect<float> rect;
	rect.Init(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
	float scale = self->GetFitting(rect, state.GetFloat(6, 0.0f), state.GetFloat(7, 0.0f));
	state.PushFloat((rect.mXMin + rect.mXMax) * 0.5f);
	state.PushFloat((rect.mYMin + rect.mYMax) * 0.5f);
	state.PushFloat(scale);
	return 3;
}

/// Lua: layer:getPartition() -> partition: KOVAPartition?
/// Returns the partition holding the layer's props, or nothing before one was set or made by insertProp.
/// Return: partition: the partition of the layer's props; nil before one is set or made
int KOVALayer::_getPartition(lua_State* L) {
	KOVA_LUA_SETUP(KOVALayer, "U")
	if (!self->mDrawnPartition) return 0;
	self->mDrawnPartition->PushBoundUserdata(state);
	return 1;
}

/// Lua: layer:getSortMode() -> mode: integer
/// Returns the sort mode (a SORT_ constant).
/// Return: mode: the SORT_ constant props are drawn in order of
int KOVALayer::_getSortMode(lua_State* L) {
	KOVA_LUA_SETUP(KOVALayer, "U")
	state.PushDouble((double)self->mSortMode);
	return 1;
}

/// Lua: layer:getSortScale() -> x: number, y: number, priority: number
/// Returns the weights of x, y and priority used by the vector sorts.
/// Return: x: the weight of the x coordinate in the vector sorts
/// Return: y: the weight of the y coordinate in the vector sorts
/// Return: priority: the weight of the priority in the vector sorts
int KOVALayer::_getSortScale(lua_State* L) {
	KOVA_LUA_SETUP(KOVALayer, "U")
	state.PushFloat(self->mSortScale[0]);
	state.PushFloat(self->mSortScale[1]);
	state.PushFloat(self->mSortScale[3]);
	return 3;
}

/// Lua: layer:insertProp(prop: KOVAProp) -> nil
/// Adds a prop to the layer (making its partition on first use); a prop is in one layer at a time. The layer itself, or a layer that draws this one, is refused.
/// Param: prop: the prop to add to the layer
int KOVALayer::_insertProp(lua_State* L) {
	KOVA_LUA_SETUP(KOVALayer, "UU")
	KOVAProp* prop = state.GetLuaObject<KOVAProp>(2, true);
	if (!prop || prop == static_cast<KOVAProp*>(self)) return 0;
	// The partition refuses a layer that would then draw this one.
	self->AffirmPartition()->AddProp(*prop);
	prop->RequestUpdate();
	return 0;
}

/// Lua: layer:removeProp(prop: KOVAProp) -> nil
/// Takes a prop out of the layer; one not in it changes nothing.
/// Param: prop: the prop to take out of the layer
int KOVALayer::_removeProp(lua_State* L) {
	KOVA_LUA_SETUP(KOVALayer, "UU")
	KOVAProp* prop = state.GetLuaObject<KOVAProp>(2, true);
	if (!prop || prop == static_cast<KOVAProp*>(self) || !self->mDrawnPartition) return 0;
	self->mDrawnPartition->DropProp(*prop);
	prop->RequestUpdate();
	return 0;
}

/// Lua: layer:setBox2DWorld([world: KOVABox2DWorld]) -> nil
/// Draws the world's debug view over the layer's props while showDebugLines is on; nil drops it.
/// Param: world: the Box2D world whose debug view is drawn; nil drops it
int KOVALayer::_setBox2DWorld(lua_State* L) {
	KOVA_LUA_SETUP(KOVALayer, "U")
	self->SetBox2DWorld(state.GetLuaObject<KOVALayerDebugDrawable>(2, true));
	return 0;
}

/// Lua: layer:setCamera([camera: KOVACamera]) -> nil
/// Sets the camera the layer is seen through; nil shows the world from the origin.
/// Param: camera: the camera to see through; nil views from the origin
int KOVALayer::_setCamera(lua_State* L) {
	KOVA_LUA_SETUP(KOVALayer, "U")
	self->SetCamera(state.GetLuaObject<KOVACamera>(2, true));
	return 0;
}

/// Lua: layer:setCpSpace([space: KOVACpSpace]) -> nil
/// Draws the space's debug view over the layer's props while showDebugLines is on; nil drops it.
/// Param: space: the Chipmunk space whose debug view is drawn; nil drops it
int KOVALayer::_setCpSpace(lua_State* L) {
	KOVA_LUA_SETUP(KOVALayer, "U")
	self->SetCpSpace(state.GetLuaObject<KOVALayerDebugDrawable>(2, true));
	return 0;
}

/// Lua: layer:setParallax([x: number = 1], [y: number = 1], [z: number = 1]) -> nil
/// Scales how far the camera's movement moves this layer, per axis: below 1 for distant backgrounds, 0 for a fixed one.
/// Param: x: the share of the camera's x movement applied; absent means 1
/// Param: y: the share of the camera's y movement applied; absent means 1
/// Param: z: the share of the camera's z movement applied; absent means 1
int KOVALayer::_setParallax(lua_State* L) {
	KOVA_LUA_SETUP(KOVALayer, "U")
	self->SetParallax(state.GetFloat(2, 1.0f), state.GetFloat(3, 1.0f), state.GetFloat(4, 1.0f));
	return 0;
}

/// Lua: layer:setPartition([partition: KOVAPartition]) -> nil
/// Sets the partition whose props the layer draws; nil clears it. One that would draw the layer inside itself logs a line and changes nothing.
/// Param: partition: the partition whose props are drawn; nil clears it
int KOVALayer::_setPartition(lua_State* L) {
	KOVA_LUA_SETUP(KOVALayer, "U")
	if (!self->SetDrawnPartition(state.GetLuaObject<KOVAPartition>(2, true))) {
		LogPrintf("KOVALayer:setPartition: refused, the layer would be drawn inside itself\n");
	}
	return 0;
}

/// Lua: layer:setPartitionCull2D([cull2D: boolean = false]) -> nil
/// true finds the props to draw by the view's bounding box only (faster for flat 2D scenes); false by the full view volume.
/// Param: cull2D: true to cull by the bounding box only; absent means false
int KOVALayer::_setPartitionCull2D(lua_State* L) {
	KOVA_LUA_SETUP(KOVALayer, "U")
	self->mPartitionCull2D = state.GetBool(2, false);
	return 0;
}

/// Lua: layer:setSortMode([mode: integer = KOVALayer.SORT_PRIORITY_ASCENDING]) -> nil
/// Sets the order props are drawn in (a SORT_ constant).
/// Param: mode: a SORT_ constant; absent means SORT_PRIORITY_ASCENDING
int KOVALayer::_setSortMode(lua_State* L) {
	KOVA_LUA_SETUP(KOVALayer, "U")
	self->mSortMode = state.GetUInt(2, KOVAPartitionResultList::SORT_PRIORITY_ASCENDING);
	return 0;
}

/// Lua: layer:setSortScale([x: number = 0], [y: number = 0], [z: number = 0], [priority: number = 1]) -> nil
/// Sets the weights of the vector sorts: the key is x times the x weight plus y, z and priority likewise.
/// Param: x: the weight of the x coordinate; absent means 0
/// Param: y: the weight of the y coordinate; absent means 0
/// Param: z: the weight of the z coordinate; absent means 0
/// Param: priority: the weight of the priority; absent means 1
int KOVALayer::_setSortScale(lua_State* L) {
	KOVA_LUA_SETUP(KOVALayer, "U")
	self->mSortScale[0] = state.GetFloat(2, 0.0f);
	self->mSortScale[1] = state.GetFloat(3, 0.0f);
	self->mSortScale[2] = state.GetFloat(4, 0.0f);
	self->mSortScale[3] = state.GetFloat(5, 1.0f);
	return 0;
}

/// Lua: layer:setViewport([viewport: KOVAViewport]) -> nil
/// Sets the viewport the layer draws into; without one it draws nothing.
/// Param: viewport: the viewport drawn into; nil draws nothing
int KOVALayer::_setViewport(lua_State* L) {
	KOVA_LUA_SETUP(KOVALayer, "U")
	self->SetViewport(state.GetLuaObject<KOVAViewport>(2, true));
	return 0;
}

/// Lua: layer:showDebugLines([show: boolean = true]) -> nil
/// Turns the layer's debug drawing on or off (off at first): the props' outlines in the styles KOVADebugLines shows, and the physics debug views set with setBox2DWorld and setCpSpace.
/// Param: show: true turns debug drawing on; absent means true
int KOVALayer::_showDebugLines(lua_State* L) {
	KOVA_LUA_SETUP(KOVALayer, "U")
	self->ShowDebugLines(state.GetBool(2, true));
	return 0;
}

/// Lua: layer:wndToWorld(x: number, y: number, [z: number = 0]) -> x: number, y: number, z: number, dx: number, dy: number, dz: number
/// Converts a window point (pixels, y down) to the layer's world coordinates, with the world direction in which window depth grows.
/// Param: x: the x of the window point, in pixels from the left
/// Param: y: the y of the window point, in pixels from the top
/// Param: z: the window depth of the point; absent means 0
/// Return: x: the x of the world point, in world units
/// Return: y: the y of the world point, in world units
/// Return: z: the z of the world point, in world units
/// Return: dx: the x of the unit direction in which window depth grows
/// Return: dy: the y of the unit direction in which window depth grows
/// Return: dz: the z of the unit direction in which window depth grows
int KOVALayer::_wndToWorld(lua_State* L) {
	KOVA_LUA_SETUP(KOVALayer, "UNN")
	USMetaVec3D<float> wnd(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f));
	USMetaVec3D<float> world;
	USMetaVec3D<float> direction;
	self->WndToWorld(wnd, world, direction);
	state.PushFloat(world.mX);
	state.PushFloat(world.mY);
	state.PushFloat(world.mZ);
	state.PushFloat(direction.mX);
	state.PushFloat(direction.mY);
	state.PushFloat(direction.mZ);
	return 6;
}

/// Lua: layer:worldToWnd(x: number, y: number, [z: number = 0]) -> x: number, y: number, z: number
/// Converts a point in the layer's world coordinates to window pixels (y down).
/// Param: x: the x of the world point, in world units
/// Param: y: the y of the world point, in world units
/// Param: z: the z of the world point; absent means 0
/// Return: x: the x in the window, in pixels from the left
/// Return: y: the y in the window, in pixels from the top
/// Return: z: the point's window depth
int KOVALayer::_worldToWnd(lua_State* L) {
	KOVA_LUA_SETUP(KOVALayer, "UNN")
	USMetaVec3D<float> wnd = self->WorldToWnd(
	    USMetaVec3D<float>(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f)));
	state.PushFloat(wnd.mX);
	state.PushFloat(wnd.mY);
	state.PushFloat(wnd.mZ);
	return 3;
}
