// KOVAGuardBand.cpp: the guard band's factors, widened viewport and divided projection.
#include <gfx/device/KOVAGuardBand.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/shaders/KOVAShader.h>

namespace {

// Works out how far a viewport may grow about its centre and shrinks clip x and y to match. Fit
// stores the allowed factors in mFit; Select puts them, or 1, into mFactor, which Widen and
// DivideClip read, so a new fit reaches them only at the next Select. Widen and DivideClip must be
// used under the same factors, or the picture changes size.
bool sGuardBandOn = true;

} // namespace

bool KOVAGuardBand::On() { return sGuardBandOn; }
void KOVAGuardBand::SetOn(bool on) { sGuardBandOn = on; }

bool KOVAGuardBand::Serves(const KOVAShader* shader, uint32_t primType, uint32_t vertexInput, uint32_t vertexOutput) {
	return sGuardBandOn && shader && shader->PassesPositionThrough() && primType == GL_TRIANGLES &&
	       vertexInput < KOVAGfxDevice::VTX_STAGE_PROJ && vertexOutput == KOVAGfxDevice::VTX_STAGE_PROJ;
}

int64_t KOVAGuardBand::BoxArea(const int32_t view[4], const int64_t frame[2], const uint32_t factor[2]) {
	int64_t area = 1;
	for (int axis = 0; axis < 2; ++axis) {
		const int64_t origin = view[axis], extent = view[2 + axis], more = (int64_t)(factor[axis] - 1) * extent / 2;
		// The box is a union: whichever reaches further, widened viewport or frame plus tile, sets
		// each side. A 640-wide view at 0 with factor 4 spans -960 to 1600.
		const int64_t low = origin - more < -TILE ? origin - more : -TILE;
		const int64_t high = origin + extent + more > frame[axis] + TILE ? origin + extent + more : frame[axis] + TILE;
		area *= high - low;
	}
	return area;
}

void KOVAGuardBand::FitFactors(const int32_t view[4], const int64_t frame[2], const int32_t maxViewport[2],
                               bool cutsToView, uint32_t fit[2]) {
	bool may[2];
	for (int axis = 0; axis < 2; ++axis) {
		const int64_t origin = view[axis], extent = view[2 + axis];
		const bool covers = origin <= 0 && origin + extent >= frame[axis];
		// An odd extent would leave a half pixel per side: 101 doubled needs 50.5.
		may[axis] = extent > 0 && extent % 2 == 0 && (covers || cutsToView);
		fit[axis] = 1;
	}
	// Double one axis at a time, the one with the narrower margin first, while the viewport
	// fits the driver's and the box its rasteriser's range.
	for (bool grown = true; grown;) {
		// Each pass doubles at most one axis, then measures the margins again. For a 640 x 480
		// view filling its frame, with ample driver limits, the factors go 2x1, 2x2, 2x4, 4x4; 4x8
		// and 8x4 both give 9,830,400, over the bound, so it ends.
		grown = false;
		const int64_t margin[2] = {(int64_t)(fit[0] - 1) * view[2], (int64_t)(fit[1] - 1) * view[3]};
		const int first = margin[1] < margin[0] ? 1 : 0;
		for (int axis : {first, 1 - first}) {
			if (!may[axis] || 2 * (int64_t)fit[axis] * view[2 + axis] > maxViewport[axis]) continue;
			const uint32_t wider[2] = {axis == 0 ? 2 * fit[0] : fit[0], axis == 1 ? 2 * fit[1] : fit[1]};
			// Moves on to the other axis, which may still fit.
			if (BoxArea(view, frame, wider) >= MAX_BOX_AREA) continue;
			fit[axis] = wider[axis];
			grown = true;
			break;
		}
	}
}

void KOVAGuardBand::SetMaxViewport(int32_t width, int32_t height) {
	mMaxViewport[0] = width;
	mMaxViewport[1] = height;
}

void KOVAGuardBand::Fit(const int32_t view[4], int64_t frameWidth, int64_t frameHeight, bool cutsToView) {
	const int64_t frame[2] = {frameWidth, frameHeight};
	FitFactors(view, frame, mMaxViewport, cutsToView, mFit);
}

bool KOVAGuardBand::WidensPastView(const int32_t view[4], int64_t frameWidth, int64_t frameHeight, const uint32_t factor[2]) {
	const int64_t frame[2] = {frameWidth, frameHeight};
	for (int axis = 0; axis < 2; ++axis) {
		const int64_t origin = view[axis], extent = view[2 + axis];
		if (factor[axis] > 1 && !(origin <= 0 && origin + extent >= frame[axis])) return true;
	}
	return false;
}

bool KOVAGuardBand::Changes(bool serves) const {
	// When not serving, the target is 1 on both axes, whatever mFit holds.
	return serves ? mFactor[0] != mFit[0] || mFactor[1] != mFit[1] : IsWidened();
}

void KOVAGuardBand::Select(bool serves) {
	mFactor[0] = serves ? mFit[0] : 1;
	mFactor[1] = serves ? mFit[1] : 1;
}

void KOVAGuardBand::Widen(const int32_t view[4], int64_t widened[4]) const {
	for (int axis = 0; axis < 2; ++axis) {
		const int64_t extent = view[2 + axis];
		widened[axis] = view[axis] - (int64_t)(mFactor[axis] - 1) * extent / 2;
		widened[2 + axis] = extent * mFactor[axis];
	}
}

void KOVAGuardBand::DivideClip(USMetaMatrix4x4<float>& projection) const {
	typedef USMetaMatrix4x4<float> M;
	const float sx = 1.0f / (float)mFactor[0], sy = 1.0f / (float)mFactor[1];
	// Only rows 0 and 1 are scaled; z and w stay, so depth and the perspective divide are
	// unchanged.
	for (int c : {M::C0_R0, M::C1_R0, M::C2_R0, M::C3_R0}) projection.m[c] *= sx;
	for (int c : {M::C0_R1, M::C1_R1, M::C2_R1, M::C3_R1}) projection.m[c] *= sy;
}
