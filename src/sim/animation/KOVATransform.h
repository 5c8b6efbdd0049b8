// KOVATransform.h: the editable transform: pivot, location, rotation in degrees about x, y
// and z, scale, a shear matrix and inheritance from a parent transform (its whole matrix
// or its location only). Setters store the members and schedule the node; the node update
// rebuilds both matrices. Props, cameras, layers and particle objects derive from it.
#pragma once
#include <sim/animation/KOVATransformBase.h>
#include <core/math/USMetaVec3D.h>
#include <core/math/USQuaternion.h>
#include <memory>

class KOVASerializer;
class KOVADeserializer;

/// What a frame touches of a moved transform: setters (and ease drivers) write mLoc; the update
/// reads mRot (the z wrap), mShear (a null test), mPiv, mScale and mRot against mLinearCache's
/// bits, and copies the cache's linear part with mLoc into local-to-world; no rebuild makes
/// world-to-local: its first read does, from local-to-world (mWorldToLocalLate). Those
/// members, the cache and its flags follow local-to-world and world-to-local's pointer
/// directly, then mShear: the update reads and writes only the object's first UPDATE_BYTES
/// bytes (tests/scene/props/LayoutTest.cpp checks it). The cache keeps its own copy of the
/// linear part because subclasses may write the matrices after a rebuild. The shear (null
/// for the identity) and the full rebuild (a rotation, scale, shear or parent change) are
/// apart.
class KOVATransform : public KOVATransformBase {
	friend struct KOVALayoutFacts;  ///< the layout test

public:
	/// The bytes from the object's start that an update reads and writes (the class comment).
	static constexpr size_t UPDATE_BYTES = 184;

	/// Attribute indices (ids carry the type id of KOVATransform).
	enum : uint32_t {
		ATTR_X_PIV = 0,
		ATTR_Y_PIV,
		ATTR_Z_PIV,
		ATTR_X_LOC,
		ATTR_Y_LOC,
		ATTR_Z_LOC,
		ATTR_X_ROT,
		ATTR_Y_ROT,
		ATTR_Z_ROT,
		ATTR_X_SCL,
		ATTR_Y_SCL,
		ATTR_Z_SCL,
		ATTR_ROTATE_QUAT,   ///< USQuaternion of the rotation; add composes a rotation change
		ATTR_TRANSLATE,     ///< USMetaVec3D<float>: the location
		INHERIT_LOC,        ///< link destination only: a parent's TRANSFORM_TRAIT
		INHERIT_TRANSFORM,  ///< link destination only: a parent's TRANSFORM_TRAIT
		TOTAL_ATTRS,
	};

protected:
	// Hot: every update of a moved transform reads these (setters write them).
	USMetaVec3D<float> mLoc;
	USMetaVec3D<float> mPiv;
	USMetaVec3D<float> mScale;
	/// Degrees. Each update wraps z into [0, 360); x and y are never wrapped.
	USMetaVec3D<float> mRot;

	/// The linear parts of the last rebuild without a parent and with an identity shear, and
	/// what they were made from (rotation and scale bit for bit, whether a pivot applied).
	/// A rebuild from the same inputs reuses them and carries only the location through, to
	/// the same bits as a full rebuild. Nothing needs to invalidate it: it is checked. Its
	/// flags (mLinearCacheFlags) lie after it, beside mWorldToLocalLate, where they fill what
	/// would be padding.
	struct LinearCache {
		enum : uint8_t {
			VALID = 1,
			PIVOTED = 2,
			/// The linear part before the pivot (whose translation it takes) was the same bits as
			/// local-to-world's; a pivoted rebuild from the cache needs it.
			UNPIVOTED_SAME = 8,
		};
		uint32_t mRotBits[3];   ///< bits of mRot (after the z wrap)
		uint32_t mScaleBits[3]; ///< bits of mScale
		float mLocalToWorld[9];
	};
	LinearCache mLinearCache;
	uint8_t mLinearCacheFlags = 0;  ///< LinearCache's flags
	/// True while world-to-local waits to be made from local-to-world: every rebuild leaves
	/// it to the next read (WorldToModelMatrix).
	bool mWorldToLocalLate = false;

