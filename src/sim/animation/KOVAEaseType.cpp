// KOVAEaseType.cpp: the ease-type constants; the curves themselves are USEaseCurve's.
#include <sim/animation/KOVAEaseType.h>
#include <core/math/USEaseCurve.h>

KOVAEaseType::KOVAEaseType() {
	RTTI_BEGIN(KOVAEaseType)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAEaseType::~KOVAEaseType() {}

/// Lua singleton: KOVAEaseType
/// Area: Simulation
/// The ease modes that moves, seeks, ease drivers and curve keys take: how a value goes from its start (0) to its end (1) over the time given.
/// Constant: EASE_IN: fast start that slows into the target (1 - (1 - x)^4)
/// Constant: EASE_OUT: slow start that speeds away (x^4)
/// Constant: FLAT: stays at the start until the end, then jumps
/// Constant: LINEAR: constant speed
/// Constant: SHARP_EASE_IN: as EASE_IN, sharper (power 8)
/// Constant: SHARP_EASE_OUT: as EASE_OUT, sharper (power 6)
/// Constant: SHARP_SMOOTH: slow start and slow end, sharp (power 6)
/// Constant: SMOOTH: slow start and slow end (power 4); the default of moves and seeks
/// Constant: SOFT_EASE_IN: as EASE_IN, softer (power 2)
/// Constant: SOFT_EASE_OUT: as EASE_OUT, softer (power 2)
/// Constant: SOFT_SMOOTH: slow start and slow end, soft (power 2)
/// Constant: SPRING: overshoots and settles on the target in a damped oscillation
/// Constant: WOBBLE: swings between start and end several times, ending at the end
/// Constant: BOUNCE: reaches the target and bounces back from it, four bounces
/// Constant: BOUNCE_PAST: as BOUNCE, the bounces going past the target instead
void KOVAEaseType::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "EASE_IN", (uint32_t)USEaseCurve::EASE_IN);
	state.SetField(-1, "EASE_OUT", (uint32_t)USEaseCurve::EASE_OUT);
	state.SetField(-1, "FLAT", (uint32_t)USEaseCurve::FLAT);
	state.SetField(-1, "LINEAR", (uint32_t)USEaseCurve::LINEAR);
	state.SetField(-1, "SHARP_EASE_IN", (uint32_t)USEaseCurve::SHARP_EASE_IN);
	state.SetField(-1, "SHARP_EASE_OUT", (uint32_t)USEaseCurve::SHARP_EASE_OUT);
	state.SetField(-1, "SHARP_SMOOTH", (uint32_t)USEaseCurve::SHARP_SMOOTH);
	state.SetField(-1, "SMOOTH", (uint32_t)USEaseCurve::SMOOTH);
	state.SetField(-1, "SOFT_EASE_IN", (uint32_t)USEaseCurve::SOFT_EASE_IN);
	state.SetField(-1, "SOFT_EASE_OUT", (uint32_t)USEaseCurve::SOFT_EASE_OUT);
	state.SetField(-1, "SOFT_SMOOTH", (uint32_t)USEaseCurve::SOFT_SMOOTH);
	state.SetField(-1, "SPRING", (uint32_t)USEaseCurve::SPRING);
	state.SetField(-1, "WOBBLE", (uint32_t)USEaseCurve::WOBBLE);
	state.SetField(-1, "BOUNCE", (uint32_t)USEaseCurve::BOUNCE);
	state.SetField(-1, "BOUNCE_PAST", (uint32_t)USEaseCurve::BOUNCE_PAST);
}
