// KOVATransform.cpp: the matrix rebuild, the transform attributes, parent links, the
// serialised members and the Lua methods (eased moves and seeks make ease drivers).
#include <sim/animation/KOVATransform.h>
#include <sim/animation/KOVAEaseDriver.h>
#include <sim/animation/USQuatOps_private.h>
#include <core/data/KOVADeserializer.h>
#include <core/lua/KOVABinding.h>
#include <core/lua/KOVALuaCompiledCalls.h>
#include <core/data/KOVASerializer.h>
#include <core/math/USTrig.h>
#include <core/registry/KOVAShortCuts.h>
#include <cmath>
#include <cstring>
#include <vector>

using Attr = KOVAAttrRecord;

KOVATransform::KOVATransform() {
	RTTI_BEGIN(KOVATransform)
		RTTI_EXTEND(KOVATransformBase)
	RTTI_END
	mPiv.Init(0.0f, 0.0f, 0.0f);
	mLoc.Init(0.0f, 0.0f, 0.0f);
	mScale.Init(1.0f, 1.0f, 1.0f);
	mRot.Init(0.0f, 0.0f, 0.0f);
}

KOVATransform::~KOVATransform() {}

//----------------------------------------------------------------//
// Matrices

void KOVATransform::OnGraphUpdate() {
	RebuildMatrices();
}

