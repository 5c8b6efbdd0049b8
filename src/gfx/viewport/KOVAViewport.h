// KOVAViewport.h: a rectangle of the window in pixels with a world scale, an offset and a
// rotation. Layers take their projection from it, and the matrices between window pixels,
// normalised device coordinates and the world.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/math/USMetaMatrix4x4.h>
#include <core/math/USMetaRect.h>
#include <core/math/USMetaVec2D.h>

class KOVAViewport : public virtual KOVALuaObject {
	USMetaRect<float> mRect;     ///< window pixels (y down); (0, 1, 0, 1) at first
	bool mXScale = true;         ///< the x scale was given (a 0 scale follows the other axis)
	bool mYScale = true;
	USMetaVec2D<float> mScale;   ///< world units across the rectangle; 1, 1 at first
	USMetaVec2D<float> mOffset;  ///< normalised device units; 0, 0 at first
	float mRotation = 0.0f;      ///< degrees about the view axis

	static int _setOffset(lua_State* L);
	static int _setRotation(lua_State* L);
	static int _setScale(lua_State* L);
	static int _setSize(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAViewport)

	KOVAViewport();
	~KOVAViewport() override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	const USMetaRect<float>& GetRect() const { return mRect; }
	/// Width over height of the rectangle (|x1 - x0| / |y1 - y0|).
	float GetAspect() const { return mRect.Width() / mRect.Height(); }
	void SetRect(const USMetaRect<float>& rect) { mRect = rect; }
	/// Width and height are 0 or below: a scale of 0 leaves that axis to follow the other.
	void SetScale(float x, float y);
	const USMetaVec2D<float>& GetOffset() const { return mOffset; }
	void SetOffset(float x, float y) { mOffset.Init(x, y); }
	float GetRotation() const { return mRotation; }
	void SetRotation(float degrees) { mRotation = degrees; }

	/// Pixels per world unit: width / x scale and height / y scale; an axis without a scale
	/// takes the other's value; (1, 1) when neither has one.
	USMetaVec2D<float> GetScale() const;
	/// Rotation about z by -rotation, then the scale to normalised units (the world extent
	/// spans -1 ... +1, z negated), then the offset.
	USMetaMatrix4x4<float> GetProjMatrix() const;
	/// Normalised device coordinates to window pixels of the rectangle (y down).
	USMetaMatrix4x4<float> GetNormToWndMatrix() const;
	/// Window pixels to world: window to normalised, the inverse projection, then the
	/// inverse of view (a singular view is used as it is).
	USMetaMatrix4x4<float> GetWndToWorldMatrix(const USMetaMatrix4x4<float>& view) const;
};
