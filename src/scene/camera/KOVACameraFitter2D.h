// KOVACameraFitter2D.h: an action and node that moves and zooms a camera transform to keep a
// set of anchors in view, optionally inside world bounds, easing toward the fitted place by
// a damper. While it runs it schedules its update every simulation step.
#pragma once
#include <core/math/USMetaRect.h>
#include <core/math/USMetaVec3D.h>
#include <sim/actions/KOVAAction.h>
#include <sim/nodes/KOVANode.h>
#include <cstdint>
#include <set>

class KOVACameraAnchor2D;
class KOVATransform;
class KOVAViewport;

class KOVACameraFitter2D : public KOVAAction, public virtual KOVANode {
public:
	enum : uint32_t {
		FITTING_MODE_SEEK_LOC = 1,
		FITTING_MODE_SEEK_SCALE = 2,
		FITTING_MODE_APPLY_ANCHORS = 4,
		FITTING_MODE_APPLY_BOUNDS = 8,
		FITTING_MODE_DEFAULT = 7,
		FITTING_MODE_MASK = 15,
	};

private:
	KOVATransform* mCamera = nullptr;    ///< held
	KOVAViewport* mViewport = nullptr;   ///< held
	std::set<KOVACameraAnchor2D*> mAnchors;  ///< each held; ordered by address
	USMetaVec3D<float> mFitLoc;
	float mFitScale = 1.0f;
	USMetaVec3D<float> mTargetLoc;
	float mTargetScale = 1.0f;
	USMetaRect<float> mBounds;           ///< read only in bounds mode
	float mMin = 0.0f;                   ///< smallest width and height of the anchors' rect
	float mDamper = 0.0f;                ///< share of the distance kept per update; 0 snaps
	uint32_t mFittingMode = FITTING_MODE_DEFAULT;

	/// The area a camera at the origin with scale 1 shows through the viewport.
	USMetaRect<float> GetViewportWorldRect() const;

	//----------------------------------------------------------------//
	static int _clearAnchors(lua_State* L);
	static int _clearFitMode(lua_State* L);
	static int _getFitDistance(lua_State* L);
	static int _getFitLoc(lua_State* L);
	static int _getFitMode(lua_State* L);
	static int _getFitScale(lua_State* L);
	static int _getTargetLoc(lua_State* L);
	static int _getTargetScale(lua_State* L);
	static int _insertAnchor(lua_State* L);
	static int _removeAnchor(lua_State* L);
	static int _setBounds(lua_State* L);
	static int _setCamera(lua_State* L);
	static int _setDamper(lua_State* L);
	static int _setFitLoc(lua_State* L);
	static int _setFitMode(lua_State* L);
	static int _setFitScale(lua_State* L);
	static int _setMin(lua_State* L);
	static int _setViewport(lua_State* L);
	static int _snapToTarget(lua_State* L);

protected:
	/// Schedules the fitter's update with every anchor queued ahead of it.
	void Tick(float step) override;
	/// Fits, then moves the camera toward the target by (1 - damper).
	void OnGraphUpdate() override;

public:
	KOVA_DECL_LUA_FACTORY(KOVACameraFitter2D)

	KOVACameraFitter2D();
	~KOVACameraFitter2D() override;

	/// Never: the fitter runs until it is stopped.
	bool IsFinished() override { return false; }

	/// Holds and inserts the anchor unless it is in the set.
	void AddAnchor(KOVACameraAnchor2D* anchor);
	/// Removes and releases the anchor when it is in the set.
	void RemoveAnchor(KOVACameraAnchor2D* anchor);
	/// Releases every anchor, then the camera and the viewport.
	void Clear();
	void SetCamera(KOVATransform* camera);
	void SetViewport(KOVAViewport* viewport);
	KOVATransform* GetCamera() const { return mCamera; }
	KOVAViewport* GetViewport() const { return mViewport; }
	size_t GetAnchorCount() const { return mAnchors.size(); }

	/// The bounds (x0, x1, y0, y1 from the two corners as given) and bounds mode on.
	void SetBounds(float x0, float y0, float x1, float y1);
	void SetFitLoc(float x, float y);
	void SetFitScale(float scale);
	void SetMin(float min) { mMin = min; }
	void SetDamper(float damper) { mDamper = damper; }
	void SetFitMode(uint32_t mask) { mFittingMode |= mask; }
	void ClearFitMode(uint32_t mask) { mFittingMode &= ~mask; }
	uint32_t GetFitMode() const { return mFittingMode; }
	const USMetaVec3D<float>& GetFitLoc() const { return mFitLoc; }
	float GetFitScale() const { return mFitScale; }
	const USMetaVec3D<float>& GetTargetLoc() const { return mTargetLoc; }
	float GetTargetScale() const { return mTargetScale; }

	/// The union of the anchors' rects, clipped to the bounds in bounds mode, each axis
	/// grown about its centre to the minimum.
	USMetaRect<float> GetAnchorsRect() const;
	/// With anchor mode, anchors and a viewport: the view of the viewport's aspect that
	/// covers the anchors gives the fit location and scale.
	void UpdateAnchorFit();
	/// With a viewport: target = fit, then kept inside the bounds in bounds mode.
	void UpdateTarget();
	/// |(target scale - camera x scale, target - camera location in x and y)|; 0 below
	/// 1e-6 or without a camera.
	float GetFitDistance() const;
	/// The transform (the camera when null) takes the target location and scale.
	void SnapToTarget(KOVATransform* transform);

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