	/// Shear, 3x3 in column order (column 0 is the image of the x axis); null stands for the
	/// identity (made on the first shear). Applied before scale and rotation; its setters
	/// schedule nothing. Owned.
	std::unique_ptr<float[]> mShear;

	/// Rebuilds the matrices; subclasses that override it call it first.
	void OnGraphUpdate() override;

	/// World-to-local for a subclass that writes both matrices after a rebuild: no longer
	/// made on its read.
	USMetaAffine3D<float>& WorldToLocalForWrite() {
		mWorldToLocalLate = false;
		return KOVATransformBase::WorldToLocalForWrite();
	}

public:
	/// World-to-local of the last update, made now if the update left it to its first read.
	const USMetaAffine3D<float>& WorldToModelMatrix() const override {
		if (mWorldToLocalLate) const_cast<KOVATransform*>(this)->MakeWorldToLocal();
		return KOVATransformBase::WorldToModelMatrix();
	}

private:
	/// The member of a float attribute index (ATTR_X_PIV to ATTR_Z_SCL).
	float& FloatMember(uint32_t index) {
		USMetaVec3D<float>& v = index < ATTR_X_LOC ? mPiv : index < ATTR_X_ROT ? mLoc : index < ATTR_X_SCL ? mRot : mScale;
		uint32_t axis = index % 3;
		return axis == 0 ? v.mX : axis == 1 ? v.mY : v.mZ;
	}
	/// The matrices from mLinearCache and the location (and pivot); false when the cache was
	/// made from other inputs.
	[[gnu::always_inline]] inline bool RebuildFromCache(bool pivoted);
	/// World-to-local, the inverse of local-to-world (a copy of it when it is singular);
	/// clears mWorldToLocalLate.
	void MakeWorldToLocal();
	/// RebuildMatrices after the z wrap: parents, the cache when it serves, else the whole
	/// construction. Never inlined into the short path.
	[[gnu::noinline]] void RebuildWrapped();

	/// The shear's entries to write, made (as the identity) on first use.
	float* ShearForWrite();

	/// True when linking this transform's parent to source would close a loop of parent links.
	bool WouldCycle(KOVANode* source);

	/// Lua surface for the eased and immediate moves and seeks (see the .cpp).
	enum MoveGroup : uint32_t { GROUP_LOC = 1, GROUP_PIV = 2, GROUP_ROT = 4, GROUP_SCL = 8 };
	static int MoveOrSeek(lua_State* L, uint32_t groups, bool seek);

	//----------------------------------------------------------------//
	static int _addLoc(lua_State* L);
	static int _addPiv(lua_State* L);
	static int _addRot(lua_State* L);
	static int _addScl(lua_State* L);
	static int _convQuatToRPY(lua_State* L);
	static int _convRPYToQuat(lua_State* L);
	static int _getLoc(lua_State* L);
	static int _getPiv(lua_State* L);
	static int _getRot(lua_State* L);
	static int _getScl(lua_State* L);
	static int _modelToWorld(lua_State* L);
	static int _move(lua_State* L);
	static int _moveLoc(lua_State* L);
	static int _movePiv(lua_State* L);
	static int _moveRot(lua_State* L);
	static int _moveScl(lua_State* L);
	static int _seek(lua_State* L);
	static int _seekLoc(lua_State* L);
	static int _seekPiv(lua_State* L);
	static int _seekRot(lua_State* L);
	static int _seekScl(lua_State* L);
	static int _setLoc(lua_State* L);
	static int _setParent(lua_State* L);
	static int _setPiv(lua_State* L);
	static int _setRot(lua_State* L);
	static int _setScl(lua_State* L);
	static int _setShear(lua_State* L);
	static int _setShearByX(lua_State* L);
	static int _setShearByY(lua_State* L);
	static int _setShearByZ(lua_State* L);
	static int _worldToModel(lua_State* L);

