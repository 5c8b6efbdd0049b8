// KOVAParticlePexPlugin.cpp: reading particle-designer files (keys, register layout,
// emission rate), seeding and stepping particles in gravity and radial mode, and the
// plugin's Lua functions.
#include <particles-physics/particles/KOVAParticlePexPlugin.h>
#include <particles-physics/particles/KOVAParticleRandom.h>
#include <particles-physics/particles/KOVAParticleSystem.h>
#include <core/files/USFileUtil.h>
#include <core/log/KOVAMessageCatalog.h>
#include <core/lua/KOVABinding.h>
#include <core/math/USEaseCurve.h>
#include <core/math/USTrig.h>
#include <core/streams/USFileHandleStream.h>
#include <tinyxml2.h>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

/// The value as the C library's atof reads it; values beyond the float range become
/// infinities (a plain conversion would be undefined).
float ReadFloat(const tinyxml2::XMLAttribute* attr) {
	if (!attr) return 0.0f;
	double value = std::atof(attr->Value());
	if (value > FLT_MAX) return INFINITY;
	if (value < -FLT_MAX) return -INFINITY;
	return (float)value;
}

/// The value as atoi reads it, except that numbers beyond the int range saturate instead of
/// being undefined.
int32_t ReadInt(const tinyxml2::XMLAttribute* attr) {
	if (!attr) return 0;
	long value = std::strtol(attr->Value(), nullptr, 10);
	if (value > INT32_MAX) return INT32_MAX;
	if (value < INT32_MIN) return INT32_MIN;
	return (int32_t)value;
}

const tinyxml2::XMLAttribute* NextAttr(const tinyxml2::XMLAttribute* attr) {
	return attr ? attr->Next() : nullptr;
}

bool Is(const char* name, const char* key) {
	return std::strcmp(name, key) == 0;
}

float Blend(float from, float to, float t) {
	return USEaseCurve::Blend(USEaseCurve::LINEAR, from, to, t);
}

/// (value - variance, value + variance), with the lower end raised to 0 when floored.
float Draw(const KOVAParticlePexPlugin::Ranged& ranged, bool floorAtZero) {
	float lo = ranged.mValue - ranged.mVariance;
	if (floorAtZero && lo < 0.0f) lo = 0.0f;
	return KOVAParticleRandom::Range(lo, ranged.mValue + ranged.mVariance);
}

/// Draws a ranged property into its register, when it has one.
void DrawInto(float* plugin, const KOVAParticlePexPlugin::Ranged& ranged, bool floorAtZero) {
	if (ranged.mRegister >= 0) plugin[ranged.mRegister] = Draw(ranged, floorAtZero);
}

} // namespace

KOVAParticlePexPlugin::KOVAParticlePexPlugin() {
	RTTI_BEGIN(KOVAParticlePexPlugin)
		RTTI_EXTEND(KOVAParticlePlugin)
	RTTI_END
}

KOVAParticlePexPlugin::~KOVAParticlePexPlugin() {}

//----------------------------------------------------------------//
// Reading

void KOVAParticlePexPlugin::ReadVariance(Ranged& ranged, const tinyxml2::XMLAttribute* attr) {
	ranged.mVariance = ReadFloat(attr);
	// A key given twice takes a second register; the first one stays unused.
	if (ranged.mVariance != 0.0f) ranged.mRegister = mSize++;
}

void KOVAParticlePexPlugin::ReadColor(Ranged* color, const tinyxml2::XMLAttribute* attr, bool variance) {
	// Red, green, blue, alpha in document order; missing channels read as 0, further
	// attributes are ignored.
	for (int channel = 0; channel < 4; ++channel) {
		if (variance) {
			ReadVariance(color[channel], attr);
		} else {
			color[channel].mValue = ReadFloat(attr);
		}
		attr = NextAttr(attr);
	}
}