namespace {

/// What USTrig gives for an angle of 0.
const float kCosZero = USTrig::Cosine(0.0f);

/// The cosine and sine of an angle in radians as USTrig computes them. A zero angle needs
/// no call: its sine is the zero itself (keeping its sign) and its cosine kCosZero.
inline void CosSin(float angle, float& c, float& s) {
	if (KOVAShortCuts::On() && angle == 0.0f) {
		c = kCosZero;
		s = angle;
	} else {
		c = USTrig::Cosine(angle);
		s = USTrig::Sine(angle);
	}
}

/// The shear a transform starts with; only this exact one lets a rebuild use the cache.
constexpr float kIdentityShear[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

static_assert(sizeof(USMetaVec3D<float>) == 3 * sizeof(float), "a vector's bits are its three floats");

/// Whether a shear (null: the identity) is the identity, bit for bit.
inline bool IsIdentityShear(const float* shear) {
	return !shear || std::memcmp(shear, kIdentityShear, sizeof(kIdentityShear)) == 0;
}

/// Whether any component of v compares unequal to 0 (NaN does; -0 does not), read as bits:
/// a float equals 0 exactly when its bits without the sign are 0.
inline bool AnyNonZero(const USMetaVec3D<float>& v) {
	uint32_t bits[3];
	std::memcpy(bits, &v, sizeof(bits));
	return ((bits[0] | bits[1] | bits[2]) & 0x7FFFFFFFu) != 0;
}

} // namespace

const float* KOVATransform::GetShear() const {
	return mShear ? mShear.get() : kIdentityShear;
}

float* KOVATransform::ShearForWrite() {
	if (!mShear) {
		mShear.reset(new float[9]);
		std::memcpy(mShear.get(), kIdentityShear, sizeof(kIdentityShear));
	}
	return mShear.get();
}

bool KOVATransform::RebuildFromCache(bool pivoted) {
	LinearCache& cache = mLinearCache;
	if (!KOVAShortCuts::On()) return false;
	// Made with a pivot as now; a pivoted one only if its unpivoted linear part is
	// local-to-world's own.
	const uint8_t flags = mLinearCacheFlags;
	if (!(flags & LinearCache::VALID) || ((flags & LinearCache::PIVOTED) != 0) != pivoted) return false;
	if (pivoted && !(flags & LinearCache::UNPIVOTED_SAME)) return false;
	if (std::memcmp(&mRot, cache.mRotBits, sizeof(cache.mRotBits)) != 0) return false;
	if (std::memcmp(&mScale, cache.mScaleBits, sizeof(cache.mScaleBits)) != 0) return false;

	// The translation column as the full rebuild makes it: the location, or the product of
	// the unpivoted matrix (the same bits as local-to-world's linear part) with the pivot's
	// translation (-pivot), location last.
	float tx = mLoc.mX;
	float ty = mLoc.mY;
	float tz = mLoc.mZ;
	if (pivoted) {
		const float* u = cache.mLocalToWorld;
		const float px = -mPiv.mX;
		const float py = -mPiv.mY;
		const float pz = -mPiv.mZ;
		tx = u[0] * px + u[3] * py + u[6] * pz + mLoc.mX;
		ty = u[1] * px + u[4] * py + u[7] * pz + mLoc.mY;
		tz = u[2] * px + u[5] * py + u[8] * pz + mLoc.mZ;
	}
	float* w = mLocalToWorld.m;
	std::memcpy(w, cache.mLocalToWorld, sizeof(cache.mLocalToWorld));
	w[9] = tx;
	w[10] = ty;
	w[11] = tz;
	// Few transforms are ever read back into their model space: the inverse waits for its
	// first read.
	mWorldToLocalLate = true;
	return true;
}

void KOVATransform::MakeWorldToLocal() {
	WorldToLocalForWrite().Inverse(mLocalToWorld);
}

void KOVATransform::RebuildMatrices() {
	// 1. Only the z rotation is wrapped, in double precision.
	if (mRot.mZ >= 360.0f) {
		mRot.mZ = (float)std::fmod((double)mRot.mZ, 360.0);
	} else if (mRot.mZ < 0.0f) {
		mRot.mZ = (float)(std::fmod((double)mRot.mZ, 360.0) + 360.0);
	}
	// The most common rebuild, kept apart from the full one's registers and stack: no links
	// (so no parent), the identity shear, and only the location or pivot changed.
	if (!GetPullLinks() && IsIdentityShear(mShear.get())) {
		if (RebuildFromCache(AnyNonZero(mPiv))) return;
	}
	RebuildWrapped();
}

void KOVATransform::RebuildWrapped() {
	// Inheritance: the whole parent matrix wins over the parent's location. A link back to
	// this transform's own matrix (made through setAttrLink) is ignored. Without pull links
	// there is no parent to look for. (Looked up first: only reads, and they decide whether
	// the cached linear parts can serve.)
	const bool linked = GetPullLinks() != nullptr;
	MatrixPtr parent = linked ? GetLinkedValue<MatrixPtr>(AttrID(INHERIT_TRANSFORM), nullptr) : nullptr;
	if (parent == &mLocalToWorld) parent = nullptr;
	MatrixPtr locParent = nullptr;
	if (!parent && linked) {
		locParent = GetLinkedValue<MatrixPtr>(AttrID(INHERIT_LOC), nullptr);
		if (locParent == &mLocalToWorld) locParent = nullptr;
	}
	const bool pivoted = mPiv.mX != 0.0f || mPiv.mY != 0.0f || mPiv.mZ != 0.0f;

	// Most transforms between two rebuilds only moved: same rotation, scale and shear, no
	// parent. Their linear parts are the last ones; only the location is carried through.
	// (RebuildMatrices already tried the cache for a transform without links.)
	const bool cacheable = !parent && !locParent && IsIdentityShear(mShear.get());
	if (cacheable && linked && RebuildFromCache(pivoted)) return;

	// Built in a local so a parent pointer can never alias the matrix being written.
	USMetaAffine3D<float> local;

	// 2. Scale, rotate about x, y, z, translate. Most transforms turn about z alone or not
	// at all: a zero angle takes its cosine and sine without a call, to the same bits.
	float ca, sa, cb, sb, cc, sc;
	CosSin(mRot.mX * USTrig::D2R, ca, sa);
	CosSin(mRot.mY * USTrig::D2R, cb, sb);
	CosSin(mRot.mZ * USTrig::D2R, cc, sc);
	local.ScRoTrCosSin(mScale.mX, mScale.mY, mScale.mZ, ca, sa, cb, sb, cc, sc, mLoc.mX, mLoc.mY, mLoc.mZ);

	// 3. The shear comes first of all. An identity shear is skipped: the product would
	// turn an infinite scale into NaNs for nothing.
	const float* shearEntries = GetShear();
	bool shearIdentity = true;
	for (int i = 0; i < 9; ++i) {
		if (shearEntries[i] != ((i % 4 == 0) ? 1.0f : 0.0f)) shearIdentity = false;
	}
	if (!shearIdentity) {
		USMetaAffine3D<float> shear;
		for (int i = 0; i < 9; ++i) shear.m[i] = shearEntries[i];
		shear.m[9] = shear.m[10] = shear.m[11] = 0.0f;
		local.Multiply(shear, local);
	}

	// 4. The parent's matrix, or its location moved through its matrix.
	if (parent) {
		local.Multiply(local, *parent);
	} else if (locParent) {
		USMetaVec3D<float> loc = mLoc;
		locParent->Transform(loc);
		local.m[9] = loc.mX;
		local.m[10] = loc.mY;
		local.m[11] = loc.mZ;
	}
	// The unpivoted linear part, which a pivoted rebuild from the cache needs: the pivot's
	// product leaves it the same bits but for signed zeros and infinities.
	float unpivoted[9];
	if (cacheable) std::memcpy(unpivoted, local.m, sizeof(unpivoted));

	// 5. Pivot: translate by -pivot before everything else.
	if (pivoted) {
		USMetaAffine3D<float> pivot;
		pivot.Ident();
		pivot.m[9] = -mPiv.mX;
		pivot.m[10] = -mPiv.mY;
		pivot.m[11] = -mPiv.mZ;
		local.Multiply(pivot, local);
	}

	// 6. World-to-local waits for its first read.
	mLocalToWorld = local;
	mWorldToLocalLate = true;

	if (cacheable) {
		LinearCache& cache = mLinearCache;
		std::memcpy(cache.mRotBits, &mRot, sizeof(cache.mRotBits));
		std::memcpy(cache.mScaleBits, &mScale, sizeof(cache.mScaleBits));
		std::memcpy(cache.mLocalToWorld, mLocalToWorld.m, sizeof(cache.mLocalToWorld));
		const bool unpivotedSame = std::memcmp(unpivoted, cache.mLocalToWorld, sizeof(unpivoted)) == 0;
		mLinearCacheFlags = LinearCache::VALID | (pivoted ? LinearCache::PIVOTED : 0) |
		                    (unpivotedSame ? LinearCache::UNPIVOTED_SAME : 0);
	}
}

void KOVATransform::FaceCameraMatrix(USMetaAffine3D<float>& out, const KOVATransform& transform,
                                     const USMetaAffine3D<float>& billboard) {
	out = transform.mLocalToWorld;
	USMetaVec3D<float> t(out.m[9], out.m[10], out.m[11]);
	out.m[9] = out.m[10] = out.m[11] = 0.0f;

	USMetaVec3D<float> a = transform.mPiv;
	out.Transform(a);

	out.Multiply(out, billboard);
	out.m[9] = out.m[10] = out.m[11] = 0.0f;  // only the linear part turns; b below is L'·pivot

	USMetaVec3D<float> b = transform.mPiv;
	out.Transform(b);

	out.m[9] = t.mX + a.mX - b.mX;
	out.m[10] = t.mY + a.mY - b.mY;
	out.m[11] = t.mZ + a.mZ - b.mZ;
}

//----------------------------------------------------------------//
// Members

void KOVATransform::SetPiv(float x, float y, float z) {
	mPiv.Init(x, y, z);
	RequestUpdate();
}

void KOVATransform::SetLoc(float x, float y, float z) {
	SetLoc(x, y, z, *this);
}

void KOVATransform::SetLoc(float x, float y, float z, KOVANode& node) {
	mLoc.Init(x, y, z);
	node.RequestUpdate();
}

void KOVATransform::SetScl(float x, float y, float z) {
	mScale.Init(x, y, z);
	RequestUpdate();
}

void KOVATransform::SetRot(float x, float y, float z) {
	mRot.Init(x, y, z);
	RequestUpdate();
}

void KOVATransform::SetShearColumn(uint32_t column, float a, float b, float c) {
	if (column > 2) return;
	float* shear = ShearForWrite();
	shear[column * 3] = a;
	shear[column * 3 + 1] = b;
	shear[column * 3 + 2] = c;
}

USQuaternion KOVATransform::GetRotQuat() const {
	USQuaternion q;
	q.FromEulerDegrees(mRot.mX, mRot.mY, mRot.mZ);
	return q;
}

bool KOVATransform::WouldCycle(KOVANode* source) {
	// Walk up the parent links from source; a walk that meets this transform would close a
	// loop. Loops made elsewhere (setAttrLink) are walked once, never forever.
	const uint32_t inheritTransform = AttrID(INHERIT_TRANSFORM);
	const uint32_t inheritLoc = AttrID(INHERIT_LOC);
	std::vector<KOVANode*> seen;
	std::vector<KOVANode*> pending;
	pending.push_back(source);
	while (!pending.empty()) {
		KOVANode* node = pending.back();
		pending.pop_back();
		if (node == this) return true;
		bool visited = false;
		for (KOVANode* s : seen) visited = visited || s == node;
		if (visited) continue;
		seen.push_back(node);
		for (KOVANodeLink* link = node->GetPullLinks(); link; link = link->mNextInDest) {
			uint32_t dest = StripAccess(link->mDestAttrID);
			if (dest == inheritTransform || dest == inheritLoc) pending.push_back(link->mSourceNode);
		}
	}
	return false;
}

bool KOVATransform::SetParent(KOVANode* parent) {
	if (parent && WouldCycle(parent)) return false;
	LinkAttribute(AttrID(INHERIT_TRANSFORM), parent, KOVATransformBase::AttrID(TRANSFORM_TRAIT));
	// The world matrix, and with it what a prop covers, follows the new parent this frame.
	RequestUpdate();
	return true;
}

//----------------------------------------------------------------//
// Attributes

bool KOVATransform::AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) {
	uint32_t index = UnpackAttrID<KOVATransform>(attrID);
	if (index > ATTR_TRANSLATE) return KOVATransformBase::AccessAttribute(attrID, attr, op);

	if (index <= ATTR_Z_SCL) {
		float& member = FloatMember(index);
		// A record of another type changes nothing (set and add alike).
		member = attr.ApplyFloat(member, op, Attr::ATTR_READ_WRITE);
		return true;
	}

	attr.mFlags = Attr::ATTR_READ_WRITE;

	if (index == ATTR_TRANSLATE) {
		using Vec = USMetaVec3D<float>;
		switch (op) {
			case Attr::ATTR_GET: attr.SetValue<Vec>(mLoc); break;
			case Attr::ATTR_SET:
				if (attr.Holds<Vec>()) mLoc = attr.GetValue<Vec>(mLoc);
				break;
			case Attr::ATTR_ADD:
				if (attr.Holds<Vec>()) mLoc.Add(attr.GetValue<Vec>(mLoc));
				break;
			default: break;
		}
		return true;
	}

	// ATTR_ROTATE_QUAT.
	switch (op) {
		case Attr::ATTR_GET: attr.SetValue<USQuaternion>(GetRotQuat()); break;
		case Attr::ATTR_SET:
			if (attr.Holds<USQuaternion>()) {
				USQuaternion q = attr.GetValue<USQuaternion>(GetRotQuat());
				q.ToEulerDegrees(mRot.mX, mRot.mY, mRot.mZ);
			}
			break;
		case Attr::ATTR_ADD:
			// The record is a change of rotation (relative animations send one): it is
			// composed after the current rotation, so the sum stays a rotation. An all-zero
			// record (no change) does nothing.
			if (attr.Holds<USQuaternion>()) {
				USQuaternion delta = attr.GetValue<USQuaternion>(GetRotQuat());
				if (USQuatOps::Normalize(delta)) {
					USQuaternion q = USQuatOps::Compose(GetRotQuat(), delta);
					USQuatOps::Normalize(q);
					q.ToEulerDegrees(mRot.mX, mRot.mY, mRot.mZ);
				}
			}
			break;
		default: break;
	}
	return true;
}

