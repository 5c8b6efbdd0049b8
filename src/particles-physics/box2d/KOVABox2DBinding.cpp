// KOVABox2DBinding.cpp: what every Box2D binding asks of its world.
#include <particles-physics/box2d/KOVABox2DBinding.h>
#include <particles-physics/box2d/KOVABox2DWorld.h>
#include <core/lua/KOVABinding.h>
#include <cstdarg>
#include <cstdio>

// Answers a binding's questions through its world, with fixed fallbacks while that pointer is
// null, and turns refusals into log lines.
KOVABox2DBinding::~KOVABox2DBinding() {}

float KOVABox2DBinding::WorldUnitScale() const {
	// The fallback is 1, not 0, because callers divide by this factor.
	return mWorld ? mWorld->GetUnitsToMeters() : 1.0f;
}

bool KOVABox2DBinding::IsWorldLocked() const {
	return mWorld && mWorld->IsLocked();
}

void KOVABox2DBinding::Destroy() {
	if (mWorld) mWorld->ScheduleDestruction(*this);
}

void KOVABox2DRefuse(lua_State* L, const char* format, ...) {
	char reason[512];
	va_list args;
	va_start(args, format);
	// A reason longer than 511 characters is cut, not overrun.
	vsnprintf(reason, sizeof(reason), format, args);
	va_end(args);
	const char* method = nullptr;
	lua_Debug ar;
	// Level 0 is the running function; Lua may find no name for it, so the name can stay null.
	if (L && lua_getstack(L, 0, &ar) && lua_getinfo(L, "n", &ar)) method = ar.name;
	if (method) LogPrintf("BOX2D ERROR: %s refused: %s\n", method, reason);
	else LogPrintf("BOX2D ERROR: refused: %s\n", reason);
}
