// KOVAParticleScriptRun.cpp: the interpreter of particle script bytecode. One run per particle
// and step: operands are decoded inline, registers are read and written in the particle's
// own block (indexes past it are scratch registers of the run), and nothing is allocated.
// Every index is checked against its register file and every operand against the end of
// the bytecode, so any byte string runs safely.
#include <particles-physics/particles/KOVAParticleScript.h>
#include <particles-physics/particles/KOVAParticle.h>
#include <particles-physics/particles/KOVAParticleRandom.h>
#include <particles-physics/particles/KOVAParticleSystem.h>
#include <core/math/USEaseCurve.h>
#include <core/math/USTrig.h>
#include <core/registry/KOVAShortCuts.h>
#include <cmath>
#include <cstring>

namespace {

float ReadFloat(const uint8_t* p) {
	uint32_t bits = (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
	float value;
	memcpy(&value, &bits, sizeof(value));
	return value;
}

uint32_t ReadU32(const uint8_t* p) {
	return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

/// Truncates toward zero into 32 bits; NaN gives 0 and values beyond the range clamp to it.
int32_t TruncToInt32(float value) {
	if (!(value == value)) return 0;
	if (value >= 2147483647.0f) return 2147483647;
	if (value <= -2147483648.0f) return (-2147483647 - 1);
	return (int32_t)value;
}

/// The operand decoders sit in the interpreter's loop (a run per particle and step): each is
/// folded into the opcode that reads it.
#define KOVA_PARTICLE_DECODE __attribute__((always_inline)) inline

/// The register files of one run and the operand decoder over the bytecode. CHECKED: each
/// operand is checked against the end of the bytecode; a program that decodes whole
/// (KOVAParticleScript::DecodesWhole) needs no check, as none would fail.
template <bool CHECKED>
struct Machine {
	const uint8_t* mIP;
	const uint8_t* mEnd;
	bool mTruncated = false;  ///< an operand ran past the end: the program stops

	float* mRegisters;
	uint32_t mRegisterCount;
	float mSprite[KOVAParticleScript::TOTAL_SPRITE_REGS] = {};
	float mBaseScaleX = 1.0f;
	float mBaseScaleY = 1.0f;
	bool mSpritePending = false;
	float* mValues;
	/// Particle registers at or past the particle's block are scratch registers of the
	/// run: each reads 0 until the run writes it. Only the written ones are tracked.
	float mScratch[256];
	uint64_t mScratchWritten[4] = {};
	/// Destination of writes to sprite registers and script values past their files;
	/// reads there give 0.
	float mDiscard = 0.0f;

	KOVA_PARTICLE_DECODE bool Take(uint32_t bytes) {
		if (CHECKED && (size_t)(mEnd - mIP) < bytes) {
			mTruncated = true;
			mIP = mEnd;
			return false;
		}
		return true;
	}

	/// The register a destination names (its current content is what easeDelta reads).
	KOVA_PARTICLE_DECODE float* Register(uint8_t kind, uint8_t index) {
		if (kind == KOVAParticleScript::KIND_SPRITE_REG) {
			if (index < KOVAParticleScript::TOTAL_SPRITE_REGS) return &mSprite[index];
		} else if (kind == KOVAParticleScript::KIND_SCRIPT_VALUE) {
			if (index < KOVAParticleScript::TOTAL_SCRIPT_VALUES) return &mValues[index];
		} else if (index < mRegisterCount) {
			return &mRegisters[index];
		} else {
			uint64_t bit = 1ull << (index & 63);
			if (!(mScratchWritten[index >> 6] & bit)) {
				mScratchWritten[index >> 6] |= bit;
				mScratch[index] = 0.0f;
			}
			return &mScratch[index];
		}
		mDiscard = 0.0f;
		return &mDiscard;
	}

	/// The content of a register operand.
	KOVA_PARTICLE_DECODE float Read(uint8_t kind, uint8_t index) const {
		if (kind == KOVAParticleScript::KIND_SPRITE_REG) {
			return index < KOVAParticleScript::TOTAL_SPRITE_REGS ? mSprite[index] : 0.0f;
		}
		if (kind == KOVAParticleScript::KIND_SCRIPT_VALUE) {
			return index < KOVAParticleScript::TOTAL_SCRIPT_VALUES ? mValues[index] : 0.0f;
		}
		if (index < mRegisterCount) return mRegisters[index];
		return (mScratchWritten[index >> 6] & (1ull << (index & 63))) ? mScratch[index] : 0.0f;
	}

	/// "R": a destination, or null when the kind names no register file.
	KOVA_PARTICLE_DECODE float* Dest() {
		if (!Take(2)) return nullptr;
		uint8_t kind = mIP[0];
		uint8_t index = mIP[1];
		mIP += 2;
		return (kind & 0x0E) ? Register(kind, index) : nullptr;
	}

	/// "V": a constant (5 bytes), a register's content (2 bytes) or 0 (2 bytes).
	KOVA_PARTICLE_DECODE float Value() {
		if (!Take(2)) return 0.0f;
		uint8_t kind = mIP[0];
		if (kind == KOVAParticleScript::KIND_CONST) {
			if (!Take(5)) return 0.0f;
			float value = ReadFloat(mIP + 1);
			mIP += 5;
			return value;
		}
		uint8_t index = mIP[1];
		mIP += 2;
		return (kind & 0x0E) ? Read(kind, index) : 0.0f;
	}

	/// "I": a little-endian 32-bit integer.
	KOVA_PARTICLE_DECODE uint32_t Integer() {
		if (!Take(4)) return 0;
		uint32_t value = ReadU32(mIP);
		mIP += 4;
		return value;
	}

	/// "K": the key bytes and their count.
	const uint8_t* Keys(uint32_t& count) {
		count = 0;
		if (!Take(1)) return nullptr;
		uint32_t n = mIP[0];
		if (!Take(1 + n)) return nullptr;
		const uint8_t* keys = mIP + 1;
		mIP += 1 + n;
		count = n;
		return keys;
	}

	void StartSprite() {
		mSprite[KOVAParticleScript::SPRITE_X_LOC] = mRegisters[KOVAParticle::REG_X];
		mSprite[KOVAParticleScript::SPRITE_Y_LOC] = mRegisters[KOVAParticle::REG_Y];
		mSprite[KOVAParticleScript::SPRITE_ROT] = mRegisters[KOVAParticle::REG_BASE_ROTATION];
		mSprite[KOVAParticleScript::SPRITE_X_SCL] = 1.0f;
		mSprite[KOVAParticleScript::SPRITE_Y_SCL] = 1.0f;
		mSprite[KOVAParticleScript::SPRITE_RED] = 1.0f;
		mSprite[KOVAParticleScript::SPRITE_GREEN] = 1.0f;
		mSprite[KOVAParticleScript::SPRITE_BLUE] = 1.0f;
		mSprite[KOVAParticleScript::SPRITE_OPACITY] = 1.0f;
		mSprite[KOVAParticleScript::SPRITE_GLOW] = 0.0f;
		mSprite[KOVAParticleScript::SPRITE_IDX] = 1.0f;
		mBaseScaleX = mRegisters[KOVAParticle::REG_BASE_SCALE_X];
		mBaseScaleY = mRegisters[KOVAParticle::REG_BASE_SCALE_Y];
		mSpritePending = true;
	}

	void FlushSprite(KOVAParticleSystem& system) {
		if (!mSpritePending) return;
		mSpritePending = false;
		const float opacity = mSprite[KOVAParticleScript::SPRITE_OPACITY];
		AKUParticleSprite sprite;
		sprite.mX = mSprite[KOVAParticleScript::SPRITE_X_LOC];
		sprite.mY = mSprite[KOVAParticleScript::SPRITE_Y_LOC];
		sprite.mRotation = mSprite[KOVAParticleScript::SPRITE_ROT];
		sprite.mScaleX = mSprite[KOVAParticleScript::SPRITE_X_SCL];
		sprite.mScaleY = mSprite[KOVAParticleScript::SPRITE_Y_SCL];
		// Colours are premultiplied by the opacity; a glow of 1 leaves alpha 0, which the
		// default blend (one, one minus source alpha) turns into an additive sprite.
		sprite.mRed = mSprite[KOVAParticleScript::SPRITE_RED] * opacity;
		sprite.mGreen = mSprite[KOVAParticleScript::SPRITE_GREEN] * opacity;
		sprite.mBlue = mSprite[KOVAParticleScript::SPRITE_BLUE] * opacity;
		sprite.mAlpha = (1.0f - mSprite[KOVAParticleScript::SPRITE_GLOW]) * opacity;
		sprite.mDeckIndex = TruncToInt32(mSprite[KOVAParticleScript::SPRITE_IDX]);
		sprite.mBaseScaleX = mBaseScaleX;
		sprite.mBaseScaleY = mBaseScaleY;
		system.PushSprite(sprite);
	}
};

/// v brought into [lo, hi) by whole ranges. An empty or reversed range, or a value or
/// bound that is not finite, gives lo.
float Wrap(float v, float lo, float hi) {
	float range = hi - lo;
	if (!(range > 0.0f) || !std::isfinite(range) || !std::isfinite(v)) return lo;
	float r = lo + std::fmod(v - lo, range);
	if (r < lo) r += range;
	// Rounding may land on hi itself (a tiny negative remainder plus the range).
	if (!(r < hi)) r = lo;
	return r;
}

/// A triangle wave between lo and lo + |hi - lo|. A zero or non-finite range, or a
/// position that is not finite, gives lo.
float Cycle(float v, float lo, float hi) {
	float range = std::fabs(hi - lo);
	if (!(range > 0.0f) || !std::isfinite(range)) return lo;
	float u = (v - lo) / range;
	if (!std::isfinite(u)) return lo;
	float k = std::floor(u);
	float f = u - k;
	// fmod keeps the parity test exact for any magnitude (no integer conversion).
	if (std::fmod(k, 2.0f) != 0.0f) f = 1.0f - f;
	return lo + range * f;
}

/// The remainder of the truncated values; a divisor that truncates to 0 gives 0.
float Mod(float a, float b) {
	int32_t ia = TruncToInt32(a);
	int32_t ib = TruncToInt32(b);
	// -1 is left out with 0: INT32_MIN % -1 overflows, and any x % -1 is 0 anyway.
	if (ib == 0 || ib == -1) return 0.0f;
	return (float)(ia % ib);
}

} // namespace

float KOVAParticleScript::EaseKeys(const uint8_t* keys, uint32_t count, float t) {
	const uint32_t pairs = count / 8;
	int32_t found = -1;
	for (uint32_t i = 0; i < pairs; ++i) {
		if (ReadFloat(keys + i * 8) <= t) found = (int32_t)i;
	}
	if (found < 0) return -1.0f;
	const uint8_t* key = keys + (uint32_t)found * 8;
	float time = ReadFloat(key);
	float value = ReadFloat(key + 4);
	if ((uint32_t)found + 1 >= pairs) return value;
	float nextTime = ReadFloat(key + 8);
	float nextValue = ReadFloat(key + 12);
	return USEaseCurve::Blend(USEaseCurve::LINEAR, value, nextValue, (t - time) / (nextTime - time));
}

bool KOVAParticleScript::DecodesWhole(const uint8_t* bytes, uint32_t size) {
	const uint8_t* ip = bytes;
	const uint8_t* end = bytes + size;
	while (ip < end) {
		const uint8_t opcode = *ip++;
		if (opcode == OP_END) return true;
		for (const char* format = FormatOf(opcode); *format; ++format) {
			size_t need = 0;
			switch (*format) {
				case 'R': need = 2; break;
				case 'V': need = ip < end && ip[0] == KIND_CONST ? 5 : 2; break;
				case 'I': need = 4; break;
				case 'K': need = ip < end ? 1 + (size_t)ip[0] : 1; break;
				default: break;
			}
			if ((size_t)(end - ip) < need) return false;
			ip += need;
		}
	}
	return true;
}

void KOVAParticleScript::Run(KOVAParticleSystem& system, KOVAParticle& particle, float t0, float t1) {
	if (mBytecode.Size() == 0) return;
	// Sprites start from the fixed registers: a block without them (no pool) runs nothing.
	if (!particle.mRegisters || system.GetRegisterCount() < KOVAParticle::REG_USER) return;
	// Short cut: a program whose every operand lies inside it is decoded without the checks.
	if (KOVAShortCuts::On() && mDecodesWhole) {
		RunProgram<false>(system, particle, t0, t1);
	} else {
		RunProgram<true>(system, particle, t0, t1);
	}
}

template <bool CHECKED>
void KOVAParticleScript::RunProgram(KOVAParticleSystem& system, KOVAParticle& particle, float t0, float t1) {
	Machine<CHECKED> m;
	m.mIP = mBytecode.Data();
	m.mEnd = m.mIP + mBytecode.Size();
	m.mRegisters = particle.mRegisters;
	m.mRegisterCount = system.GetRegisterCount();
	m.mValues = mValues;

	while (m.mIP < m.mEnd && !m.mTruncated) {
		uint8_t opcode = *m.mIP++;
		if (opcode == OP_END) break;

		switch (opcode) {
			case OP_ADD: {
				float* r = m.Dest();
				float a = m.Value();
				float b = m.Value();
				if (r && !m.mTruncated) *r = a + b;
				break;
			}
			case OP_ANGLE_VEC: {
				float* rx = m.Dest();
				float* ry = m.Dest();
				float v = m.Value();
				if (rx && ry && !m.mTruncated) {
					float radians = v * USTrig::D2R;
					*rx = USTrig::Cosine(radians);
					*ry = USTrig::Sine(radians);
				}
				break;
			}
			case OP_COS: {
				float* r = m.Dest();
				float v = m.Value();
				if (r && !m.mTruncated) *r = (float)std::cos((double)v);
				break;
			}
			case OP_CYCLE: {
				float* r = m.Dest();
				float v = m.Value();
				float lo = m.Value();
				float hi = m.Value();
				if (r && !m.mTruncated) *r = Cycle(v, lo, hi);
				break;
			}
			case OP_DIV: {
				float* r = m.Dest();
				float a = m.Value();
				float b = m.Value();
				if (r && !m.mTruncated) *r = a / b;
				break;
			}
			case OP_EASE:
			case OP_EASE_DELTA: {
				float* r = m.Dest();
				float from = m.Value();
				float to = m.Value();
				uint32_t type = m.Integer();
				// Ease types outside the table leave the destination alone.
				if (!r || m.mTruncated || type >= USEaseCurve::TOTAL_CURVES) break;
				float end = USEaseCurve::Blend(type, from, to, t1);
				if (opcode == OP_EASE) {
					*r = end;
				} else {
					*r = *r + end - USEaseCurve::Blend(type, from, to, t0);
				}
				break;
			}
			case OP_EASE_KEYS: {
				float* r = m.Dest();
				uint32_t count = 0;
				const uint8_t* keys = m.Keys(count);
				m.Integer();  // carried by the format, never read
				if (r && !m.mTruncated) *r = EaseKeys(keys, count, t1);
				break;
			}
			case OP_MUL: {
				float* r = m.Dest();
				float a = m.Value();
				float b = m.Value();
				if (r && !m.mTruncated) *r = a * b;
				break;
			}
			case OP_NORM: {
				float* rx = m.Dest();
				float* ry = m.Dest();
				float x = m.Value();
				float y = m.Value();
				if (rx && ry && !m.mTruncated) {
					float length = USTrig::SquareRoot(x * x + y * y);
					if (length == 0.0f) {
						*rx = 0.0f;
						*ry = 0.0f;
					} else {
						*rx = x / length;
						*ry = y / length;
					}
				}
				break;
			}
			case OP_RAND: {
				float* r = m.Dest();
				float lo = m.Value();
				float hi = m.Value();
				if (r && !m.mTruncated) *r = KOVAParticleRandom::Range(lo, hi);
				break;
			}
			case OP_RAND_VEC: {
				float* rx = m.Dest();
				float* ry = m.Dest();
				float lo = m.Value();
				float hi = m.Value();
				if (m.mTruncated) break;
				float q = KOVAParticleRandom::Unit();
				float length = KOVAParticleRandom::Range(lo, hi);
				float angle = q * 360.0f * USTrig::D2R;
				if (rx) *rx = length * USTrig::Cosine(angle);
				if (ry) *ry = -(length * USTrig::Sine(angle));
				break;
			}
			case OP_SET: {
				float* r = m.Dest();
				float v = m.Value();
				if (r && !m.mTruncated) *r = v;
				break;
			}
			case OP_SIN: {
				float* r = m.Dest();
				float v = m.Value();
				if (r && !m.mTruncated) *r = (float)std::sin((double)v);
				break;
			}
			case OP_SPRITE:
				m.FlushSprite(system);
				m.StartSprite();
				break;
			case OP_SUB: {
				float* r = m.Dest();
				float a = m.Value();
				float b = m.Value();
				if (r && !m.mTruncated) *r = a - b;
				break;
			}
			case OP_TAN: {
				float* r = m.Dest();
				float v = m.Value();
				if (r && !m.mTruncated) *r = (float)std::tan((double)v);
				break;
			}
			case OP_TIME: {
				float* r = m.Dest();
				if (r && !m.mTruncated) *r = t1;
				break;
			}
			case OP_VEC_ANGLE: {
				float* r = m.Dest();
				float a = m.Value();
				float b = m.Value();
				if (r && !m.mTruncated) *r = (float)(std::atan2((double)a, (double)b) * USTrig::R2D);
				break;
			}
			case OP_COUNT: {
				float* r = m.Dest();
				if (r && !m.mTruncated) *r = (float)mRunCount;
				break;
			}
			case OP_MOD: {
				float* r = m.Dest();
				float a = m.Value();
				float b = m.Value();
				if (r && !m.mTruncated) *r = Mod(a, b);
				break;
			}
			case OP_WRAP: {
				float* r = m.Dest();
				float v = m.Value();
				float lo = m.Value();
				float hi = m.Value();
				if (r && !m.mTruncated) *r = Wrap(v, lo, hi);
				break;
			}
			default:
				break;  // unknown opcodes are one byte long
		}
	}

	m.FlushSprite(system);
	++mRunCount;
}
