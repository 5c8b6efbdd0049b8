// KOVAEaseType.cpp: the ease-type constants; the curves themselves are USEaseCurve's.
#include <sim/animation/KOVAEaseType.h>
#include <core/math/USEaseCurve.h>

KOVAEaseType::KOVAEaseType() {
	RTTI_BEGIN(KOVAEaseType)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAEaseType::~KOVAEaseType() {}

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