void KOVAParticlePexPlugin::ReadKey(const char* name, const tinyxml2::XMLAttribute* first) {
	if (!first) return;
	if (Is(name, "maxParticles")) {
		// The pool a script reserves from it: never negative, never beyond what a system holds.
		int32_t count = ReadInt(first);
		if (count < 0) count = 0;
		if ((uint32_t)count > KOVAParticleSystem::MAX_PARTICLES) count = (int32_t)KOVAParticleSystem::MAX_PARTICLES;
		mMaxParticles = count;
	} else if (Is(name, "emitterType")) {
		mEmitterType = ReadInt(first);
	} else if (Is(name, "particleLifeSpan")) {
		mLifespan.mValue = ReadFloat(first);
	} else if (Is(name, "particleLifespanVariance")) {
		ReadVariance(mLifespan, first);
	} else if (Is(name, "angle")) {
		mAngle.mValue = ReadFloat(first);
	} else if (Is(name, "angleVariance")) {
		ReadVariance(mAngle, first);
	} else if (Is(name, "startColor")) {
		ReadColor(mStartColor, first, false);
	} else if (Is(name, "startColorVariance")) {
		ReadColor(mStartColor, first, true);
	} else if (Is(name, "finishColor")) {
		ReadColor(mFinishColor, first, false);
	} else if (Is(name, "finishColorVariance")) {
		ReadColor(mFinishColor, first, true);
	} else if (Is(name, "startParticleSize")) {
		mStartSize.mValue = ReadFloat(first);
	} else if (Is(name, "startParticleSizeVariance")) {
		ReadVariance(mStartSize, first);
	} else if (Is(name, "finishParticleSize")) {
		mFinishSize.mValue = ReadFloat(first);
	} else if (Is(name, "FinishParticleSizeVariance")) {
		ReadVariance(mFinishSize, first);
	} else if (Is(name, "gravity")) {
		mGravity[0] = ReadFloat(first);
		mGravity[1] = ReadFloat(NextAttr(first));
	} else if (Is(name, "maxRadius")) {
		mMaxRadius.mValue = ReadFloat(first);
	} else if (Is(name, "maxRadiusVariance")) {
		ReadVariance(mMaxRadius, first);
	} else if (Is(name, "minRadius")) {
		mMinRadius = ReadFloat(first);
	} else if (Is(name, "radialAcceleration")) {
		mRadialAccel.mValue = ReadFloat(first);
	} else if (Is(name, "radialAccelVariance")) {
		ReadVariance(mRadialAccel, first);
	} else if (Is(name, "tangentialAcceleration")) {
		mTangentialAccel.mValue = ReadFloat(first);
	} else if (Is(name, "tangentialAccelVariance")) {
		ReadVariance(mTangentialAccel, first);
	} else if (Is(name, "rotationStart")) {
		mRotationStart.mValue = ReadFloat(first);
	} else if (Is(name, "rotationStartVariance")) {
		ReadVariance(mRotationStart, first);
	} else if (Is(name, "rotationEnd")) {
		mRotationEnd.mValue = ReadFloat(first);
	} else if (Is(name, "rotationEndVariance")) {
		ReadVariance(mRotationEnd, first);
	} else if (Is(name, "speed")) {
		mSpeed.mValue = ReadFloat(first);
	} else if (Is(name, "speedVariance")) {
		ReadVariance(mSpeed, first);
	} else if (Is(name, "rotatePerSecond")) {
		mRotatePerSecond = ReadFloat(first);
	} else if (Is(name, "rotatePerSecondVariance")) {
		mRotatePerSecondVariance = ReadFloat(first);
	} else if (Is(name, "sourcePositionVariance")) {
		mSourcePositionVariance[0] = ReadFloat(first);
		mSourcePositionVariance[1] = ReadFloat(NextAttr(first));
	} else if (Is(name, "duration")) {
		mDuration = ReadFloat(first);
	} else if (Is(name, "blendFuncSource")) {
		mBlendSource = ReadInt(first);
	} else if (Is(name, "blendFuncDestination")) {
		mBlendDestination = ReadInt(first);
	} else if (Is(name, "texture")) {
		mTextureName = mTextureFolder + first->Value();
	}
}

