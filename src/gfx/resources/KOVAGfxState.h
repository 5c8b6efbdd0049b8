// KOVAGfxState.h: base of everything that can be applied to the graphics device (textures,
// multi-textures, texture lists, shaders, index buffers).
#pragma once
#include <core/lua/KOVALuaObject.h>

class KOVAGfxState : public virtual KOVALuaObject {
public:
	KOVAGfxState();
	~KOVAGfxState() override;
	/// Makes the current context's graphics device use this object; true on success.
	virtual bool ApplyToDevice() { return false; }
};
