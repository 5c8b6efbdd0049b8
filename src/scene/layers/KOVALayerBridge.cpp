// KOVALayerBridge.cpp: the layer bridge's weak links, its update and its Lua method.
#include <scene/layers/KOVALayerBridge.h>
#include <scene/layers/KOVALayer.h>
#include <scene/camera/KOVACamera.h>
#include <core/math/USMetaMatrix4x4.h>
#include <core/lua/KOVABinding.h>

namespace {

/// True when the link is to go on to the next one: set and its object alive. A link whose
/// object is gone is emptied here (its canary reference released).
template <typename TYPE>
bool CheckLink(KOVAWeakPtr<TYPE>& link) {
	// The non-const read releases the canary of a destroyed object.
	return link.Get() != nullptr;
}

} // namespace

KOVALayerBridge::KOVALayerBridge() {
	RTTI_BEGIN(KOVALayerBridge)
		RTTI_EXTEND(KOVATransform)
	RTTI_END
}

KOVALayerBridge::~KOVALayerBridge() {
	// Released in the reverse order of the links.
	mDestCamera.Set(nullptr);
	mSourceCamera.Set(nullptr);
	mDestLayer.Set(nullptr);
	mSourceLayer.Set(nullptr);
	mTransform.Set(nullptr);
}

void KOVALayerBridge::Init(KOVATransformBase* transform, KOVALayer* sourceLayer, KOVALayer* destLayer) {
	SetDependentMember(mTransform, transform);
	SetDependentMember(mSourceLayer, sourceLayer);
	SetDependentMember(mDestLayer, destLayer);
}

void KOVALayerBridge::OnGraphUpdate() {
	if (!CheckLink(mTransform)) return;
	if (!CheckLink(mSourceLayer)) return;
	if (!CheckLink(mDestLayer)) return;
	KOVALayer* source = mSourceLayer.Get();
	KOVALayer* dest = mDestLayer.Get();
	// A layer does not follow its camera; the bridge does, and is scheduled by it.
	SetDependentMember(mSourceCamera, source->GetCamera());
	SetDependentMember(mDestCamera, dest->GetCamera());
	Carry(*mTransform.Get(), *source, *dest);
}

void KOVALayerBridge::Carry(KOVATransformBase& transform, KOVALayer& sourceLayer, KOVALayer& destLayer) {
	USMetaMatrix4x4<float> wndToDest;
	if (!wndToDest.Inverse(destLayer.GetSceneToWndMatrix())) return;  // a degenerate camera or viewport
	USMetaMatrix4x4<float> carried;
	carried.Init(transform.ModelToWorldMatrix());
	carried.Multiply(carried, sourceLayer.GetSceneToWndMatrix());
	carried.Multiply(carried, wndToDest);
	// Both layers' projections are undone again: what is left is affine (a perspective
	// camera in either layer leaves a projective part, which an affine matrix drops).
	for (int col = 0; col < 4; ++col) {
		for (int row = 0; row < 3; ++row) mLocalToWorld.m[col * 3 + row] = carried.m[col * 4 + row];
	}
	USMetaAffine3D<float>& worldToLocal = WorldToLocalForWrite();
	if (!worldToLocal.Inverse(mLocalToWorld)) worldToLocal = mLocalToWorld;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVALayerBridge : KOVATransform
/// Area: Scene
/// A transform that carries a transform seen in one layer into another layer's coordinates, so that, say, a HUD marker in a screen-fixed layer stays over a prop in a scrolling one; it follows both layers' cameras. It holds none of the three objects.
/// Made by: KOVALayerBridge.new()
/// Example:
///     local bridge = KOVALayerBridge.new()
///     bridge:init(enemyProp, worldLayer, hudLayer)
///     marker:setParent(bridge)
void KOVALayerBridge::FillClassTable(KOVALuaState& state) {
	KOVATransform::FillClassTable(state);
}

void KOVALayerBridge::FillMethodTable(KOVALuaState& state) {
	KOVATransform::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"init", _init},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: bridge:init(transform: KOVATransformBase, sourceLayer: KOVALayer, destLayer: KOVALayer) -> nil
/// Sets the transform to follow, the layer it is seen through and the layer it is carried into; changes nothing unless all three are of those classes.
/// Param: transform: the transform to follow
/// Param: sourceLayer: the layer the transform is seen through
/// Param: destLayer: the layer it is carried into
int KOVALayerBridge::_init(lua_State* L) {
	KOVA_LUA_SETUP(KOVALayerBridge, "UUUU")
	KOVATransformBase* transform = state.GetLuaObject<KOVATransformBase>(2, true);
	KOVALayer* sourceLayer = state.GetLuaObject<KOVALayer>(3, true);
	KOVALayer* destLayer = state.GetLuaObject<KOVALayer>(4, true);
	if (transform && sourceLayer && destLayer) self->Init(transform, sourceLayer, destLayer);
	return 0;
}