void KOVAParticlePexPlugin::ComputeEmission() {
	// A lifespan below 0 (or not a number) lives as long as one of 0.
	const float life = mLifespan.mValue > 0.0f ? mLifespan.mValue : 0.0f;
	mLifespanRange[0] = mLifespan.mValue - mLifespan.mVariance;
	if (!(mLifespanRange[0] > 0.0f)) mLifespanRange[0] = 0.0f;
	mLifespanRange[1] = mLifespan.mValue + mLifespan.mVariance;

	// interval = 1 / rate, rate = maxParticles / lifespan per second. No particles: no
	// rate, so emissions never come again; a lifespan of 0: an unbounded rate.
	float interval;
	if (mMaxParticles == 0) {
		interval = INFINITY;
	} else if (life == 0.0f) {
		interval = 0.0f;
	} else {
		float rate = (float)mMaxParticles / life;
		interval = 1.0f / rate;
	}

	uint32_t count = 1;
	if ((double)interval < MIN_EMISSION_INTERVAL) {
		double merged = interval > 0.0f ? std::ceil(MIN_EMISSION_INTERVAL / (double)interval) : HUGE_VAL;
		// An emission of more than the whole pool would only recycle what it spawned.
		if (merged > (double)mMaxParticles) merged = (double)mMaxParticles;
		if (merged < 1.0) merged = 1.0;
		count = (uint32_t)merged;
		interval = interval * (float)count;
	}
	mEmissionCount = count;
	mEmissionInterval = interval;
}

void KOVAParticlePexPlugin::Parse(const char* fileName, const tinyxml2::XMLElement* root) {
	// A plugin is read once: its register layout never changes under the states using it.
	if (!root || mParsed) return;
	mParsed = true;
	mTextureFolder = USFileUtil::GetDirectoryPart(USFileUtil::GetAbsoluteFilePath(fileName ? fileName : "").c_str());

	mSize = 0;
	for (const tinyxml2::XMLElement* element = root->FirstChildElement(); element;
	     element = element->NextSiblingElement()) {
		const char* name = element->Name();
		if (name && name[0]) ReadKey(name, element->FirstAttribute());
	}

	mOriginReg = mSize;
	mSize += 2;
	if (IsGravityMode()) {
		mVelocityReg = mSize;
		mSize += 2;
	} else {
		mRotationSpeedReg = mSize++;
		mAngleReg = mSize++;
	}
	ComputeEmission();
}

void KOVAParticlePexPlugin::ParseText(const char* fileName, const char* text, size_t size) {
	tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
	if (!text || size == 0 || document.Parse(text, size) != tinyxml2::XML_SUCCESS) return;
	Parse(fileName, document.FirstChildElement());
}

bool KOVAParticlePexPlugin::ParseFile(const char* fileName) {
	USFileHandleStream file;
	if (!file.OpenRead(fileName)) return false;
	std::string text(file.GetLength(), '\0');
	text.resize(text.empty() ? 0 : file.ReadBytes(&text[0], (uint32_t)text.size()));
	ParseText(fileName, text.data(), text.size());
	return true;
}

//----------------------------------------------------------------//
// Particles

void KOVAParticlePexPlugin::SeedCommon(float* plugin) {
	for (int channel = 0; channel < 4; ++channel) {
		DrawInto(plugin, mStartColor[channel], true);
		DrawInto(plugin, mFinishColor[channel], true);
	}
	DrawInto(plugin, mStartSize, true);
	DrawInto(plugin, mFinishSize, true);
	DrawInto(plugin, mRotationStart, false);
	DrawInto(plugin, mRotationEnd, false);
}

void KOVAParticlePexPlugin::InitGravityParticle(float* particle, float* plugin) {
	SeedCommon(plugin);

	float angle;
	if (mAngle.mRegister >= 0) {
		angle = mAngle.mValue + mAngle.mVariance * (2.0f * KOVAParticleRandom::Unit() - 1.0f);
	} else {
		// Relative to the launch velocity the emitter gave the particle.
		const float dx = particle[KOVAParticle::REG_DX];
		const float dy = particle[KOVAParticle::REG_DY];
		const float launch = (dx == 0.0f && dy == 0.0f) ? 0.0f : (float)(std::atan2(dy, dx) * USTrig::R2D);
		angle = launch + mAngle.mValue;
	}
	const float radians = angle * USTrig::D2R;
	const float dirX = USTrig::Cosine(radians);
	const float dirY = USTrig::Sine(radians);

	float speed = mSpeed.mValue;
	if (mSpeed.mRegister >= 0) {
		speed = Draw(mSpeed, false);
		plugin[mSpeed.mRegister] = speed;
	}
	plugin[mVelocityReg] = speed * dirX;
	plugin[mVelocityReg + 1] = speed * dirY;

	plugin[mOriginReg] = particle[KOVAParticle::REG_X];
	plugin[mOriginReg + 1] = particle[KOVAParticle::REG_Y];

	DrawInto(plugin, mRadialAccel, false);
	DrawInto(plugin, mTangentialAccel, false);
}

