// KOVACameraAnchor2D.cpp: the anchor's location update, its rectangle and its Lua methods.
#include <scene/camera/KOVACameraAnchor2D.h>
#include <sim/animation/KOVATransformBase.h>
#include <core/lua/KOVABinding.h>
#include <utility>

KOVACameraAnchor2D::KOVACameraAnchor2D() : mLoc(0.0f, 0.0f, 0.0f) {
	RTTI_BEGIN(KOVACameraAnchor2D)
		RTTI_EXTEND(KOVANode)
	RTTI_END
	mRect.Init(0.0f, 0.0f, 0.0f, 0.0f);
}

KOVACameraAnchor2D::~KOVACameraAnchor2D() {}

void KOVACameraAnchor2D::OnGraphUpdate() {
	if (!FindAttrLink(AttrID(INHERIT_LOC))) return;
	KOVATransformBase::MatrixPtr parent = GetLinkedValue<KOVATransformBase::MatrixPtr>(AttrID(INHERIT_LOC), nullptr);
	if (!parent) return;
	using Affine = USMetaAffine3D<float>;
	mLoc.Init(parent->m[Affine::C3_R0], parent->m[Affine::C3_R1], parent->m[Affine::C3_R2]);
}

USMetaRect<float> KOVACameraAnchor2D::GetRect() const {
	USMetaRect<float> rect;
	rect.mXMin = mRect.mXMin + mLoc.mX;
	rect.mXMax = mRect.mXMax + mLoc.mX;
	rect.mYMin = mRect.mYMin + mLoc.mY;
	rect.mYMax = mRect.mYMax + mLoc.mY;
	if (rect.mXMin > rect.mXMax) std::swap(rect.mXMin, rect.mXMax);
	if (rect.mYMin > rect.mYMax) std::swap(rect.mYMin, rect.mYMax);
	return rect;
}

void KOVACameraAnchor2D::SetParent(KOVANode* parent) {
	LinkAttribute(AttrID(INHERIT_LOC), parent, KOVATransformBase::AttrID(KOVATransformBase::TRANSFORM_TRAIT));
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVACameraAnchor2D : KOVANode
/// Area: Scene
/// A rectangle that a camera fitter keeps in view, following the location of a parent transform (a player's prop, say).
/// Made by: KOVACameraAnchor2D.new()
/// Constant: INHERIT_LOC: link destination taking the location from a parent's TRANSFORM_TRAIT (what setParent links)
void KOVACameraAnchor2D::FillClassTable(KOVALuaState& state) {
	KOVANode::FillClassTable(state);
	state.SetField(-1, "INHERIT_LOC", AttrID(INHERIT_LOC));
}

void KOVACameraAnchor2D::FillMethodTable(KOVALuaState& state) {
	KOVANode::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"setParent", _setParent},
		{"setRect", _setRect},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: anchor:setParent([parent: KOVANode]) -> nil
/// Makes the rectangle follow parent's world location; nil or a node without a transform drops the link.
/// Param: parent: the node whose world location the rectangle follows; nil drops the link
int KOVACameraAnchor2D::_setParent(lua_State* L) {
	KOVA_LUA_SETUP(KOVACameraAnchor2D, "U")
	self->SetParent(state.GetLuaObject<KOVANode>(2, true));
	return 0;
}

/// Lua: anchor:setRect(x0: number, y0: number, x1: number, y1: number) -> nil
/// Sets the rectangle to keep in view, in world units around the parent's location (reversed edges are swapped).
/// Param: x0: the x of one edge, in world units from the parent's location
/// Param: y0: the y of one edge, in world units from the parent's location
/// Param: x1: the x of the opposite edge, in world units from the parent's location
/// Param: y1: the y of the opposite edge, in world units from the parent's location
int KOVACameraAnchor2D::_setRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVACameraAnchor2D, "UNNNN")
	self->SetRect(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f), state.GetFloat(5, 0.0f));
	return 0;
}