float* KOVATransform::FindPlainFloatAttr(uint32_t attrID) {
	uint32_t index = UnpackAttrID<KOVATransform>(attrID);
	if (index <= ATTR_Z_SCL) return &FloatMember(index);
	return KOVATransformBase::FindPlainFloatAttr(attrID);
}

//----------------------------------------------------------------//
// Serialisation

void KOVATransform::LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) {
	struct Field {
		const char* mName;
		float* mMember;
		float mDefault;
	};
	const Field fields[] = {
		{"mPiv.mX", &mPiv.mX, 0.0f},
		{"mPiv.mY", &mPiv.mY, 0.0f},
		{"mLoc.mX", &mLoc.mX, 0.0f},
		{"mLoc.mY", &mLoc.mY, 0.0f},
		{"mScale.mX", &mScale.mX, 1.0f},
		{"mScale.mY", &mScale.mY, 1.0f},
		{"mDegrees", &mRot.mZ, 0.0f},
	};
	if (!lua_istable(state, -1)) return;
	for (const Field& f : fields) {
		lua_getfield(state, -1, f.mName);
		*f.mMember = state.GetFloat(-1, f.mDefault);
		lua_pop(state, 1);
	}
	// The matrices must follow what was loaded.
	RequestUpdate();
}

void KOVATransform::SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) {
	state.SetField(-1, "mPiv.mX", (double)mPiv.mX);
	state.SetField(-1, "mPiv.mY", (double)mPiv.mY);
	state.SetField(-1, "mLoc.mX", (double)mLoc.mX);
	state.SetField(-1, "mLoc.mY", (double)mLoc.mY);
	state.SetField(-1, "mScale.mX", (double)mScale.mX);
	state.SetField(-1, "mScale.mY", (double)mScale.mY);
	state.SetField(-1, "mDegrees", (double)mRot.mZ);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVATransform : KOVATransformBase
/// Area: Simulation
/// A node with a location, a pivot, a rotation (degrees about x, y and z), a scale and a shear, from which it builds its local-to-world matrix; it can inherit a parent's transform. The base of props, cameras and other placed objects.
/// Made by: KOVATransform.new()
/// Constants: ATTR_X_PIV, ATTR_Y_PIV, ATTR_Z_PIV: attribute ids of the pivot
/// Constants: ATTR_X_LOC, ATTR_Y_LOC, ATTR_Z_LOC: attribute ids of the location
/// Constants: ATTR_X_ROT, ATTR_Y_ROT, ATTR_Z_ROT: attribute ids of the rotation, in degrees
/// Constants: ATTR_X_SCL, ATTR_Y_SCL, ATTR_Z_SCL: attribute ids of the scale
/// Constant: ATTR_ROTATE_QUAT: attribute id of the rotation as a quaternion (for links; adding composes a rotation)
/// Constant: ATTR_TRANSLATE: attribute id of the location as one vector (for links)
/// Constant: INHERIT_LOC: link destination that takes only the location from a parent's TRANSFORM_TRAIT
/// Constant: INHERIT_TRANSFORM: link destination that takes the whole transform from a parent's TRANSFORM_TRAIT (what setParent links)
/// Example:
///     local t = KOVATransform.new()
///     t:setLoc(100, 50)
///     prop:setParent(t)
///     t:moveRot(0, 0, 360, 3)
void KOVATransform::FillClassTable(KOVALuaState& state) {
	KOVATransformBase::FillClassTable(state);
	state.SetField(-1, "ATTR_X_PIV", AttrID(ATTR_X_PIV));
	state.SetField(-1, "ATTR_Y_PIV", AttrID(ATTR_Y_PIV));
	state.SetField(-1, "ATTR_Z_PIV", AttrID(ATTR_Z_PIV));
	state.SetField(-1, "ATTR_X_LOC", AttrID(ATTR_X_LOC));
	state.SetField(-1, "ATTR_Y_LOC", AttrID(ATTR_Y_LOC));
	state.SetField(-1, "ATTR_Z_LOC", AttrID(ATTR_Z_LOC));
	state.SetField(-1, "ATTR_X_ROT", AttrID(ATTR_X_ROT));
	state.SetField(-1, "ATTR_Y_ROT", AttrID(ATTR_Y_ROT));
	state.SetField(-1, "ATTR_Z_ROT", AttrID(ATTR_Z_ROT));
	state.SetField(-1, "ATTR_X_SCL", AttrID(ATTR_X_SCL));
	state.SetField(-1, "ATTR_Y_SCL", AttrID(ATTR_Y_SCL));
	state.SetField(-1, "ATTR_Z_SCL", AttrID(ATTR_Z_SCL));
	state.SetField(-1, "ATTR_ROTATE_QUAT", AttrID(ATTR_ROTATE_QUAT));
	state.SetField(-1, "ATTR_TRANSLATE", AttrID(ATTR_TRANSLATE));
	state.SetField(-1, "INHERIT_LOC", AttrID(INHERIT_LOC));
	state.SetField(-1, "INHERIT_TRANSFORM", AttrID(INHERIT_TRANSFORM));
	state.SetField(-1, "convQuatToRPY", _convQuatToRPY);
	state.SetField(-1, "convRPYToQuat", _convRPYToQuat);
}

void KOVATransform::FillMethodTable(KOVALuaState& state) {
	KOVATransformBase::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"addLoc", _addLoc},
		{"addPiv", _addPiv},
		{"addRot", _addRot},
		{"addScl", _addScl},
		{"getLoc", _getLoc},
		{"getPiv", _getPiv},
		{"getRot", _getRot},
		{"getScl", _getScl},
		{"modelToWorld", _modelToWorld},
		{"move", _move},
		{"moveLoc", _moveLoc},
		{"movePiv", _movePiv},
		{"moveRot", _moveRot},
		{"moveScl", _moveScl},
		{"seek", _seek},
		{"seekLoc", _seekLoc},
		{"seekPiv", _seekPiv},
		{"seekRot", _seekRot},
		{"seekScl", _seekScl},
		{"setLoc", _setLoc},
		{"setParent", _setParent},
		{"setPiv", _setPiv},
		{"setRot", _setRot},
		{"setScl", _setScl},
		{"setShear", _setShear},
		{"setShearByX", _setShearByX},
		{"setShearByY", _setShearByY},
		{"setShearByZ", _setShearByZ},
		{"worldToModel", _worldToModel},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
	// The calls a game makes for every sprite of every frame, compiled into its trace.
	static const char* const SET3 = "int (*)(void *, double, double, double)";
	static const char* const GET3 = "int (*)(void *, float *)";
	static const KOVACompiledMethod compiled[] = {
		{"setLoc", "set3", SET3, reinterpret_cast<void*>(&CompiledSetLoc), {0.0, 0.0, 0.0, 0.0}},
		{"setPiv", "set3", SET3, reinterpret_cast<void*>(&CompiledSetPiv), {0.0, 0.0, 0.0, 0.0}},
		{"setRot", "set3", SET3, reinterpret_cast<void*>(&CompiledSetRot), {0.0, 0.0, 0.0, 0.0}},
		{"setScl", "set3xy", SET3, reinterpret_cast<void*>(&CompiledSetScl), {0.0, 0.0, 1.0, 0.0}},
		{"addLoc", "set3", SET3, reinterpret_cast<void*>(&CompiledAddLoc), {0.0, 0.0, 0.0, 0.0}},
		{"addPiv", "set3", SET3, reinterpret_cast<void*>(&CompiledAddPiv), {0.0, 0.0, 0.0, 0.0}},
		{"addRot", "set3", SET3, reinterpret_cast<void*>(&CompiledAddRot), {0.0, 0.0, 0.0, 0.0}},
		{"addScl", "set3xy", SET3, reinterpret_cast<void*>(&CompiledAddScl), {0.0, 0.0, 0.0, 0.0}},
		{"getLoc", "get3", GET3, reinterpret_cast<void*>(&CompiledGetLoc), {0.0, 0.0, 0.0, 0.0}},
		{"getPiv", "get3", GET3, reinterpret_cast<void*>(&CompiledGetPiv), {0.0, 0.0, 0.0, 0.0}},
		{"getRot", "get3", GET3, reinterpret_cast<void*>(&CompiledGetRot), {0.0, 0.0, 0.0, 0.0}},
		{"getScl", "get3", GET3, reinterpret_cast<void*>(&CompiledGetScl), {0.0, 0.0, 0.0, 0.0}},
	};
	KOVALuaCompiledCalls::Install(state, compiled);
}