void KOVAParticlePexPlugin::InitRadialParticle(float* particle, float* plugin) {
	SeedCommon(plugin);

	// An absolute angle: the launch velocity's direction is not used.
	const float angle = mAngle.mRegister >= 0 ? Draw(mAngle, false) : mAngle.mValue;
	const float radians = angle * USTrig::D2R;

	plugin[mRotationSpeedReg] =
	    mRotatePerSecondVariance != 0.0f
	        ? KOVAParticleRandom::Range(mRotatePerSecond - mRotatePerSecondVariance,
	                                    mRotatePerSecond + mRotatePerSecondVariance)
	        : mRotatePerSecond;

	plugin[mOriginReg] = particle[KOVAParticle::REG_X];
	plugin[mOriginReg + 1] = particle[KOVAParticle::REG_Y];

	float radius = mMaxRadius.mValue;
	if (mMaxRadius.mRegister >= 0) {
		radius = Draw(mMaxRadius, false);
		plugin[mMaxRadius.mRegister] = radius;
	}
	particle[KOVAParticle::REG_X] += radius * USTrig::Cosine(radians);
	particle[KOVAParticle::REG_Y] += radius * USTrig::Sine(radians);

	plugin[mAngleReg] = angle;
}

void KOVAParticlePexPlugin::WriteCommon(const float* plugin, AKUParticleSprite& sprite, float t1) const {
	sprite.mRed = Blend(Value(mStartColor[0], plugin), Value(mFinishColor[0], plugin), t1);
	sprite.mGreen = Blend(Value(mStartColor[1], plugin), Value(mFinishColor[1], plugin), t1);
	sprite.mBlue = Blend(Value(mStartColor[2], plugin), Value(mFinishColor[2], plugin), t1);
	sprite.mAlpha = Blend(Value(mStartColor[3], plugin), Value(mFinishColor[3], plugin), t1);

	const float startSize = Value(mStartSize, plugin);
	const float finishSize = Value(mFinishSize, plugin);
	const float size = startSize == finishSize ? startSize : Blend(startSize, finishSize, t1);
	sprite.mScaleX = size;
	sprite.mScaleY = size;

	const float startRotation = Value(mRotationStart, plugin);
	const float endRotation = Value(mRotationEnd, plugin);
	sprite.mRotation = startRotation == endRotation ? startRotation : Blend(startRotation, endRotation, t1);
}

void KOVAParticlePexPlugin::RenderGravityParticle(float* particle, float* plugin, AKUParticleSprite& sprite,
                                                  float t0, float t1, float term) {
	WriteCommon(plugin, sprite, t1);
	const float dt = term * (t1 - t0);

	const float relX = particle[KOVAParticle::REG_X] - plugin[mOriginReg];
	const float relY = particle[KOVAParticle::REG_Y] - plugin[mOriginReg + 1];

	float accelX = 0.0f;
	float accelY = 0.0f;
	const bool radial = mRadialAccel.mValue != 0.0f || mRadialAccel.mVariance != 0.0f;
	const bool tangential = mTangentialAccel.mValue != 0.0f || mTangentialAccel.mVariance != 0.0f;
	if (radial || tangential) {
		const float length = USTrig::SquareRoot(relX * relX + relY * relY);
		float normX = 0.0f;
		float normY = 0.0f;
		if (length != 0.0f) {
			normX = relX / length;
			normY = relY / length;
		}
		if (radial) {
			const float a = Value(mRadialAccel, plugin);
			accelX += normX * a;
			accelY += normY * a;
		}
		if (tangential) {
			const float a = Value(mTangentialAccel, plugin);
			accelX += -normY * a;
			accelY += normX * a;
		}
	}

	plugin[mVelocityReg] += (accelX + mGravity[0]) * dt;
	plugin[mVelocityReg + 1] += (accelY + mGravity[1]) * dt;

	const float x = plugin[mOriginReg] + relX + plugin[mVelocityReg] * dt;
	const float y = plugin[mOriginReg + 1] + relY + plugin[mVelocityReg + 1] * dt;
	particle[KOVAParticle::REG_X] = x;
	particle[KOVAParticle::REG_Y] = y;
	sprite.mX = x;
	sprite.mY = y;
	sprite.mDeckIndex = 1;
}

