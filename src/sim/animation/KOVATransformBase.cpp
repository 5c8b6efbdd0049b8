// KOVATransformBase.cpp: the world attributes and world getters read from the matrices.
#include <sim/animation/KOVATransformBase.h>
#include <core/lua/KOVABinding.h>
#include <core/math/USTrig.h>
#include <cmath>

using Attr = KOVAAttrRecord;

KOVATransformBase::KOVATransformBase() {
	RTTI_BEGIN(KOVATransformBase)
		RTTI_EXTEND(KOVANode)
	RTTI_END
	mLocalToWorld.Ident();
}

KOVATransformBase::~KOVATransformBase() {}

USMetaAffine3D<float>& KOVATransformBase::WorldToLocalForWrite() {
	if (!mWorldToLocal) {
		mWorldToLocal = std::make_unique<USMetaAffine3D<float>>();
		mWorldToLocal->Ident();
	}
	return *mWorldToLocal;
}

const USMetaAffine3D<float>& KOVATransformBase::WorldToModelMatrix() const {
	static const USMetaAffine3D<float> identity = [] {
		USMetaAffine3D<float> m;
		m.Ident();
		return m;
	}();
	return mWorldToLocal ? *mWorldToLocal : identity;
}

float KOVATransformBase::GetWorldZRot() const {
	// The arguments stand in this order on purpose: scripts rely on the 90 - t reading.
	return (float)(std::atan2(mLocalToWorld.m[0], mLocalToWorld.m[1]) * USTrig::R2D);
}

USMetaVec3D<float> KOVATransformBase::GetWorldDir() const {
	const float* m = mLocalToWorld.m;
	USMetaVec3D<float> dir(m[0], m[1], m[2]);
	float length = dir.Length();
	if (length != 0.0f) dir.Scale(1.0f / length);
	return dir;
}

