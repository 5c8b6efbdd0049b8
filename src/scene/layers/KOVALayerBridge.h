// KOVALayerBridge.h: a transform that watches a transform seen through one layer, on behalf
// of another layer: its matrices put the watched transform where it shows on the window,
// in the other layer's world. It points at all three (and at the layers' cameras) through
// weak links, so their changes schedule it and each link empties itself once its object is
// destroyed.
#pragma once
#include <core/registry/KOVAObjectBase.h>
#include <sim/animation/KOVATransform.h>

class KOVACamera;
class KOVALayer;

class KOVALayerBridge : public KOVATransform {
	KOVAWeakPtr<KOVATransformBase> mTransform;  ///< the watched transform; not held
	KOVAWeakPtr<KOVALayer> mSourceLayer;        ///< the layer it is seen through; not held
	KOVAWeakPtr<KOVALayer> mDestLayer;          ///< the layer it is carried into; not held
	/// The two layers' cameras as of the last update, linked so that a camera that moves
	/// (a scroll, a zoom) schedules the bridge; not held.
	KOVAWeakPtr<KOVACamera> mSourceCamera;
	KOVAWeakPtr<KOVACamera> mDestCamera;

	/// Local-to-world: the watched transform's world matrix, through the source layer's
	/// world-to-window matrix, then back through the destination layer's.
	void Carry(KOVATransformBase& transform, KOVALayer& sourceLayer, KOVALayer& destLayer);

	static int _init(lua_State* L);

protected:
	/// Checks the three links in order, clearing the first one whose object is gone; with
	/// all three alive, follows the layers' cameras and carries the watched transform.
	/// Otherwise the matrices keep their last values.
	void OnGraphUpdate() override;

public:
	KOVA_DECL_LUA_FACTORY(KOVALayerBridge)

	KOVALayerBridge();
	~KOVALayerBridge() override;

	/// Points the three links at the objects (each through the node's weak dependency
	/// setter: the bridge depends on them and is scheduled).
	void Init(KOVATransformBase* transform, KOVALayer* sourceLayer, KOVALayer* destLayer);

	KOVATransformBase* GetTransform() { return mTransform.Get(); }
	KOVALayer* GetSourceLayer() { return mSourceLayer.Get(); }
	KOVALayer* GetDestLayer() { return mDestLayer.Get(); }

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
