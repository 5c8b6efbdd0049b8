// KOVABlendMode.cpp: the blend presets.
#include <gfx/device/KOVABlendMode.h>

// Maps preset numbers to GL factor pairs; choosing BLEND_ADD after BLEND_MULTIPLY replaces both
// factors and any custom equation.
void KOVABlendMode::SetPreset(uint32_t preset) {
	mEquation = GL_FUNC_ADD;
	switch (preset) {
		case BLEND_NORMAL: SetFactors(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
		case BLEND_ADD: SetFactors(GL_SRC_ALPHA, GL_ONE); break;
		case BLEND_MULTIPLY: SetFactors(GL_DST_COLOR, GL_ZERO); break;
		default: break;
	}
}
