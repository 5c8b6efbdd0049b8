// KOVAGfxDeleter.h: one GL name waiting in the graphics device's deletion queue, with the
// kind of object it names (which decides the glDelete* call).
#pragma once
#include <cstdint>

struct KOVAGfxDeleter {
	enum : uint32_t {
		DELETE_BUFFER = 0,
		DELETE_FRAMEBUFFER = 1,
		DELETE_PROGRAM = 2,
		DELETE_SHADER = 3,
		DELETE_TEXTURE = 4,
		DELETE_RENDERBUFFER = 5,
	};

	uint32_t mResourceID = 0;  ///< the GL name
	uint32_t mType = 0;        ///< one of the kinds above; others are ignored
};
