// KOVAParticle.h: one record of a particle system's pool: its age and term in the current
// state, its mass, the state it lives in and its block of float registers.
#pragma once
#include <cstdint>

class KOVAParticleState;

struct KOVAParticle {
	/// Fixed registers at the start of every block; user registers follow from REG_USER.
	enum : uint32_t {
		REG_X = 0,
		REG_Y = 1,
		REG_DX = 2,            ///< velocity per second
		REG_DY = 3,
		REG_BASE_SCALE_X = 4,
		REG_BASE_SCALE_Y = 5,
		REG_BASE_ROTATION = 6,  ///< degrees
		REG_USER = 7,           ///< first user register; a state's plugin owns the user registers
	};

	float mAge = 0.0f;   ///< seconds spent in the current state, never above mTerm
	float mTerm = 0.0f;  ///< seconds of life in the current state, never negative
	float mMass = 0.0f;  ///< divides forces of type FORCE
	/// The current state, retained by the system while the particle lives; null when dead.
	KOVAParticleState* mState = nullptr;
	float* mRegisters = nullptr;      ///< the particle's block in the system's register pool
	KOVAParticle* mNext = nullptr;    ///< next particle in the live or the free list
};