namespace {

void PushVec(KOVALuaState& state, const USMetaVec3D<float>& v) {
	state.PushFloat(v.mX);
	state.PushFloat(v.mY);
	state.PushFloat(v.mZ);
}

// Inlined into every setter: setLoc runs thousands of times a frame, and the call and the
// returned vector cost more than the reads.
__attribute__((always_inline)) inline USMetaVec3D<float> ReadVec(KOVALuaState& state, int idx, float x, float y,
                                                                  float z) {
	// Arguments past the top are absent: their defaults, without asking Lua their type
	// (most calls give x and y only).
	if (KOVAShortCuts::On()) {
		const int top = lua_gettop(state);
		return USMetaVec3D<float>(idx <= top ? state.GetFloat(idx, x) : x, idx + 1 <= top ? state.GetFloat(idx + 1, y) : y,
		                          idx + 2 <= top ? state.GetFloat(idx + 2, z) : z);
	}
	return USMetaVec3D<float>(state.GetFloat(idx, x), state.GetFloat(idx + 1, y), state.GetFloat(idx + 2, z));
}

// The setters that run thousands of times a frame read their numbers from the stack's row
// (KOVA_LUA_SETUP_ROW) where the prologue found one: the values the C API reads, without two
// calls a number. Without a row, the C API's reads above.
__attribute__((always_inline)) inline float ReadFloat(KOVALuaState& state, const uint64_t* row, int top, int idx,
                                                      float value) {
	if (!row) return state.GetFloat(idx, value);
	return idx <= top ? KOVALuaArgs::GetFloat(row[idx - 1], value) : value;
}

__attribute__((always_inline)) inline USMetaVec3D<float> ReadVec(KOVALuaState& state, const uint64_t* row, int top,
                                                                  int idx, float x, float y, float z) {
	if (!row) return ReadVec(state, idx, x, y, z);
	return USMetaVec3D<float>(ReadFloat(state, row, top, idx, x), ReadFloat(state, row, top, idx + 1, y),
	                          ReadFloat(state, row, top, idx + 2, z));
}

} // namespace

/// Lua: KOVATransform.convQuatToRPY([x: number = 0], [y: number = 0], [z: number = 0], [w: number = 0]) -> rx: number, ry: number, rz: number
/// Converts the quaternion with vector part (x, y, z) and scalar w to Euler angles in degrees.
/// Param: x: the x of the quaternion's vector part; absent means 0
/// Param: y: the y of the quaternion's vector part; absent means 0
/// Param: z: the z of the quaternion's vector part; absent means 0
/// Param: w: the quaternion's scalar part; absent means 0
/// Return: rx: the rotation about the x axis, in degrees
/// Return: ry: the rotation about the y axis, in degrees
/// Return: rz: the rotation about the z axis, in degrees
int KOVATransform::_convQuatToRPY(lua_State* L) {
	KOVALuaState state(L);
	USQuaternion q;
	q.SetComponents(state.GetFloat(4, 0.0f), state.GetFloat(1, 0.0f), state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f));
	float a, b, c;
	q.ToEulerDegrees(a, b, c);
	state.PushFloat(a);
	state.PushFloat(b);
	state.PushFloat(c);
	return 3;
}

/// Lua: KOVATransform.convRPYToQuat([rx: number = 0], [ry: number = 0], [rz: number = 0]) -> x: number, y: number, z: number, w: number
/// Converts Euler angles in degrees to a quaternion: the vector part, then the scalar.
/// Param: rx: the rotation about the x axis, in degrees; absent means 0
/// Param: ry: the rotation about the y axis, in degrees; absent means 0
/// Param: rz: the rotation about the z axis, in degrees; absent means 0
/// Return: x: the x of the quaternion's vector part
/// Return: y: the y of the quaternion's vector part
/// Return: z: the z of the quaternion's vector part
/// Return: w: the quaternion's scalar part
int KOVATransform::_convRPYToQuat(lua_State* L) {
	KOVALuaState state(L);
	USQuaternion q;
	q.FromEulerDegrees(state.GetFloat(1, 0.0f), state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f));
	state.PushFloat(q.mQ1);
	state.PushFloat(q.mQ2);
	state.PushFloat(q.mQ3);
	state.PushFloat(q.mQ0);
	return 4;
}

/// Lua: transform:addLoc([dx: number = 0], [dy: number = 0], [dz: number = 0]) -> nil
/// Adds to the location, in the parent's units, and schedules the update.
/// Param: dx: the amount added to the location's x, in the parent's units; absent means 0
/// Param: dy: the amount added to the location's y, in the parent's units; absent means 0
/// Param: dz: the amount added to the location's z, in the parent's units; absent means 0
int KOVATransform::_addLoc(lua_State* L) {
	KOVA_LUA_SETUP(KOVATransform, "U")
	self->mLoc.Add(ReadVec(state, 2, 0.0f, 0.0f, 0.0f));
	self->RequestUpdate();
	return 0;
}

