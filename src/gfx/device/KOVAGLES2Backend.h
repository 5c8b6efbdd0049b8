// KOVAGLES2Backend.h: the backend that calls the OpenGL ES 2.0 library of the context that
// is current on the calling thread.
#pragma once
#include <gfx/device/KOVAGLBackend.h>

class KOVAGLES2Backend : public KOVAGLBackend {
public:
#define KOVA_GL_DECLARE_OVERRIDE(RET, NAME, PARAMS, ARGS) RET NAME PARAMS override;
	KOVA_GL_CALLS(KOVA_GL_DECLARE_OVERRIDE)
#undef KOVA_GL_DECLARE_OVERRIDE
};
