// KOVABox2DBinding.cpp: what every Box2D binding asks of its world.
#include <particles-physics/box2d/KOVABox2DBinding.h>
#include <particles-physics/box2d/KOVABox2DWorld.h>

KOVABox2DBinding::~KOVABox2DBinding() {}

float KOVABox2DBinding::WorldUnitScale() const {
	return mWorld ? mWorld->GetUnitsToMeters() : 1.0f;
}

bool KOVABox2DBinding::IsWorldLocked() const {
	return mWorld && mWorld->IsLocked();
}

void KOVABox2DBinding::Destroy() {
	if (mWorld) mWorld->ScheduleDestruction(*this);
}