/// Lua: transform:addPiv([dx: number = 0], [dy: number = 0], [dz: number = 0]) -> nil
/// Adds to the pivot (the point, in model units, that rotation and scale turn around).
/// Param: dx: the amount added to the pivot's x, in model units; absent means 0
/// Param: dy: the amount added to the pivot's y, in model units; absent means 0
/// Param: dz: the amount added to the pivot's z, in model units; absent means 0
int KOVATransform::_addPiv(lua_State* L) {
	KOVA_LUA_SETUP(KOVATransform, "U")
	self->mPiv.Add(ReadVec(state, 2, 0.0f, 0.0f, 0.0f));
	self->RequestUpdate();
	return 0;
}

/// Lua: transform:addRot([dx: number = 0], [dy: number = 0], [dz: number = 0]) -> nil
/// Adds to the rotation, in degrees about each axis.
/// Param: dx: the degrees added to the rotation about the x axis; absent means 0
/// Param: dy: the degrees added to the rotation about the y axis; absent means 0
/// Param: dz: the degrees added to the rotation about the z axis; absent means 0
int KOVATransform::_addRot(lua_State* L) {
	KOVA_LUA_SETUP(KOVATransform, "U")
	self->mRot.Add(ReadVec(state, 2, 0.0f, 0.0f, 0.0f));
	self->RequestUpdate();
	return 0;
}

/// Lua: transform:addScl([dx: number = 0], [dy: number = dx], [dz: number = 0]) -> nil
/// Adds to the scale factors.
/// Param: dx: the amount added to the x scale factor; absent means 0
/// Param: dy: the amount added to the y scale factor; absent means dx
/// Param: dz: the amount added to the z scale factor; absent means 0
int KOVATransform::_addScl(lua_State* L) {
	KOVA_LUA_SETUP(KOVATransform, "U")
	float dx = state.GetFloat(2, 0.0f);
	self->mScale.Add(USMetaVec3D<float>(dx, state.GetFloat(3, dx), state.GetFloat(4, 0.0f)));
	self->RequestUpdate();
	return 0;
}

/// Lua: transform:getLoc() -> x: number, y: number, z: number
/// Returns the location.
/// Return: x: the location's x, in the parent's units
/// Return: y: the location's y, in the parent's units
/// Return: z: the location's z, in the parent's units
int KOVATransform::_getLoc(lua_State* L) {
	KOVA_LUA_SETUP(KOVATransform, "U")
	PushVec(state, self->mLoc);
	return 3;
}

/// Lua: transform:getPiv() -> x: number, y: number, z: number
/// Returns the pivot.
/// Return: x: the pivot's x, in model units
/// Return: y: the pivot's y, in model units
/// Return: z: the pivot's z, in model units
int KOVATransform::_getPiv(lua_State* L) {
	KOVA_LUA_SETUP(KOVATransform, "U")
	PushVec(state, self->mPiv);
	return 3;
}

/// Lua: transform:getRot() -> rx: number, ry: number, rz: number
/// Returns the rotation in degrees about x, y and z.
/// Return: rx: the rotation about the x axis, in degrees
/// Return: ry: the rotation about the y axis, in degrees
/// Return: rz: the rotation about the z axis, in degrees
int KOVATransform::_getRot(lua_State* L) {
	KOVA_LUA_SETUP(KOVATransform, "U")
	PushVec(state, self->mRot);
	return 3;
}

/// Lua: transform:getScl() -> sx: number, sy: number, sz: number
/// Returns the scale factors.
/// Return: sx: the scale factor along the x axis (1 is unscaled)
/// Return: sy: the scale factor along the y axis (1 is unscaled)
/// Return: sz: the scale factor along the z axis (1 is unscaled)
int KOVATransform::_getScl(lua_State* L) {
	KOVA_LUA_SETUP(KOVATransform, "U")
	PushVec(state, self->mScale);
	return 3;
}

/// Lua: transform:modelToWorld([x: number = 0], [y: number = 0], [z: number = 0]) -> x: number, y: number, z: number
/// Converts a point from this node's model space to world space, with the matrix of the last update.
/// Param: x: the point's x in model space; absent means 0
/// Param: y: the point's y in model space; absent means 0
/// Param: z: the point's z in model space; absent means 0
/// Return: x: the point's x in world space
/// Return: y: the point's y in world space
/// Return: z: the point's z in world space
int KOVATransform::_modelToWorld(lua_State* L) {
	KOVA_LUA_SETUP(KOVATransform, "U")
	USMetaVec3D<float> p = ReadVec(state, 2, 0.0f, 0.0f, 0.0f);
	self->mLocalToWorld.Transform(p);
	PushVec(state, p);
	return 3;
}

/// Lua: transform:worldToModel([x: number = 0], [y: number = 0], [z: number = 0]) -> x: number, y: number, z: number
/// Converts a point from world space to this node's model space, with the matrix of the last update.
/// Param: x: the point's x in world space; absent means 0
/// Param: y: the point's y in world space; absent means 0
/// Param: z: the point's z in world space; absent means 0
/// Return: x: the point's x in model space
/// Return: y: the point's y in model space
/// Return: z: the point's z in model space
int KOVATransform::_worldToModel(lua_State* L) {
	KOVA_LUA_SETUP(KOVATransform, "U")
	USMetaVec3D<float> p = ReadVec(state, 2, 0.0f, 0.0f, 0.0f);
	self->WorldToModelMatrix().Transform(p);
	PushVec(state, p);
	return 3;
}

/// Lua: transform:setLoc([x: number = 0], [y: number = 0], [z: number = 0]) -> nil
/// Sets the location, in the parent's units (world units without a parent).
/// Param: x: the location's x, in the parent's units; absent means 0
/// Param: y: the location's y, in the parent's units; absent means 0
/// Param: z: the location's z, in the parent's units; absent means 0
int KOVATransform::_setLoc(lua_State* L) {
	// The node part found from the class record rather than through the object's first
	// line: a script that moves thousands of sprites a frame would read that line for each
	// only to reach the node part.
	KOVALuaState state(L);
	int top = 0;
	const uint64_t* row = nullptr;
	KOVANode* node = nullptr;
	KOVATransform* self = KOVABinding::SetupWithRow<KOVATransform>(state, top, row, &node);
	if (!self) return 0;
	USMetaVec3D<float> v = ReadVec(state, row, top, 2, 0.0f, 0.0f, 0.0f);
	self->SetLoc(v.mX, v.mY, v.mZ, node ? *node : *self);
	return 0;
}

/// Lua: transform:setPiv([x: number = 0], [y: number = 0], [z: number = 0]) -> nil
/// Sets the pivot, in model units: the point that rotation and scale turn around and that is placed at the location.
/// Param: x: the pivot's x, in model units; absent means 0
/// Param: y: the pivot's y, in model units; absent means 0
/// Param: z: the pivot's z, in model units; absent means 0
int KOVATransform::_setPiv(lua_State* L) {
	KOVA_LUA_SETUP_ROW(KOVATransform)
	USMetaVec3D<float> v = ReadVec(state, row, top, 2, 0.0f, 0.0f, 0.0f);
	self->SetPiv(v.mX, v.mY, v.mZ);
	return 0;
}

