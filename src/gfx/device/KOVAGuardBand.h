// KOVAGuardBand.h: the switch over the graphics device's guard band (see mGuard in
// KOVAGfxDevice.h): on by default; tests turn it off to compare a frame with the one the GL
// driver's own clipping draws. Not a short cut: where a triangle crosses the view's edge the
// driver's clipping rounds its new corners, the guard band draws the triangle itself, and a
// sample point within that rounding of a texel's or a triangle's edge may fall the other way.
// Process-wide; set it on the main thread between frames.
#pragma once

namespace KOVAGuardBand {

bool On();
void SetOn(bool on);

} // namespace KOVAGuardBand
