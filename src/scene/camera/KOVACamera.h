// KOVACamera.h: the transform a layer looks through. Its world-to-local matrix is the view
// matrix; its field of view, near and far planes and orthographic switch give the
// projection for a viewport. Layers read the camera when they draw: the setters schedule nothing.
#pragma once
#include <core/math/USMetaMatrix4x4.h>
#include <core/math/USMetaRect.h>
#include <core/math/USMetaVec2D.h>
#include <sim/animation/KOVATransform.h>

class KOVAViewport;

class KOVACamera : public virtual KOVATransform {
	float mFieldOfView = DEFAULT_FIELD_OF_VIEW;  ///< degrees, the full opening of the perspective
	float mNearPlane = DEFAULT_NEAR_PLANE;
	float mFarPlane = DEFAULT_FAR_PLANE;
	bool mOrtho = false;

	static int _getFarPlane(lua_State* L);
	static int _getFieldOfView(lua_State* L);
	static int _getFocalLength(lua_State* L);
	static int _getNearPlane(lua_State* L);
	static int _setFarPlane(lua_State* L);
	static int _setFieldOfView(lua_State* L);
	static int _setNearPlane(lua_State* L);
	static int _setOrtho(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVACamera)

	static constexpr float DEFAULT_FIELD_OF_VIEW = 60.0f;
	static constexpr float DEFAULT_NEAR_PLANE = 1.0f;
	static constexpr float DEFAULT_FAR_PLANE = 10000.0f;

	KOVACamera();
	~KOVACamera() override;

	float GetFieldOfView() const { return mFieldOfView; }
	float GetNearPlane() const { return mNearPlane; }
	float GetFarPlane() const { return mFarPlane; }
	bool IsOrtho() const { return mOrtho; }
	void SetFieldOfView(float degrees) { mFieldOfView = degrees; }
	void SetNearPlane(float nearPlane) { mNearPlane = nearPlane; }
	void SetFarPlane(float farPlane) { mFarPlane = farPlane; }
	void SetOrtho(bool ortho) { mOrtho = ortho; }

	/// The distance at which a plane of the given width fills the view:
	/// width * cot(field of view / 2) / 2.
	float GetFocalLength(float width) const;

	/// The world-to-local matrix (as of the last update) as a 4x4.
	USMetaMatrix4x4<float> GetViewMatrix() const;
	/// The local-to-world matrix as a 4x4 with its translation cleared.
	USMetaMatrix4x4<float> GetBillboardMatrix() const;
	/// The projection for a viewport given by its window rectangle, its rotation in degrees,
	/// its offset and its pixels-per-world-unit scale: rotation about z by -rotation, then
	/// the orthographic or perspective projection, then the offset. An empty rectangle, or
	/// near and far planes that coincide, give zeros where a division by 0 would stand.
	USMetaMatrix4x4<float> GetProjMatrix(const USMetaRect<float>& rect, float rotation,
	                                     const USMetaVec2D<float>& offset, const USMetaVec2D<float>& scale) const;
	/// The projection for the viewport's rectangle, rotation, offset and scale.
	USMetaMatrix4x4<float> GetProjMatrix(const KOVAViewport& viewport) const;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
