// KOVAGuardBand.h: the graphics device's guard band, all of it: which draws it serves, how
// far it widens a viewport, the viewport GL takes, the clip coordinates divided to match, and
// the process-wide switch. The device owns one (KOVAGfxDevice::mGuardBand).
//
// One vertex outside the clip volume sends its whole draw down the GL driver's clipping path,
// which costs a software rasteriser several times the draw (every sprite crossing the window's
// edge would). With the guard band on (the default), triangles through a shader that passes
// positions through are drawn into a viewport factor[0] times as wide and factor[1] times as
// tall about the same centre, their clip x and y divided by the same powers of two: each
// vertex lands on exactly the pixel coordinates it had (the factors are exact), a crossing
// sprite stays inside the clip volume, and the frame buffer's edge cuts what lies beyond. Only
// where the viewport covers the whole frame buffer in that direction, or where the device cuts
// the draws to the viewport with the scissor test (KOVAGfxDevice::CutDrawToView: a layer's
// viewport in part of the window, as in a split screen), so that nothing beyond the viewport is
// drawn; and where its size in that direction is even (the widened viewport's corner is then a
// whole pixel).
//
// How far: Mesa's software rasteriser (llvmpipe: the platform's headless and CI renderer)
// evaluates the edges of a triangle whose visible part lies within one of its 64-pixel tiles
// in 32-bit fixed point: an edge's value at a corner of the tile (twice the area of the
// triangle the edge makes with that corner) wraps at 2^23 square pixels, and the triangle is
// lost whole. Measured: a triangle with 30 x 30 pixels inside the window at its bottom-left
// corner is dropped from 2,866 pixels reaching past the corner on, where that value crosses
// 2^23 within 0.1 %, in bands as it wraps; triangles whose visible part spans tiles drew right
// at every size tried. Losses were seen in the frame buffer's first tile only; the bound below
// holds for any tile.
// Both ends of an edge lie in the widened viewport (the driver clips what reaches beyond it)
// and the corner within a tile of the frame buffer, so the value is at most the area of the
// box holding the widened viewport and the frame buffer grown by a tile on every side: the
// factors keep that box under MAX_BOX_AREA. A sprite reaching past the widened viewport takes
// the driver's clipping path, as it would without the guard band.
//
// Not a short cut: where a triangle crosses the view's edge the driver's clipping rounds its
// new corners and the texture coordinates it gives them, the guard band draws the triangle
// itself, and a sample point within that rounding of a texel's or a triangle's edge falls the
// other way: such an edge moves by one pixel (see the README's Speed section for how often).
#pragma once
#include <core/math/USMetaMatrix4x4.h>
#include <cstdint>

class KOVAShader;

class KOVAGuardBand {
public:
	/// The switch: on by default; tests turn it off to compare a frame with the one the GL
	/// driver's own clipping draws. Process-wide; set it on the main thread between frames.
	static bool On();
	static void SetOn(bool on);

	/// The box the widened viewport and the frame buffer (grown by TILE on every side) fit in,
	/// in square pixels: 2^23, less 1/128 of it for the rounding of the corners the driver's
	/// clipping makes and of the rasteriser's fixed point.
	static constexpr int64_t MAX_BOX_AREA = (int64_t(1) << 23) - (int64_t(1) << 16);
	/// The rasteriser's tile, in pixels: how far past the frame buffer's edge it evaluates.
	static constexpr int64_t TILE = 64;

	/// Whether the guard band serves draws in this state: only triangles (a point or a wide
	/// line just past the edge would show), only in clip space made on the processor (vertex
	/// stages input < clip == output), only through a program that does nothing else with it.
	static bool Serves(const KOVAShader* shader, uint32_t primType, uint32_t vertexInput, uint32_t vertexOutput);

	/// The factors (powers of two, 1: none) a viewport (x, y, width, height, as GL takes it)
	/// allows in a frame buffer of the given size, within the driver's largest viewport and the
	/// box (MAX_BOX_AREA); the axis with the narrower margin is widened first. cutsToView: the
	/// draws are cut to the viewport (an axis the viewport does not cover may be widened).
	static void FitFactors(const int32_t view[4], const int64_t frame[2], const int32_t maxViewport[2],
	                       bool cutsToView, uint32_t fit[2]);
	/// The area of the box (see MAX_BOX_AREA) for these factors, in square pixels.
	static int64_t BoxArea(const int32_t view[4], const int64_t frame[2], const uint32_t factor[2]);

	/// GL_MAX_VIEWPORT_DIMS of the context (read with each new one); 0 allows no widening.
	void SetMaxViewport(int32_t width, int32_t height);
	/// Fits the factors to the viewport and the frame buffer's size (FitFactors).
	void Fit(const int32_t view[4], int64_t frameWidth, int64_t frameHeight, bool cutsToView);
	/// Whether the factors in use widen the viewport past the frame buffer's edge on an axis it
	/// does not cover (the draws must then be cut to the viewport).
	static bool WidensPastView(const int32_t view[4], int64_t frameWidth, int64_t frameHeight, const uint32_t factor[2]);
	bool NeedsCut(const int32_t view[4], int64_t frameWidth, int64_t frameHeight) const {
		return IsWidened() && WidensPastView(view, frameWidth, frameHeight, mFactor);
	}
	/// Whether Select(serves) would change the factors in use.
	bool Changes(bool serves) const;
	/// The fitted factors in use where the guard band serves, 1 otherwise.
	void Select(bool serves);

	/// The factor in use on an axis (0 x, 1 y; 1: none).
	uint32_t GetFactor(uint32_t axis) const { return mFactor[axis & 1]; }
	bool IsWidened() const { return mFactor[0] > 1 || mFactor[1] > 1; }
	/// The viewport GL takes for view (x, y, width, height): the factors in use more on each
	/// axis about the same centre, (factor - 1) * extent / 2 more on each side (a whole pixel:
	/// extents are even where a factor is above 1).
	void Widen(const int32_t view[4], int64_t widened[4]) const;
	/// The projection's clip x and y divided by the factors in use, exactly.
	void DivideClip(USMetaMatrix4x4<float>& projection) const;

private:
	uint32_t mFit[2] = {1, 1};     ///< the factors the viewport allows
	uint32_t mFactor[2] = {1, 1};  ///< the factors in use
	int32_t mMaxViewport[2] = {0, 0};
};
