// KovaParticlePreset.h: the host's particle preset "test" (table "ParticlePresets"): a
// render step that moves a particle from the origin by (r0, r1) over its life, turns it
// from r2 to r3 degrees, scales it from r4 to r5 and fades it out.
#pragma once
#include <particles-physics/particles/AKUParticleSprite.h>

namespace KovaParticlePreset {

constexpr const char* TABLE_NAME = "ParticlePresets";
constexpr const char* KEY = "test";
/// Plugin registers the render step reads (r0..r5).
constexpr int REGISTER_COUNT = 6;

/// With t = t1: location (t r0, t r1), rotation r2 + t (r3 - r2), both scales
/// r4 + t (r5 - r4), red, green, blue and opacity 1 - t, deck index 1. Returns 0.
int TestParticleRender(float* particle, float* registers, AKUParticleSprite* sprite, float t0, float t1, float term);

} // namespace KovaParticlePreset