/// Lua: transform:setRot([rx: number = 0], [ry: number = 0], [rz: number = 0]) -> nil
/// Sets the rotation in degrees about x, y and z (a 2D game turns about z).
/// Param: rx: the rotation about the x axis, in degrees; absent means 0
/// Param: ry: the rotation about the y axis, in degrees; absent means 0
/// Param: rz: the rotation about the z axis, in degrees; absent means 0
int KOVATransform::_setRot(lua_State* L) {
	KOVA_LUA_SETUP_ROW(KOVATransform)
	USMetaVec3D<float> v = ReadVec(state, row, top, 2, 0.0f, 0.0f, 0.0f);
	self->SetRot(v.mX, v.mY, v.mZ);
	return 0;
}

/// Lua: transform:setScl([sx: number = 0], [sy: number = sx], [sz: number = 1]) -> nil
/// Sets the scale factors; one value scales x and y alike.
/// Param: sx: the scale factor along the x axis; absent means 0
/// Param: sy: the scale factor along the y axis; absent means sx
/// Param: sz: the scale factor along the z axis; absent means 1
int KOVATransform::_setScl(lua_State* L) {
	KOVA_LUA_SETUP_ROW(KOVATransform)
	float x = ReadFloat(state, row, top, 2, 0.0f);
	self->SetScl(x, ReadFloat(state, row, top, 3, x), ReadFloat(state, row, top, 4, 1.0f));
	return 0;
}

//----------------------------------------------------------------//
// Compiled calls: what the setters above do when self is a live transform, with the numbers
// the Lua side read as these read them (a non-number as its default), as floats.

int KOVATransform::CompiledSetLoc(void* block, double x, double y, double z) {
	KOVANode* node = nullptr;
	KOVATransform* self = KOVALuaCompiledCalls::Self<KOVATransform>(block, &node);
	if (!self) return 1;
	self->SetLoc((float)x, (float)y, (float)z, node ? *node : *self);
	return 0;
}

namespace {

/// A compiled setter's work: the setter of a live transform.
template <void (KOVATransform::*SETTER)(float, float, float)>
int CompiledSetter(void* block, double x, double y, double z) {
	KOVATransform* self = KOVALuaCompiledCalls::Self<KOVATransform>(block);
	if (!self) return 1;
	(self->*SETTER)((float)x, (float)y, (float)z);
	return 0;
}

/// The compiled adders' and getters' common part: the member of a live transform.
template <USMetaVec3D<float> KOVATransform::*MEMBER>
struct CompiledMember {
	static int Add(void* block, double x, double y, double z) {
		KOVATransform* self = KOVALuaCompiledCalls::Self<KOVATransform>(block);
		if (!self) return 1;
		(self->*MEMBER).Add(USMetaVec3D<float>((float)x, (float)y, (float)z));
		self->RequestUpdate();
		return 0;
	}
	static int Get(void* block, float* out) {
		KOVATransform* self = KOVALuaCompiledCalls::Self<KOVATransform>(block);
		if (!self) return 1;
		const USMetaVec3D<float>& v = self->*MEMBER;
		out[0] = v.mX;
		out[1] = v.mY;
		out[2] = v.mZ;
		return 0;
	}
};

} // namespace

int KOVATransform::CompiledSetPiv(void* block, double x, double y, double z) {
	return CompiledSetter<&KOVATransform::SetPiv>(block, x, y, z);
}
int KOVATransform::CompiledSetRot(void* block, double x, double y, double z) {
	return CompiledSetter<&KOVATransform::SetRot>(block, x, y, z);
}
int KOVATransform::CompiledSetScl(void* block, double x, double y, double z) {
	return CompiledSetter<&KOVATransform::SetScl>(block, x, y, z);
}

int KOVATransform::CompiledAddLoc(void* block, double x, double y, double z) {
	return CompiledMember<&KOVATransform::mLoc>::Add(block, x, y, z);
}
int KOVATransform::CompiledAddPiv(void* block, double x, double y, double z) {
	return CompiledMember<&KOVATransform::mPiv>::Add(block, x, y, z);
}
int KOVATransform::CompiledAddRot(void* block, double x, double y, double z) {
	return CompiledMember<&KOVATransform::mRot>::Add(block, x, y, z);
}
int KOVATransform::CompiledAddScl(void* block, double x, double y, double z) {
	return CompiledMember<&KOVATransform::mScale>::Add(block, x, y, z);
}
int KOVATransform::CompiledGetLoc(void* block, float* out) { return CompiledMember<&KOVATransform::mLoc>::Get(block, out); }
int KOVATransform::CompiledGetPiv(void* block, float* out) { return CompiledMember<&KOVATransform::mPiv>::Get(block, out); }
int KOVATransform::CompiledGetRot(void* block, float* out) { return CompiledMember<&KOVATransform::mRot>::Get(block, out); }
int KOVATransform::CompiledGetScl(void* block, float* out) { return CompiledMember<&KOVATransform::mScale>::Get(block, out); }

/// Lua: transform:setParent([parent: KOVANode]) -> nil
/// Makes this transform follow parent's transform (links INHERIT_TRANSFORM to its TRANSFORM_TRAIT) from this frame on; nil or a node without a transform drops the link. A parent that is this transform or inherits from it is refused and the link stays as it was.
/// Param: parent: the node whose transform this one follows; nil or absent drops the link
int KOVATransform::_setParent(lua_State* L) {
	KOVA_LUA_SETUP(KOVATransform, "U")
	self->SetParent(state.GetLuaObject<KOVANode>(2, true));
	return 0;
}

/// Lua: transform:setShear(axis: integer, [a: number = 0], [b: number = 0], [c: number = 0]) -> nil
/// Sets the shear of one matrix column (axis 1, 2 or 3 for x, y, z); other axes are ignored.
/// Param: axis: the matrix column sheared, 1 for x, 2 for y, 3 for z; other values change nothing
/// Param: a: the x of the image of that axis; absent means 0 (the axis's own component is 1 when unsheared, so 0 there flattens it)
/// Param: b: the y of the image of that axis; absent means 0
/// Param: c: the z of the image of that axis; absent means 0
int KOVATransform::_setShear(lua_State* L) {
	KOVA_LUA_SETUP(KOVATransform, "U")
	int32_t axis = state.GetInt(2, 0);
	if (axis < 1 || axis > 3) return 0;
	self->SetShearColumn((uint32_t)(axis - 1), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f), state.GetFloat(5, 0.0f));
	return 0;
}

/// Lua: transform:setShearByX([a: number = 0], [b: number = 0]) -> nil
/// Shears by x: the image of the x axis gets y = a and z = b. Takes effect at the next update.
/// Param: a: the y given to the image of the x axis; absent means 0
/// Param: b: the z given to the image of the x axis; absent means 0
int KOVATransform::_setShearByX(lua_State* L) {
	KOVA_LUA_SETUP(KOVATransform, "U")
	float* shear = self->ShearForWrite();
	shear[1] = state.GetFloat(2, 0.0f);
	shear[2] = state.GetFloat(3, 0.0f);
	return 0;
}

/// Lua: transform:setShearByY([a: number = 0], [b: number = 0]) -> nil
/// Shears by y: the image of the y axis gets x = a and z = b. Takes effect at the next update.
/// Param: a: the x given to the image of the y axis; absent means 0
/// Param: b: the z given to the image of the y axis; absent means 0
int KOVATransform::_setShearByY(lua_State* L) {
	KOVA_LUA_SETUP(KOVATransform, "U")
	float* shear = self->ShearForWrite();
	shear[3] = state.GetFloat(2, 0.0f);
	shear[5] = state.GetFloat(3, 0.0f);
	return 0;
}

