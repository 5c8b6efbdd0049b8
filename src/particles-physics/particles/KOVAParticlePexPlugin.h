// KOVAParticlePexPlugin.h: a particle plugin read from a particle-designer emitter file (XML):
// lifetime, launch angle and speed, colours, sizes, rotations and gravity or radial motion,
// each with a variance. Every particle draws its own values into the plugin's registers when
// seeded; each step blends them and moves the particle in gravity mode (velocity, gravity,
// radial and tangential acceleration) or radial mode (circling its spawn point on a
// shrinking radius). The file's emission rate, lifetime, blend factors, spawn rectangle and
// texture are handed to the script, which sets up system, state and emitter with them.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <particles-physics/particles/KOVAParticlePlugin.h>
#include <core/strings/STLString.h>
#include <cstddef>
#include <cstdint>

namespace tinyxml2 {
class XMLAttribute;
class XMLElement;
}

class KOVAParticlePexPlugin : public KOVAParticlePlugin {
public:
	/// Emitter types ("emitterType"): 0 is gravity mode, any other value radial mode.
	enum : int32_t {
		EMITTER_GRAVITY = 0,
		EMITTER_RADIAL = 1,
	};

	/// A property with a variance. mRegister is the plugin register (from 0) that holds the
	/// particle's own draw, or -1 while the variance is 0.
	struct Ranged {
		float mValue = 0.0f;
		float mVariance = 0.0f;
		int32_t mRegister = -1;
	};

	/// Emissions closer together than this are merged into larger ones.
	static constexpr double MIN_EMISSION_INTERVAL = 0.05;

private:
	// Properties read from the file. Keys missing from the file read as 0 (an empty
	// texture name); so do missing attributes of a key.
	bool mParsed = false;  ///< a root element was read: the register layout exists
	int32_t mMaxParticles = 0;  ///< clamped to [0, KOVAParticleSystem::MAX_PARTICLES]
	int32_t mEmitterType = EMITTER_GRAVITY;
	Ranged mLifespan;           ///< its register is taken but never filled
	float mLifespanRange[2] = {0.0f, 0.0f};
	Ranged mAngle;              ///< degrees; a register marks a varying angle (never filled)
	Ranged mStartColor[4];      ///< red, green, blue, alpha
	Ranged mFinishColor[4];
	Ranged mStartSize;
	Ranged mFinishSize;
	float mGravity[2] = {0.0f, 0.0f};
	Ranged mMaxRadius;
	float mMinRadius = 0.0f;
	Ranged mRadialAccel;
	Ranged mTangentialAccel;
	Ranged mRotationStart;      ///< degrees
	Ranged mRotationEnd;
	Ranged mSpeed;
	float mRotatePerSecond = 0.0f;  ///< degrees per second; the draw goes to mRotationSpeedReg
	float mRotatePerSecondVariance = 0.0f;
	float mSourcePositionVariance[2] = {0.0f, 0.0f};
	float mDuration = 0.0f;
	int32_t mBlendSource = 0;       ///< GL blend factors
	int32_t mBlendDestination = 0;
	STLString mTextureName;         ///< the file's folder followed by the attribute value
	STLString mTextureFolder;       ///< absolute folder of the file, ending in '/'

	// Registers taken after the keys: the spawn location, then two per mode.
	int32_t mOriginReg = -1;        ///< x, then y
	int32_t mVelocityReg = -1;      ///< gravity mode: dx, then dy
	int32_t mRotationSpeedReg = -1; ///< radial mode: degrees per second
	int32_t mAngleReg = -1;         ///< radial mode: current angle, degrees

	uint32_t mEmissionCount = 0;
	float mEmissionInterval = 0.0f;  ///< seconds

