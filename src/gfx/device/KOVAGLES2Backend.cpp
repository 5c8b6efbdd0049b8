// KOVAGLES2Backend.cpp: each call goes straight to the GL ES 2 entry point of the same name.
#include <gfx/device/KOVAGLES2Backend.h>

#define KOVA_GL_DEFINE_REAL(RET, NAME, PARAMS, ARGS) \
	RET KOVAGLES2Backend::NAME PARAMS { return gl##NAME ARGS; }
KOVA_GL_CALLS(KOVA_GL_DEFINE_REAL)
#undef KOVA_GL_DEFINE_REAL
