// KOVABlendMode.h: a GL blend equation and factor pair, as props and the graphics device
// pass it around. Only the factors reach GL (glBlendFunc); the equation is compared.
#pragma once
#include <GLES2/gl2.h>
#include <cstdint>

class KOVABlendMode {
public:
	/// Presets.
	enum : uint32_t {
		BLEND_NORMAL = 0,    ///< premultiplied alpha: GL_ONE, GL_ONE_MINUS_SRC_ALPHA
		BLEND_ADD = 1,       ///< GL_SRC_ALPHA, GL_ONE
		BLEND_MULTIPLY = 2,  ///< GL_DST_COLOR, GL_ZERO
	};

	uint32_t mEquation = GL_FUNC_ADD;
	uint32_t mSourceFactor = GL_ONE;
	uint32_t mDestFactor = GL_ONE_MINUS_SRC_ALPHA;

	/// Sets the equation to GL_FUNC_ADD and, for a known preset, its factors; another
	/// preset number leaves the factors as they are.
	void SetPreset(uint32_t preset);
	void SetFactors(uint32_t sourceFactor, uint32_t destFactor) {
		mSourceFactor = sourceFactor;
		mDestFactor = destFactor;
	}
	void SetEquation(uint32_t equation) { mEquation = equation; }

	bool IsSame(const KOVABlendMode& other) const {
		return mEquation == other.mEquation && mSourceFactor == other.mSourceFactor && mDestFactor == other.mDestFactor;
	}
};