/// Lua: transform:setShearByZ([a: number = 0], [b: number = 0]) -> nil
/// Shears by z: the image of the z axis gets x = a and y = b. Takes effect at the next update.
/// Param: a: the x given to the image of the z axis; absent means 0
/// Param: b: the y given to the image of the z axis; absent means 0
int KOVATransform::_setShearByZ(lua_State* L) {
	KOVA_LUA_SETUP(KOVATransform, "U")
	float* shear = self->ShearForWrite();
	shear[6] = state.GetFloat(2, 0.0f);
	shear[7] = state.GetFloat(3, 0.0f);
	return 0;
}

//----------------------------------------------------------------//
// Moves and seeks. The values start at position 2, three per group (location, rotation,
// scale for "move" and "seek"), followed by the length and the ease mode. A length above 0
// makes, starts and returns an ease driver with one value link per non-zero change; a
// length of 0 or less applies the change at once. Angles are never wrapped on the way.

int KOVATransform::MoveOrSeek(lua_State* L, uint32_t groups, bool seek) {
	KOVA_LUA_SETUP(KOVATransform, "U")

	struct Group {
		uint32_t mBit;
		uint32_t mFirstAttr;
		USMetaVec3D<float>* mMember;
		float mDefault;  ///< of a seek; a move's default is 0
	};
	const Group all[] = {
		{GROUP_LOC, ATTR_X_LOC, &self->mLoc, 0.0f},
		{GROUP_PIV, ATTR_X_PIV, &self->mPiv, 0.0f},
		{GROUP_ROT, ATTR_X_ROT, &self->mRot, 0.0f},
		{GROUP_SCL, ATTR_X_SCL, &self->mScale, 1.0f},
	};
	const Group* used[4];
	uint32_t count = 0;
	for (const Group& g : all) {
		if (groups & g.mBit) used[count++] = &g;
	}

	int lengthIdx = 2 + (int)(count * 3);
	float length = state.GetFloat(lengthIdx, 0.0f);

	if (length > 0.0f) {
		uint32_t mode = state.GetUInt(lengthIdx + 1, KOVAEaseDriver::DEFAULT_MODE);
		KOVAEaseDriver* driver = new KOVAEaseDriver();
		if (!KOVALuaObject::PushNewObject(state, driver)) return 1;  // nil while the state closes
		int driverIdx = state.Top();

		// The driver's link builders take their arguments as lists: one list per shape.
		auto id = [&](uint32_t g, uint32_t axis) { return AttrID(used[g]->mFirstAttr + axis); };
		auto cur = [&](uint32_t g, uint32_t axis) -> double {
			const USMetaVec3D<float>& v = *used[g]->mMember;
			return axis == 0 ? v.mX : axis == 1 ? v.mY : v.mZ;
		};
		auto def = [&](uint32_t g) -> double { return used[g]->mDefault; };
		if (count == 1 && !seek) {
			driver->LinksFromDeltas(state, 2, self, mode, {{id(0, 0), 0.0}, {id(0, 1), 0.0}, {id(0, 2), 0.0}});
		} else if (count == 1) {
			driver->LinksFromTargets(state, 2, self, mode,
			                         {{id(0, 0), cur(0, 0), def(0)}, {id(0, 1), cur(0, 1), def(0)},
			                          {id(0, 2), cur(0, 2), def(0)}});
		} else if (!seek) {
			driver->LinksFromDeltas(state, 2, self, mode,
			                        {{id(0, 0), 0.0}, {id(0, 1), 0.0}, {id(0, 2), 0.0},
			                         {id(1, 0), 0.0}, {id(1, 1), 0.0}, {id(1, 2), 0.0},
			                         {id(2, 0), 0.0}, {id(2, 1), 0.0}, {id(2, 2), 0.0}});
		} else {
			driver->LinksFromTargets(state, 2, self, mode,
			                         {{id(0, 0), cur(0, 0), def(0)}, {id(0, 1), cur(0, 1), def(0)},
			                          {id(0, 2), cur(0, 2), def(0)}, {id(1, 0), cur(1, 0), def(1)},
			                          {id(1, 1), cur(1, 1), def(1)}, {id(1, 2), cur(1, 2), def(1)},
			                          {id(2, 0), cur(2, 0), def(2)}, {id(2, 1), cur(2, 1), def(2)},
			                          {id(2, 2), cur(2, 2), def(2)}});
		}
		driver->SetStepInterval(KOVAAction::GetDefaultInterval());
		driver->SetSpanLength(length);
		driver->StartUnderRoot();
		lua_pushvalue(L, driverIdx);
		return 1;
	}

	int idx = 2;
	for (uint32_t g = 0; g < count; ++g, idx += 3) {
		float d = seek ? used[g]->mDefault : 0.0f;
		USMetaVec3D<float> v = ReadVec(state, idx, d, d, d);
		if (seek) {
			*used[g]->mMember = v;
		} else {
			used[g]->mMember->Add(v);
		}
	}
	self->RequestUpdate();
	return 0;
}

