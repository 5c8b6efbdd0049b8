// KOVAScissorRect.h: a transform carrying a rectangle in its local space and, optionally,
// a parent scissor rectangle. Props hand its window rectangle (the corners carried to the
// window and bounded, then clipped by the parents') to the device to clip drawing to.
#pragma once
#include <gfx/device/KOVAGfxDevice.h>
#include <sim/animation/KOVATransform.h>
#include <core/math/USMetaMatrix4x4.h>
#include <core/math/USMetaRect.h>
#include <core/registry/KOVAShortCuts.h>
#include <cstdint>

class KOVAScissorRect : public KOVATransform {
	USMetaRect<float> mRect;                    ///< local space; all 0 at first
	KOVAScissorRect* mScissorRect = nullptr;    ///< the parent; held

	// The last own window rectangle (before the parent's clip) and what it was made from:
	// every prop sharing this rectangle asks for it with the same matrices.
	mutable USMetaMatrix4x4<float> mCachedWorldToWnd;
	mutable USMetaAffine3D<float> mCachedLocalToWorld;
	mutable USMetaRect<float> mCachedSourceRect;
	mutable USMetaRect<float> mCachedDeviceRect;
	mutable bool mCacheValid = false;

	// The whole window rectangle (the parents' clip included) as the device's world to window
	// matrix of stamp mMemoWndStamp gave it, while the chain's stamp was mMemoChainStamp.
	mutable uint64_t mMemoWndStamp = 0;  ///< 0: no memo
	mutable uint64_t mMemoChainStamp = 0;
	mutable USMetaRect<float> mMemoRect;
	// A change stamp taken anew by every change to this rectangle's own inputs: the rectangle,
	// the parent, and every rebuild of local-to-world (all of them go through RebuildMatrices
	// below: the node update's and any direct call).
	uint64_t mStamp;

	USMetaRect<float> OwnDeviceRect(const USMetaMatrix4x4<float>& worldToWnd) const;
	/// The largest stamp along the parent chain: any change anywhere on it gives a new value.
	uint64_t ChainStamp() const {
		uint64_t stamp = mStamp;
		for (const KOVAScissorRect* parent = mScissorRect; parent; parent = parent->mScissorRect) {
			if (parent->mStamp > stamp) stamp = parent->mStamp;
		}
		return stamp;
	}
	/// GetDeviceRect past its kept case: made anew and kept.
	USMetaRect<float> MakeDeviceRect(const KOVAGfxDevice& device, uint64_t wndStamp, uint64_t chainStamp) const;

protected:
	/// The transform's rebuild, then a new stamp.
	void OnGraphUpdate() override;

	static int _getRect(lua_State* L);
	static int _setRect(lua_State* L);
	static int _setScissorRect(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAScissorRect)

	KOVAScissorRect();
	/// Releases the parent.
	~KOVAScissorRect() override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// The transform's rebuild of the matrices, then a new stamp.
	void RebuildMatrices();

	const USMetaRect<float>& GetRect() const { return mRect; }
	void SetRect(const USMetaRect<float>& rect);
	KOVAScissorRect* GetScissorRect() const { return mScissorRect; }
	/// Holds the new parent (null drops it). A parent that is this rectangle or has it among
	/// its own parents would make the device rectangle walk forever: it is refused, the
	/// current parent stays and the result is false.
	bool SetScissorRect(KOVAScissorRect* parent);

	/// The window rectangle to clip to: the four corners through local-to-world (as of the
	/// last update) then worldToWnd, divided by w and bounded, then each edge clamped into
	/// the parent's device rectangle.
	USMetaRect<float> GetDeviceRect(const USMetaMatrix4x4<float>& worldToWnd) const;
	/// The same for the device's world to window matrix; while neither that matrix nor
	/// anything on the parent chain changed, the rectangle the last call made. Inline up to
	/// that kept case: every prop it clips asks, most often for the same rectangle.
	USMetaRect<float> GetDeviceRect(const KOVAGfxDevice& device) const {
		uint64_t wndStamp = device.GetWorldToWndStamp();
		uint64_t chainStamp = ChainStamp();
		if (KOVAShortCuts::On() && wndStamp == mMemoWndStamp && chainStamp == mMemoChainStamp) return mMemoRect;
		return MakeDeviceRect(device, wndStamp, chainStamp);
	}
};