	/// Stores one element's values by its name; unknown names and elements without
	/// attributes change nothing.
	void ReadKey(const char* name, const tinyxml2::XMLAttribute* first);
	/// A variance value; a value other than 0 takes the next register.
	void ReadVariance(Ranged& ranged, const tinyxml2::XMLAttribute* attr);
	void ReadColor(Ranged* color, const tinyxml2::XMLAttribute* attr, bool variance);
	/// The rate, count and interval of emissions and the lifetime range.
	void ComputeEmission();

	/// Colours, sizes and rotations drawn into their registers (both modes).
	void SeedCommon(float* plugin);
	/// Colour, size and rotation of the sprite at t1 (both modes).
	void WriteCommon(const float* plugin, AKUParticleSprite& sprite, float t1) const;
	static float Value(const Ranged& ranged, const float* plugin) {
		return ranged.mRegister >= 0 ? plugin[ranged.mRegister] : ranged.mValue;
	}

	static int _load(lua_State* L);
	static int _loadString(lua_State* L);
	static int _getBlendMode(lua_State* L);
	static int _getDuration(lua_State* L);
	static int _getEmission(lua_State* L);
	static int _getFrequency(lua_State* L);
	static int _getLifespan(lua_State* L);
	static int _getMaxParticles(lua_State* L);
	static int _getRect(lua_State* L);
	static int _getTextureName(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAParticlePexPlugin)

	KOVAParticlePexPlugin();
	~KOVAParticlePexPlugin() override;

	/// Reads the properties from a document's root element; fileName gives the folder of
	/// the texture. Without a root nothing is read (size 0, and the plugin does nothing).
	void Parse(const char* fileName, const tinyxml2::XMLElement* root);
	/// Parses text (size bytes) as a document and reads it; text that does not parse
	/// reads nothing.
	void ParseText(const char* fileName, const char* text, size_t size);
	/// Reads a file through the file layer (mounted archives included); false when it
	/// cannot be opened.
	bool ParseFile(const char* fileName);

	bool IsParsed() const { return mParsed; }
	bool IsGravityMode() const { return mEmitterType == EMITTER_GRAVITY; }
	int32_t GetMaxParticles() const { return mMaxParticles; }
	uint32_t GetEmissionCount() const { return mEmissionCount; }
	float GetEmissionInterval() const { return mEmissionInterval; }
	float GetLifespanMin() const { return mLifespanRange[0]; }
	float GetLifespanMax() const { return mLifespanRange[1]; }
	int32_t GetBlendSource() const { return mBlendSource; }
	int32_t GetBlendDestination() const { return mBlendDestination; }
	float GetDuration() const { return mDuration; }
	const STLString& GetTextureName() const { return mTextureName; }
	float GetSourceVarianceX() const { return mSourcePositionVariance[0]; }
	float GetSourceVarianceY() const { return mSourcePositionVariance[1]; }
	int32_t GetOriginRegister() const { return mOriginReg; }
	int32_t GetVelocityRegister() const { return mVelocityReg; }
	int32_t GetRotationSpeedRegister() const { return mRotationSpeedReg; }
	int32_t GetAngleRegister() const { return mAngleReg; }
	const Ranged& GetSpeed() const { return mSpeed; }
	const Ranged& GetStartColor(uint32_t channel) const { return mStartColor[channel & 3]; }

	/// Seeding and stepping of the two modes (particle: registers from 0; plugin: the
	/// plugin's registers).
	void InitGravityParticle(float* particle, float* plugin);
	void InitRadialParticle(float* particle, float* plugin);
	void RenderGravityParticle(float* particle, float* plugin, AKUParticleSprite& sprite, float t0, float t1,
	                           float term);
	void RenderRadialParticle(float* particle, float* plugin, AKUParticleSprite& sprite, float t0, float t1,
	                          float term);

	/// The mode's seeding; nothing while no file was read.
	void SeedParticle(float* particle, float* plugin) override;
	/// The mode's step; nothing while no file was read.
	int WriteSprite(float* particle, float* plugin, AKUParticleSprite& sprite, float t0, float t1,
	                float term) override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