/// Lua: transform:move(dx: number, dy: number, dz: number, drx: number, dry: number, drz: number, dsx: number, dsy: number, dsz: number, [length: number = 0], [mode: integer = KOVAEaseType.SMOOTH]) -> driver: KOVAEaseDriver?
/// Adds to location, rotation (degrees) and scale over length seconds; returns the started ease driver, or applies at once and returns nothing when length is 0 or less. Every value must be given for the length to be read from its place; a missing value counts as 0.
/// Param: dx: the amount added to the location's x, in the parent's units
/// Param: dy: the amount added to the location's y, in the parent's units
/// Param: dz: the amount added to the location's z, in the parent's units
/// Param: drx: the degrees added to the rotation about the x axis
/// Param: dry: the degrees added to the rotation about the y axis
/// Param: drz: the degrees added to the rotation about the z axis
/// Param: dsx: the amount added to the scale factor along x
/// Param: dsy: the amount added to the scale factor along y
/// Param: dsz: the amount added to the scale factor along z
/// Param: length: the duration, in seconds; 0 or less applies the change at once
/// Param: mode: the ease (a KOVAEaseType constant); absent means SMOOTH
/// Return: driver: the started ease driver; nothing when the change was applied at once
int KOVATransform::_move(lua_State* L) { return MoveOrSeek(L, GROUP_LOC | GROUP_ROT | GROUP_SCL, false); }
/// Lua: transform:moveLoc(dx: number, dy: number, dz: number, [length: number = 0], [mode: integer = KOVAEaseType.SMOOTH]) -> driver: KOVAEaseDriver?
/// Adds to the location over length seconds, returning the started ease driver; length 0 or less applies at once and returns nothing. The length is the fourth argument: dz must be given.
/// Param: dx: the amount added to the location's x, in the parent's units
/// Param: dy: the amount added to the location's y, in the parent's units
/// Param: dz: the amount added to the location's z, in the parent's units
/// Param: length: the duration, in seconds; 0 or less applies the change at once
/// Param: mode: the ease (a KOVAEaseType constant); absent means SMOOTH
/// Return: driver: the started ease driver; nothing when the change was applied at once
int KOVATransform::_moveLoc(lua_State* L) { return MoveOrSeek(L, GROUP_LOC, false); }
/// Lua: transform:movePiv(dx: number, dy: number, dz: number, [length: number = 0], [mode: integer = KOVAEaseType.SMOOTH]) -> driver: KOVAEaseDriver?
/// Adds to the pivot over length seconds, returning the started ease driver; length 0 or less applies at once and returns nothing.
/// Param: dx: the amount added to the pivot's x, in model units
/// Param: dy: the amount added to the pivot's y, in model units
/// Param: dz: the amount added to the pivot's z, in model units
/// Param: length: the duration, in seconds; 0 or less applies the change at once
/// Param: mode: the ease (a KOVAEaseType constant); absent means SMOOTH
/// Return: driver: the started ease driver; nothing when the change was applied at once
int KOVATransform::_movePiv(lua_State* L) { return MoveOrSeek(L, GROUP_PIV, false); }
/// Lua: transform:moveRot(drx: number, dry: number, drz: number, [length: number = 0], [mode: integer = KOVAEaseType.SMOOTH]) -> driver: KOVAEaseDriver?
/// Adds degrees to the rotation over length seconds, returning the started ease driver; length 0 or less applies at once and returns nothing. Angles are not wrapped.
/// Param: drx: the degrees added to the rotation about the x axis
/// Param: dry: the degrees added to the rotation about the y axis
/// Param: drz: the degrees added to the rotation about the z axis
/// Param: length: the duration, in seconds; 0 or less applies the change at once
/// Param: mode: the ease (a KOVAEaseType constant); absent means SMOOTH
/// Return: driver: the started ease driver; nothing when the change was applied at once
int KOVATransform::_moveRot(lua_State* L) { return MoveOrSeek(L, GROUP_ROT, false); }
/// Lua: transform:moveScl(dsx: number, dsy: number, dsz: number, [length: number = 0], [mode: integer = KOVAEaseType.SMOOTH]) -> driver: KOVAEaseDriver?
/// Adds to the scale over length seconds, returning the started ease driver; length 0 or less applies at once and returns nothing.
/// Param: dsx: the amount added to the scale factor along x
/// Param: dsy: the amount added to the scale factor along y
/// Param: dsz: the amount added to the scale factor along z
/// Param: length: the duration, in seconds; 0 or less applies the change at once
/// Param: mode: the ease (a KOVAEaseType constant); absent means SMOOTH
/// Return: driver: the started ease driver; nothing when the change was applied at once
int KOVATransform::_moveScl(lua_State* L) { return MoveOrSeek(L, GROUP_SCL, false); }
/// Lua: transform:seek(x: number, y: number, z: number, rx: number, ry: number, rz: number, sx: number, sy: number, sz: number, [length: number = 0], [mode: integer = KOVAEaseType.SMOOTH]) -> driver: KOVAEaseDriver?
/// Eases location, rotation (degrees) and scale to the values given over length seconds, returning the started ease driver; length 0 or less sets them at once and returns nothing. A missing value reads as 0 (1 for the scale). Two seeks running on one attribute add up (each adds its own distance), so stop the first driver before starting another.
/// Param: x: the location's target x, in the parent's units; missing means 0
/// Param: y: the location's target y, in the parent's units; missing means 0
/// Param: z: the location's target z, in the parent's units; missing means 0
/// Param: rx: the target rotation about the x axis, in degrees; missing means 0
/// Param: ry: the target rotation about the y axis, in degrees; missing means 0
/// Param: rz: the target rotation about the z axis, in degrees; missing means 0
/// Param: sx: the target scale factor along x; missing means 1
/// Param: sy: the target scale factor along y; missing means 1
/// Param: sz: the target scale factor along z; missing means 1
/// Param: length: the duration, in seconds; 0 or less sets the values at once
/// Param: mode: the ease (a KOVAEaseType constant); absent means SMOOTH
/// Return: driver: the started ease driver; nothing when the values were set at once
int KOVATransform::_seek(lua_State* L) { return MoveOrSeek(L, GROUP_LOC | GROUP_ROT | GROUP_SCL, true); }
/// Lua: transform:seekLoc(x: number, y: number, z: number, [length: number = 0], [mode: integer = KOVAEaseType.SMOOTH]) -> driver: KOVAEaseDriver?
/// Eases the location to (x, y, z) over length seconds, returning the started ease driver; length 0 or less sets it at once and returns nothing. The length is the fourth argument: z must be given. Two seeks running on one attribute add up (each adds its own distance), so stop the first driver before starting another.
/// Param: x: the location's target x, in the parent's units
/// Param: y: the location's target y, in the parent's units
/// Param: z: the location's target z, in the parent's units
/// Param: length: the duration, in seconds; 0 or less sets the values at once
/// Param: mode: the ease (a KOVAEaseType constant); absent means SMOOTH
/// Return: driver: the started ease driver; nothing when the values were set at once
int KOVATransform::_seekLoc(lua_State* L) { return MoveOrSeek(L, GROUP_LOC, true); }
/// Lua: transform:seekPiv(x: number, y: number, z: number, [length: number = 0], [mode: integer = KOVAEaseType.SMOOTH]) -> driver: KOVAEaseDriver?
/// Eases the pivot to (x, y, z) over length seconds, returning the started ease driver; length 0 or less sets it at once. Two seeks running on one attribute add up (each adds its own distance), so stop the first driver before starting another.
/// Param: x: the pivot's target x, in model units
/// Param: y: the pivot's target y, in model units
/// Param: z: the pivot's target z, in model units
/// Param: length: the duration, in seconds; 0 or less sets the values at once
/// Param: mode: the ease (a KOVAEaseType constant); absent means SMOOTH
/// Return: driver: the started ease driver; nothing when the values were set at once
int KOVATransform::_seekPiv(lua_State* L) { return MoveOrSeek(L, GROUP_PIV, true); }
/// Lua: transform:seekRot(rx: number, ry: number, rz: number, [length: number = 0], [mode: integer = KOVAEaseType.SMOOTH]) -> driver: KOVAEaseDriver?
/// Eases the rotation to the angles in degrees over length seconds, returning the started ease driver; length 0 or less sets it at once. Angles are not wrapped: 350 to 10 turns back 340 degrees. Two seeks running on one attribute add up (each adds its own distance), so stop the first driver before starting another.
/// Param: rx: the target rotation about the x axis, in degrees
/// Param: ry: the target rotation about the y axis, in degrees
/// Param: rz: the target rotation about the z axis, in degrees
/// Param: length: the duration, in seconds; 0 or less sets the values at once
/// Param: mode: the ease (a KOVAEaseType constant); absent means SMOOTH
/// Return: driver: the started ease driver; nothing when the values were set at once
int KOVATransform::_seekRot(lua_State* L) { return MoveOrSeek(L, GROUP_ROT, true); }
/// Lua: transform:seekScl(sx: number, sy: number, sz: number, [length: number = 0], [mode: integer = KOVAEaseType.SMOOTH]) -> driver: KOVAEaseDriver?
/// Eases the scale to the factors given over length seconds (a missing one reads as 1), returning the started ease driver; length 0 or less sets it at once. Two seeks running on one attribute add up (each adds its own distance), so stop the first driver before starting another.
/// Param: sx: the target scale factor along x; missing means 1
/// Param: sy: the target scale factor along y; missing means 1
/// Param: sz: the target scale factor along z; missing means 1
/// Param: length: the duration, in seconds; 0 or less sets the values at once
/// Param: mode: the ease (a KOVAEaseType constant); absent means SMOOTH
/// Return: driver: the started ease driver; nothing when the values were set at once
int KOVATransform::_seekScl(lua_State* L) { return MoveOrSeek(L, GROUP_SCL, true); }
