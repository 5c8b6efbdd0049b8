// KOVAVertexFormatMgr.cpp: the preset formats, declared from their layouts.
#include <gfx/vertex/KOVAVertexFormatMgr.h>

// Replays each preset's table entries into its own format once, at construction; GetFormat then
// only looks them up.
KOVAVertexFormatMgr::KOVAVertexFormatMgr() {
	RTTI_BEGIN(KOVAVertexFormatMgr)
		RTTI_EXTEND(RTTIBase)
	RTTI_END

	for (uint32_t preset = 0; preset < TOTAL_PRESETS; ++preset) {
		const Layout& layout = PRESETS[preset];
		for (uint32_t i = 0; i < layout.mCount; ++i) {
			const KOVAPresetAttribute& a = layout.mAttributes[i];
			// Call order fixes the byte offsets: XYZW_UV_COLOR gets 0, 16 and 24, with stride 28.
			mFormats[preset].DeclareAttribute(a.mLocation, a.mType, a.mComponents, a.mUse, a.mNormalized);
		}
	}
}

KOVAVertexFormatMgr::~KOVAVertexFormatMgr() {}
