// KOVALayerDebugDrawable.h: what a layer needs of a physics world to draw its debug view.
// The physics bindings live above the scene, so they implement this (and the layer's
// setBox2DWorld and setCpSpace accept any object that does) rather than the layer knowing them.
#pragma once
#include <core/lua/KOVALuaObject.h>

class KOVALayerDebugDrawable : public virtual KOVALuaObject {
public:
	KOVALayerDebugDrawable();
	~KOVALayerDebugDrawable() override;
	/// Draws the debug view in world space through the graphics device (the layer has set
	/// its matrices and flushes afterwards).
	virtual void DrawDebug() = 0;
};