	// The compiled calls' entries (KOVALuaCompiledCalls): self's block and the numbers as the
	// Lua side settled them; 0 when done, 1 to leave the call to the C API version.
	static int CompiledSetLoc(void* block, double x, double y, double z);
	static int CompiledSetPiv(void* block, double x, double y, double z);
	static int CompiledSetRot(void* block, double x, double y, double z);
	static int CompiledSetScl(void* block, double x, double y, double z);
	static int CompiledAddLoc(void* block, double x, double y, double z);
	static int CompiledAddPiv(void* block, double x, double y, double z);
	static int CompiledAddRot(void* block, double x, double y, double z);
	static int CompiledAddScl(void* block, double x, double y, double z);
	/// The getters': the member's three floats into out.
	static int CompiledGetLoc(void* block, float* out);
	static int CompiledGetPiv(void* block, float* out);
	static int CompiledGetRot(void* block, float* out);
	static int CompiledGetScl(void* block, float* out);

public:
	KOVA_DECL_LUA_FACTORY(KOVATransform)

	/// The attribute id of a transform index.
	static uint32_t AttrID(uint32_t index) { return PackAttrID<KOVATransform>(index); }

	KOVATransform();
	~KOVATransform() override;

	/// The transform's attributes; other ids go to KOVATransformBase. Never schedules.
	bool AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) override;
	/// Pivot, location, rotation and scale components are plain floats.
	float* FindPlainFloatAttr(uint32_t attrID) override;

	/// Wraps the z rotation, then builds local-to-world (shear, scale, rotation, location,
	/// parent, pivot) and world-to-local from the members and the inheritance links.
	void RebuildMatrices();

	/// out = the billboard matrix of transform: its local-to-world with the linear part
	/// turned by billboard's, keeping the pivot's world position. out may not be an argument.
	static void FaceCameraMatrix(USMetaAffine3D<float>& out, const KOVATransform& transform,
	                             const USMetaAffine3D<float>& billboard);

	//----------------------------------------------------------------//
	// Members (the setters schedule an update; the shear setters do not)
	const USMetaVec3D<float>& GetPiv() const { return mPiv; }
	const USMetaVec3D<float>& GetLoc() const { return mLoc; }
	const USMetaVec3D<float>& GetScl() const { return mScale; }
	const USMetaVec3D<float>& GetRot() const { return mRot; }
	void SetPiv(float x, float y, float z);
	void SetLoc(float x, float y, float z);
	/// SetLoc for a caller that has this transform's node part at hand already (a Lua
	/// method finds it from the class record): scheduled through node, without the cast.
	void SetLoc(float x, float y, float z, KOVANode& node);
	void SetScl(float x, float y, float z);
	void SetRot(float x, float y, float z);
	/// Shear column (0: image of x, 1: of y, 2: of z); other columns change nothing.
	void SetShearColumn(uint32_t column, float a, float b, float c);
	/// The shear's nine entries (the identity's until a shear is set).
	const float* GetShear() const;
	/// The quaternion of the rotation (Euler-to-quaternion of x, y, z degrees).
	USQuaternion GetRotQuat() const;
	/// Links "INHERIT_TRANSFORM" to parent's "TRANSFORM_TRAIT"; null (or a node without
	/// it) drops the link. A parent that is this transform or one of its descendants is
	/// refused and the current link stays. Returns false when refused. Schedules the
	/// update unless refused, so the world matrix follows the new parent this frame.
	bool SetParent(KOVANode* parent);

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// Reads "mPiv.mX", "mPiv.mY", "mLoc.mX", "mLoc.mY", "mScale.mX", "mScale.mY" and
	/// "mDegrees" from the table on top and schedules an update.
	void LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) override;
	/// Writes the same seven numbers into the table on top.
	void SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) override;
};
