// KOVACameraAnchor2D.h: an area a camera fitter keeps in view: a rectangle placed at the
// location of an optional parent transform, which the anchor's update copies.
#pragma once
#include <core/math/USMetaRect.h>
#include <core/math/USMetaVec3D.h>
#include <sim/nodes/KOVANode.h>

class KOVACameraAnchor2D : public virtual KOVANode {
	USMetaRect<float> mRect;      ///< relative to the location; as set, not reordered
	USMetaVec3D<float> mLoc;      ///< the parent's translation as of the last update

	static int _setParent(lua_State* L);
	static int _setRect(lua_State* L);

protected:
	/// Copies the translation of the transform linked to INHERIT_LOC; without one the
	/// location stays.
	void OnGraphUpdate() override;

public:
	KOVA_DECL_LUA_FACTORY(KOVACameraAnchor2D)

	/// Link destination only: a parent's TRANSFORM_TRAIT.
	enum : uint32_t { INHERIT_LOC = 0 };
	static uint32_t AttrID(uint32_t index) { return PackAttrID<KOVACameraAnchor2D>(index); }

	KOVACameraAnchor2D();
	~KOVACameraAnchor2D() override;

	/// The rectangle moved by the location, each axis put in order.
	USMetaRect<float> GetRect() const;
	/// Stored as given: x0 to x-min, x1 to x-max, y0 to y-min, y1 to y-max.
	void SetRect(float x0, float y0, float x1, float y1) { mRect.Init(x0, y0, x1, y1); }
	const USMetaVec3D<float>& GetLoc() const { return mLoc; }
	/// Links INHERIT_LOC to the parent's TRANSFORM_TRAIT; null drops the link.
	void SetParent(KOVANode* parent);

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
