// KOVARenderable.h: anything a frame buffer's render table can draw (layers and props).
#pragma once
#include <core/lua/KOVALuaObject.h>

class KOVARenderable : public virtual KOVALuaObject {
public:
	KOVARenderable();
	~KOVARenderable() override;
	/// Draws into the bound frame buffer through the graphics device.
	virtual void Render() = 0;
};