bool KOVATransformBase::AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) {
	uint32_t index = UnpackAttrID<KOVATransformBase>(attrID);
	if (index >= TOTAL_BASE_ATTRS) return KOVANode::AccessAttribute(attrID, attr, op);

	// Read only: set and add change nothing; only get produces a value.
	attr.mFlags = Attr::ATTR_READ;
	if (op != Attr::ATTR_GET) return true;

	const float* m = mLocalToWorld.m;
	switch (index) {
		case ATTR_WORLD_X_LOC: attr.SetValue<float>(m[9]); break;
		case ATTR_WORLD_Y_LOC: attr.SetValue<float>(m[10]); break;
		case ATTR_WORLD_Z_LOC: attr.SetValue<float>(m[11]); break;
		case ATTR_WORLD_Z_ROT: attr.SetValue<float>(GetWorldZRot()); break;
		case ATTR_WORLD_X_SCL:
		case ATTR_WORLD_Y_SCL:
		case ATTR_WORLD_Z_SCL: {
			USMetaVec3D<float> stretch = mLocalToWorld.GetStretch();
			float values[3] = {stretch.mX, stretch.mY, stretch.mZ};
			attr.SetValue<float>(values[index - ATTR_WORLD_X_SCL]);
			break;
		}
		case TRANSFORM_TRAIT: attr.SetValue<MatrixPtr>(&mLocalToWorld); break;
		default: break;
	}
	return true;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua type: KOVATransformBase : KOVANode
/// Area: Simulation
/// The base of nodes with a place in the world (transforms, props, cameras): it keeps the local-to-world matrix its subclass builds and answers where the node ends up in world space.
/// Made by: KOVATransform.new(), KOVAProp.new(), KOVACamera.new() and other subclasses
/// Constants: ATTR_WORLD_X_LOC, ATTR_WORLD_Y_LOC, ATTR_WORLD_Z_LOC: attribute ids of the world location (read only)
/// Constant: ATTR_WORLD_Z_ROT: attribute id of the world rotation about z, in degrees (read only)
/// Constants: ATTR_WORLD_X_SCL, ATTR_WORLD_Y_SCL, ATTR_WORLD_Z_SCL: attribute ids of the world scale (read only)
/// Constant: TRANSFORM_TRAIT: attribute id of the whole local-to-world matrix, the source a child's INHERIT_TRANSFORM links to
void KOVATransformBase::FillClassTable(KOVALuaState& state) {
	KOVANode::FillClassTable(state);
	state.SetField(-1, "ATTR_WORLD_X_LOC", AttrID(ATTR_WORLD_X_LOC));
	state.SetField(-1, "ATTR_WORLD_Y_LOC", AttrID(ATTR_WORLD_Y_LOC));
	state.SetField(-1, "ATTR_WORLD_Z_LOC", AttrID(ATTR_WORLD_Z_LOC));
	state.SetField(-1, "ATTR_WORLD_Z_ROT", AttrID(ATTR_WORLD_Z_ROT));
	state.SetField(-1, "ATTR_WORLD_X_SCL", AttrID(ATTR_WORLD_X_SCL));
	state.SetField(-1, "ATTR_WORLD_Y_SCL", AttrID(ATTR_WORLD_Y_SCL));
	state.SetField(-1, "ATTR_WORLD_Z_SCL", AttrID(ATTR_WORLD_Z_SCL));
	state.SetField(-1, "TRANSFORM_TRAIT", AttrID(TRANSFORM_TRAIT));
}

void KOVATransformBase::FillMethodTable(KOVALuaState& state) {
	KOVANode::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"getWorldDir", _getWorldDir},
		{"getWorldLoc", _getWorldLoc},
		{"getWorldRot", _getWorldRot},
		{"getWorldScl", _getWorldScl},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: transform:getWorldDir() -> x: number, y: number, z: number
/// Returns the direction the node's local x axis points to in world space, as a unit vector.
/// Return: x: the x of the unit vector along the local x axis, in world space
/// Return: y: the y of the unit vector along the local x axis, in world space
/// Return: z: the z of the unit vector along the local x axis, in world space
int KOVATransformBase::_getWorldDir(lua_State* L) {
	KOVA_LUA_SETUP(KOVATransformBase, "U")
	USMetaVec3D<float> dir = self->GetWorldDir();
	state.PushFloat(dir.mX);
	state.PushFloat(dir.mY);
	state.PushFloat(dir.mZ);
	return 3;
}

/// Lua: transform:getWorldLoc() -> x: number, y: number, z: number
/// Returns the node's origin in world coordinates, as of its last update.
/// Return: x: the x of the node's origin, in world units
/// Return: y: the y of the node's origin, in world units
/// Return: z: the z of the node's origin, in world units
int KOVATransformBase::_getWorldLoc(lua_State* L) {
	KOVA_LUA_SETUP(KOVATransformBase, "U")
	const float* m = self->mLocalToWorld.m;
	state.PushFloat(m[9]);
	state.PushFloat(m[10]);
	state.PushFloat(m[11]);
	return 3;
}

/// Lua: transform:getWorldRot() -> degrees: number
/// Returns the node's rotation about z in world space, in degrees.
/// Return: degrees: the rotation about the z axis in world space, in degrees
int KOVATransformBase::_getWorldRot(lua_State* L) {
	KOVA_LUA_SETUP(KOVATransformBase, "U")
	state.PushFloat(self->GetWorldZRot());
	return 1;
}

/// Lua: transform:getWorldScl() -> x: number, y: number, z: number
/// Returns the node's scale in world space (the lengths of the matrix's axes).
/// Return: x: the world scale along the x axis (1 is unscaled)
/// Return: y: the world scale along the y axis (1 is unscaled)
/// Return: z: the world scale along the z axis (1 is unscaled)
int KOVATransformBase::_getWorldScl(lua_State* L) {
	KOVA_LUA_SETUP(KOVATransformBase, "U")
	USMetaVec3D<float> stretch = self->mLocalToWorld.GetStretch();
	state.PushFloat(stretch.mX);
	state.PushFloat(stretch.mY);
	state.PushFloat(stretch.mZ);
	return 3;
}