void KOVAParticlePexPlugin::RenderRadialParticle(float* particle, float* plugin, AKUParticleSprite& sprite,
                                                 float t0, float t1, float term) {
	WriteCommon(plugin, sprite, t1);
	const float dt = term * (t1 - t0);

	plugin[mAngleReg] += plugin[mRotationSpeedReg] * dt;
	const float radius = Blend(Value(mMaxRadius, plugin), mMinRadius, t1);
	const float radians = plugin[mAngleReg] * USTrig::D2R;

	const float x = plugin[mOriginReg] - radius * USTrig::Cosine(radians);
	const float y = plugin[mOriginReg + 1] - radius * USTrig::Sine(radians);
	particle[KOVAParticle::REG_X] = x;
	particle[KOVAParticle::REG_Y] = y;
	sprite.mX = x;
	sprite.mY = y;
	sprite.mDeckIndex = 1;
}

void KOVAParticlePexPlugin::SeedParticle(float* particle, float* plugin) {
	if (!mParsed) return;
	if (IsGravityMode()) {
		InitGravityParticle(particle, plugin);
	} else {
		InitRadialParticle(particle, plugin);
	}
}

int KOVAParticlePexPlugin::WriteSprite(float* particle, float* plugin, AKUParticleSprite& sprite, float t0,
                                       float t1, float term) {
	if (!mParsed) return 0;
	if (IsGravityMode()) {
		RenderGravityParticle(particle, plugin, sprite, t0, t1, term);
	} else {
		RenderRadialParticle(particle, plugin, sprite, t0, t1, term);
	}
	return 0;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAParticlePexPlugin : KOVAParticlePlugin
/// Area: Particles
/// A particle effect read from a designer's XML file (.pex): it seeds and draws particles by
/// the file's settings, and tells the emission settings and texture to set up the rest.
/// Made by: KOVAParticlePexPlugin.load(fileName), KOVAParticlePexPlugin.loadString(fileName, xml)
/// Example:
///     local plugin = KOVAParticlePexPlugin.load("fx/fire.pex")
///     local state = KOVAParticleState.new()
///     state:setPlugin(plugin)
///     state:setTerm(plugin:getLifespan())

void KOVAParticlePexPlugin::FillClassTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"load", _load},
		{"loadString", _loadString},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

void KOVAParticlePexPlugin::FillMethodTable(KOVALuaState& state) {
	KOVAParticlePlugin::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"getBlendMode", _getBlendMode},
		{"getDuration", _getDuration},
		{"getEmission", _getEmission},
		{"getFrequency", _getFrequency},
		{"getLifespan", _getLifespan},
		{"getMaxParticles", _getMaxParticles},
		{"getRect", _getRect},
		{"getTextureName", _getTextureName},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: KOVAParticlePexPlugin.load(fileName: string) -> plugin: KOVAParticlePexPlugin?
/// Reads an effect file (mounted archives too). A missing file logs "File not found" and
/// returns nothing; a file that does not parse gives a plugin of size 0.
/// Param: fileName: the path of the .pex effect file, in the virtual file system
/// Return: plugin: the new plugin (of size 0 when the file does not parse); nothing when the file
///     does not exist
int KOVAParticlePexPlugin::_load(lua_State* L) {
	KOVALuaState state(L);
	if (!KOVABinding::CheckParams(state, "S") || lua_type(L, 1) != LUA_TSTRING) {
		LogByMessageID(L, KOVA_ParamTypeMismatch);
		return 0;
	}
	const char* fileName = state.GetString(1, "");
	if (!USFileUtil::CheckFileExists(fileName)) {
		LogByMessageID(L, KOVA_FileNotFound_S, USFileUtil::GetAbsoluteFilePath(fileName).c_str());
		return 0;
	}
	KOVAParticlePexPlugin* plugin = new KOVAParticlePexPlugin();
	if (KOVALuaObject::PushNewObject(state, plugin)) plugin->ParseFile(fileName);  // nil while the state closes
	return 1;
}

