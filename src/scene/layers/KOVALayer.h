// KOVALayer.h: the renderable that draws a scene: the props of its partition that its
// viewport and camera can see, sorted, each with its own drawing state. A layer is itself a
// prop: its transform moves its output in window space, its colour tints what it draws, and
// it can be drawn inside another layer. It also converts between window and world points.
#pragma once
#include <gfx/render/KOVAClearableView.h>
#include <scene/props/KOVAProp.h>
#include <core/math/USMetaMatrix4x4.h>
#include <core/math/USMetaVec3D.h>

class KOVACamera;
class KOVALayerDebugDrawable;
class KOVAPartition;
class KOVAViewport;

class KOVALayer : public KOVAClearableView, public KOVAProp {
	KOVACamera* mCamera = nullptr;                ///< held
	KOVAViewport* mViewport = nullptr;            ///< held; without one nothing is drawn
	KOVAPartition* mDrawnPartition = nullptr;     ///< held; the props this layer draws ("setPartition"),
	                                              ///< not KOVAProp::mPartition, the one it is filed in
	KOVALayerDebugDrawable* mCpSpace = nullptr;   ///< held; a Chipmunk space's debug view
	KOVALayerDebugDrawable* mBox2DWorld = nullptr;///< held; a Box2D world's debug view
	USMetaVec3D<float> mParallax{1.0f, 1.0f, 1.0f};
	bool mShowDebugLines = false;
	uint32_t mSortMode;
	float mSortScale[4] = {0.0f, 0.0f, 0.0f, 1.0f};  ///< x, y, z, priority
	bool mPartitionCull2D = true;
	bool mRendering = false;                      ///< set while drawing: a layer never draws inside itself

	static int _clear(lua_State* L);
	static int _getFitting(lua_State* L);
	static int _getPartition(lua_State* L);
	static int _getSortMode(lua_State* L);
	static int _getSortScale(lua_State* L);
	static int _insertProp(lua_State* L);
	static int _removeProp(lua_State* L);
	static int _setBox2DWorld(lua_State* L);
	static int _setCamera(lua_State* L);
	static int _setCpSpace(lua_State* L);
	static int _setParallax(lua_State* L);
	static int _setPartition(lua_State* L);
	static int _setPartitionCull2D(lua_State* L);
	static int _setSortMode(lua_State* L);
	static int _setSortScale(lua_State* L);
	static int _setViewport(lua_State* L);
	static int _showDebugLines(lua_State* L);
	static int _wndToWorld(lua_State* L);
	static int _worldToWnd(lua_State* L);

	/// Swaps a held member.
	template <typename TYPE>
	void SetHeld(TYPE*& member, TYPE* object);

public:
	KOVA_DECL_LUA_FACTORY(KOVALayer)

	KOVALayer();
	/// Releases the camera, viewport, partition, Chipmunk space and Box2D world.
	~KOVALayer() override;

	/// The viewport's rect as a box (bounded), or empty without a viewport.
	uint32_t MeasureLocalBounds(USBox& bounds) override;
	using KOVAProp::RenderProp;
	/// A layer drawn as a prop of another layer draws itself whole, on the device.
	void RenderProp(KOVAGfxDevice&, int32_t) override { RenderLayer(); }
	void RenderAll() override { RenderLayer(); }
	/// Draws the visible, sorted props into the viewport of the bound frame buffer. The
	/// device's viewport, scissor, matrices, view volume and ambient colour are put back
	/// afterwards, so a layer drawn inside another leaves the outer one's state as it was.
	void RenderLayer();

	USMetaMatrix4x4<float> GetViewMatrix() const;
	USMetaMatrix4x4<float> GetProjMatrix() const;
	USMetaMatrix4x4<float> GetBillboardMatrix() const;
	/// The layer's scene (the coordinates of the props it draws) to window coordinates: the
	/// camera's view, the projection and the viewport's window mapping, then the layer's own
	/// transform. Not KOVAGfxDevice::GetWorldToWndMatrix, which is the device's current state.
	USMetaMatrix4x4<float> GetSceneToWndMatrix() const;
	/// World point and the unit world direction in which window depth grows.
	void WndToWorld(const USMetaVec3D<float>& wnd, USMetaVec3D<float>& world, USMetaVec3D<float>& direction) const;
	USMetaVec3D<float> WorldToWnd(const USMetaVec3D<float>& world) const;
	/// The scale that fits the rect, padded, into the viewport; 1 without camera or viewport.
	float GetFitting(const USMetaRect<float>& rect, float xPad, float yPad) const;

	/// Creates, holds and binds a partition when the layer has none.
	KOVAPartition* AffirmPartition();
	KOVAPartition* GetDrawnPartition() const { return mDrawnPartition; }
	/// Holds the partition (null clears it); false, with nothing changed, when drawing it
	/// would reach the partition this layer is filed in (the layer would draw itself).
	bool SetDrawnPartition(KOVAPartition* partition);

	/// Layers inside layers deeper than this count as a loop.
	static constexpr uint32_t MAX_NESTING = 32;
	/// True when drawing from's props reaches to: from is to, or a layer filed in from (at
	/// any depth) draws to.
	static bool PartitionReaches(const KOVAPartition* from, const KOVAPartition* to, uint32_t depth);
	/// False when filing prop in partition would make a layer draw itself.
	static bool CanHold(KOVAProp& prop, const KOVAPartition* partition);
	KOVACamera* GetCamera() const { return mCamera; }
	void SetCamera(KOVACamera* camera) { SetHeld(mCamera, camera); }
	void SetViewport(KOVAViewport* viewport) { SetHeld(mViewport, viewport); }
	void SetCpSpace(KOVALayerDebugDrawable* space) { SetHeld(mCpSpace, space); }
	void SetBox2DWorld(KOVALayerDebugDrawable* world) { SetHeld(mBox2DWorld, world); }
	void SetParallax(float x, float y, float z) { mParallax.Init(x, y, z); }
	void SetSortMode(uint32_t mode) { mSortMode = mode; }
	void ShowDebugLines(bool show) { mShowDebugLines = show; }

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
