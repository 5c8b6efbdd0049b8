// KOVATransformBase.h: a dependency-graph node that owns a local-to-world and a
// world-to-local matrix and answers the read-only world attributes from them. Transforms
// fill the matrices from their own members; physics bodies fill them from their bodies.
#pragma once
#include <sim/nodes/KOVANode.h>
#include <core/math/USMetaAffine3D.h>
#include <memory>

/// What a frame touches: each update writes mLocalToWorld, which the prop's bounds and its
/// draw read; world-to-local is read only by picking, grids and cameras, through
/// WorldToModelMatrix, so a transform may make it when it is first read after an update. It
/// lives in a block of its own, made by its first write, so that the fields a frame reads
/// lie together and an object never read back into its model space does not carry it.
class KOVATransformBase : public virtual KOVANode {
	friend struct KOVALayoutFacts;  ///< the layout test

	static int _getWorldDir(lua_State* L);
	static int _getWorldLoc(lua_State* L);
	static int _getWorldRot(lua_State* L);
	static int _getWorldScl(lua_State* L);

protected:
	/// Identity until the first update; rewritten by every update.
	USMetaAffine3D<float> mLocalToWorld;

	/// World-to-local for a subclass that fills it itself, made (the identity) by the first call.
	USMetaAffine3D<float>& WorldToLocalForWrite();

private:
	/// The inverse of mLocalToWorld (a copy of it when it is singular), as the subclass last
	/// wrote it; null before its first write, when it reads as the identity. Read through
	/// WorldToModelMatrix only. Owned.
	std::unique_ptr<USMetaAffine3D<float>> mWorldToLocal;

public:
	/// The value type of "TRANSFORM_TRAIT" and of the inheritance links that read it.
	using MatrixPtr = USMetaAffine3D<float>*;

	/// Attribute indices (ids carry the type id of KOVATransformBase).
	enum : uint32_t {
		ATTR_WORLD_X_LOC = 0,
		ATTR_WORLD_Y_LOC,
		ATTR_WORLD_Z_LOC,
		ATTR_WORLD_Z_ROT,
		ATTR_WORLD_X_SCL,
		ATTR_WORLD_Y_SCL,
		ATTR_WORLD_Z_SCL,
		TRANSFORM_TRAIT,
		TOTAL_BASE_ATTRS,
	};

	/// The attribute id of a base index.
	static uint32_t AttrID(uint32_t index) { return PackAttrID<KOVATransformBase>(index); }

	KOVATransformBase();
	~KOVATransformBase() override;

	/// The local-to-world matrix as the last update left it.
	const USMetaAffine3D<float>& ModelToWorldMatrix() const { return mLocalToWorld; }
	/// The world-to-local matrix of the last update.
	virtual const USMetaAffine3D<float>& WorldToModelMatrix() const;

	/// World z rotation in degrees as the engine has always read it: atan2(element 0,
	/// element 1), so an unrotated transform reads 90 and a z rotation of t reads 90 - t.
	float GetWorldZRot() const;
	/// Column 0 of local-to-world divided by its length (unchanged when the length is 0).
	USMetaVec3D<float> GetWorldDir() const;

	/// The read-only world attributes; false for ids of other classes.
	bool AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) override;

	/// The node's constants, then the eight world attribute ids.
	void FillClassTable(KOVALuaState& state) override;
	/// The node's methods, then the four world getters.
	void FillMethodTable(KOVALuaState& state) override;
};