/// Lua: KOVAParticlePexPlugin.loadString(fileName: string, xml: string) -> plugin: KOVAParticlePexPlugin?
/// Reads an effect from XML text; fileName only gives the folder the texture is in. A fileName
/// that is not a string logs the parameter-type message and gives nothing.
/// Param: fileName: a path whose folder the texture name is taken from; the file itself is not
///     read
/// Param: xml: the effect's XML text; absent or not parsing gives a plugin of size 0
/// Return: plugin: the new plugin, also when the text does not parse; nothing when fileName is
///     not a string, and while the Lua state closes
int KOVAParticlePexPlugin::_loadString(lua_State* L) {
	KOVALuaState state(L);
	if (!KOVABinding::CheckParams(state, "S") || lua_type(L, 1) != LUA_TSTRING) {
		LogByMessageID(L, KOVA_ParamTypeMismatch);
		return 0;
	}
	const char* fileName = state.GetString(1, "");
	size_t size = 0;
	const char* text = state.GetLString(2, &size, nullptr);
	KOVAParticlePexPlugin* plugin = new KOVAParticlePexPlugin();
	if (KOVALuaObject::PushNewObject(state, plugin)) plugin->ParseText(fileName, text, text ? size : 0);
	return 1;
}

/// Lua: plugin:getBlendMode() -> source: integer, destination: integer
/// The effect's blend factors (GL constants).
/// Return: source: the source blend factor, a GL constant (0 when the file gives none)
/// Return: destination: the destination blend factor, a GL constant (0 when the file gives none)
int KOVAParticlePexPlugin::_getBlendMode(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticlePexPlugin, "U")
	state.PushInt(self->mBlendSource);
	state.PushInt(self->mBlendDestination);
	return 2;
}

/// Lua: plugin:getDuration() -> seconds: number
/// How long the effect emits, as the file gives it (designers write -1 for no end).
/// Return: seconds: how long the effect emits, in seconds, as the file gives it (-1 by custom
///     for no end)
int KOVAParticlePexPlugin::_getDuration(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticlePexPlugin, "U")
	state.PushFloat(self->mDuration);
	return 1;
}

/// Lua: plugin:getEmission() -> count: integer
/// Particles per emission (see getFrequency).
/// Return: count: the particles per emission, 1 or more (several when emissions are merged)
int KOVAParticlePexPlugin::_getEmission(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticlePexPlugin, "U")
	state.PushUInt(self->mEmissionCount);
	return 1;
}

/// Lua: plugin:getFrequency() -> seconds: number
/// The seconds between emissions; at least 0.05 unless the whole pool is emitted at once.
/// Return: seconds: the time between emissions, in seconds; infinity when the effect has no
///     particles
int KOVAParticlePexPlugin::_getFrequency(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticlePexPlugin, "U")
	state.PushFloat(self->mEmissionInterval);
	return 1;
}

/// Lua: plugin:getLifespan() -> min: number, max: number
/// The range of particle lifetimes in seconds (min never below 0).
/// Return: min: the shortest particle lifetime, in seconds, never below 0
/// Return: max: the longest particle lifetime, in seconds
int KOVAParticlePexPlugin::_getLifespan(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticlePexPlugin, "U")
	state.PushFloat(self->mLifespanRange[0]);
	state.PushFloat(self->mLifespanRange[1]);
	return 2;
}

/// Lua: plugin:getMaxParticles() -> count: integer
/// The most particles the effect has alive at once.
/// Return: count: the most particles the effect has alive at once, 0 to 1,048,576
int KOVAParticlePexPlugin::_getMaxParticles(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticlePexPlugin, "U")
	state.PushInt(self->mMaxParticles);
	return 1;
}

/// Lua: plugin:getRect() -> xMin: number, yMin: number, xMax: number, yMax: number
/// The rectangle particles appear in, centred on 0.
/// Return: xMin: the left of the spawn rectangle, minus the x variance
/// Return: yMin: the bottom of the spawn rectangle, minus the y variance
/// Return: xMax: the right of the spawn rectangle, the x variance
/// Return: yMax: the top of the spawn rectangle, the y variance
int KOVAParticlePexPlugin::_getRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticlePexPlugin, "U")
	state.PushFloat(-self->mSourcePositionVariance[0]);
	state.PushFloat(-self->mSourcePositionVariance[1]);
	state.PushFloat(self->mSourcePositionVariance[0]);
	state.PushFloat(self->mSourcePositionVariance[1]);
	return 4;
}

/// Lua: plugin:getTextureName() -> path: string
/// The texture's file: the effect file's folder and the name it gives ("" when none).
/// Return: path: the texture's absolute path, from the effect file's folder; "" when the file
///     names none
int KOVAParticlePexPlugin::_getTextureName(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticlePexPlugin, "U")
	state.PushString(self->mTextureName);
	return 1;
}
