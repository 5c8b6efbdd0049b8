// ParticlePexPluginTest.cpp: particle-designer files: hand-written fixtures in gravity and
// radial mode, the emission count and interval (degenerate lifespans and counts clamped),
// the register layout, missing keys and attributes, malformed documents, the loaders' errors
// and files served from a mounted archive.
#include "ParticleRig.h"
#include <support/TestTempDir.h>
#include <core/files/USFileUtil.h>
#include <particles-physics/particles/KOVAParticlePexPlugin.h>
#include <cmath>
#include <string>

namespace {

const std::string kData = KOVA_TEST_DATA_DIR "/particles/";

std::string Pex(const std::string& body) {
	return "<particleEmitterConfig>" + body + "</particleEmitterConfig>";
}

struct PexRig : ParticleRig {
	KOVAParticleState* mState;

	PexRig() { mState = NewState(); }
	KOVAParticlePexPlugin* FromText(const std::string& text, const char* fileName = "fx.pex") {
		KOVAParticlePexPlugin* plugin = Hold(new KOVAParticlePexPlugin());
		plugin->ParseText(fileName, text.data(), text.size());
		return plugin;
	}
	KOVAParticlePexPlugin* FromFile(const std::string& path) {
		KOVAParticlePexPlugin* plugin = Hold(new KOVAParticlePexPlugin());
		EXPECT_TRUE(plugin->ParseFile(path.c_str())) << path;
		return plugin;
	}
	/// One particle pushed at (x, y) with velocity (dx, dy) into a state running the plugin
	/// with the given term.
	KOVAParticle& Spawn(KOVAParticlePexPlugin* plugin, float term, float x = 0, float y = 0, float dx = 0,
	                    float dy = 0) {
		mState->SetTerm(term, term);
		mState->SetPlugin(plugin);
		Setup(1, (uint32_t)plugin->GetSize(), 4, mState);
		EXPECT_TRUE(mSystem->PushParticle(x, y, dx, dy));
		return Live();
	}
	const AKUParticleSprite& Sprite() { return mSystem->GetDrawnSprite(0); }
};

} // namespace

TEST(ParticlePexPluginTest, EmissionCountAndInterval) {
	struct Case {
		const char* mName;
		std::string mBody;
		int32_t mMaxParticles;
		uint32_t mCount;
		float mInterval;
	};
	const Case cases[] = {
		{"short intervals merge", "<maxParticles value='500'/><particleLifeSpan value='2'/>", 500, 13, 0.052f},
		{"long intervals stay", "<maxParticles value='10'/><particleLifeSpan value='2'/>", 10, 1, 0.2f},
		{"lifespan 0: the whole pool every step", "<maxParticles value='8'/><particleLifeSpan value='0'/>", 8, 8, 0.0f},
		{"a negative lifespan counts as 0", "<maxParticles value='8'/><particleLifeSpan value='-1'/>", 8, 8, 0.0f},
		{"never more than the pool at once", "<maxParticles value='3'/><particleLifeSpan value='0.01'/>", 3, 3, 0.01f},
		{"a negative count is no pool", "<maxParticles value='-5'/><particleLifeSpan value='2'/>", 0, 1, INFINITY},
		{"huge counts stop at the system's limit",
		 "<maxParticles value='99999999999'/><particleLifeSpan value='2'/>", (int32_t)KOVAParticleSystem::MAX_PARTICLES,
		 26215, 26215.0f * (2.0f / (float)KOVAParticleSystem::MAX_PARTICLES)},
		{"missing keys read as 0", "", 0, 1, INFINITY},
	};
	for (const Case& c : cases) {
		PexRig rig;
		KOVAParticlePexPlugin* plugin = rig.FromText(Pex(c.mBody));
		EXPECT_EQ(plugin->GetMaxParticles(), c.mMaxParticles) << c.mName;
		EXPECT_EQ(plugin->GetEmissionCount(), c.mCount) << c.mName;
		if (std::isinf(c.mInterval)) {
			EXPECT_TRUE(std::isinf(plugin->GetEmissionInterval())) << c.mName;
		} else {
			EXPECT_NEAR(plugin->GetEmissionInterval(), c.mInterval, 1e-6f) << c.mName;
		}
	}
}

TEST(ParticlePexPluginTest, RegisterLayoutFollowsTheVariancesInFileOrder) {
	PexRig rig;
	KOVAParticlePexPlugin* plugin = rig.FromFile(kData + "registers.pex");
	EXPECT_EQ(plugin->GetSpeed().mRegister, 0);
	EXPECT_EQ(plugin->GetStartColor(3).mRegister, 1);
	EXPECT_EQ(plugin->GetStartColor(0).mRegister, -1);
	EXPECT_EQ(plugin->GetOriginRegister(), 2);
	EXPECT_EQ(plugin->GetVelocityRegister(), 4);
	EXPECT_EQ(plugin->GetSize(), 6);

	// Radial mode takes rotation speed and angle after the origin; the lifetime and angle
	// variances take registers they never fill; a key given twice takes two.
	KOVAParticlePexPlugin* radial = rig.FromText(Pex("<particleLifespanVariance value='1'/>"
	                                                 "<angleVariance value='10'/><emitterType value='1'/>"
	                                                 "<speedVariance value='1'/><speedVariance value='2'/>"));
	EXPECT_EQ(radial->GetSpeed().mRegister, 3);
	EXPECT_EQ(radial->GetOriginRegister(), 4);
	EXPECT_EQ(radial->GetRotationSpeedRegister(), 6);
	EXPECT_EQ(radial->GetAngleRegister(), 7);
	EXPECT_EQ(radial->GetSize(), 8);

	// Seeding fills the drawn registers within their ranges.
	KOVAParticle& particle = rig.Spawn(plugin, 2.0f, 3.0f, 4.0f);
	const float* r = particle.mRegisters + KOVAParticle::REG_USER;
	EXPECT_TRUE(r[0] >= 45.0f && r[0] < 55.0f) << r[0];
	EXPECT_TRUE(r[1] >= 0.5f && r[1] < 1.5f) << r[1];
	EXPECT_EQ(r[2], 3.0f);
	EXPECT_EQ(r[3], 4.0f);
	EXPECT_NEAR(std::hypot(r[4], r[5]), r[0], 1e-3f) << "velocity of the drawn speed";
}

TEST(ParticlePexPluginTest, GravityModeFixture) {
	PexRig rig;
	KOVAParticlePexPlugin* plugin = rig.FromFile(kData + "gravity.pex");
	EXPECT_TRUE(plugin->IsGravityMode());
	EXPECT_EQ(plugin->GetSize(), 4);
	EXPECT_EQ(plugin->GetBlendSource(), 770);
	EXPECT_EQ(plugin->GetBlendDestination(), 1);
	EXPECT_EQ(plugin->GetDuration(), -1.0f);
	EXPECT_EQ(plugin->GetLifespanMin(), 2.0f);
	EXPECT_EQ(plugin->GetLifespanMax(), 2.0f);
	EXPECT_EQ(plugin->GetTextureName(), kData + "spark.png") << "the texture lies beside the file";
	EXPECT_EQ(rig.Results("KOVAParticlePexPlugin.load(" + std::string("'") + kData + "gravity.pex'):getRect()"),
	          "-40 -10 40 10");

	// Launched at rest, so the angle of 90 degrees is taken from 0: straight up at speed
	// 100, with gravity -10. One step of 0.25 s of a 2 s life (t1 = 0.125).
	KOVAParticle& particle = rig.Spawn(plugin, 2.0f);
	rig.mSystem->Tick(0.25f);
	const AKUParticleSprite& sprite = rig.Sprite();
	EXPECT_NEAR(sprite.mX, 0.0f, 1e-4f);
	EXPECT_NEAR(sprite.mY, 97.5f * 0.25f, 1e-4f);
	EXPECT_NEAR(particle.mRegisters[KOVAParticle::REG_Y], sprite.mY, 1e-6f) << "the particle moves with its sprite";
	EXPECT_NEAR(sprite.mRed, 0.875f, 1e-6f);
	EXPECT_NEAR(sprite.mGreen, 0.4375f, 1e-6f);
	EXPECT_NEAR(sprite.mAlpha, 0.875f, 1e-6f);
	EXPECT_NEAR(sprite.mScaleX, 30.0f, 1e-5f);
	EXPECT_NEAR(sprite.mScaleY, 30.0f, 1e-5f);
	EXPECT_NEAR(sprite.mRotation, 11.25f, 1e-5f);
	EXPECT_EQ(sprite.mDeckIndex, 1);
}

TEST(ParticlePexPluginTest, GravityModeTurnsWithTheLaunchVelocity) {
	// A launch velocity turns the direction: launched along -x, 90 degrees on is -y.
	PexRig rig;
	KOVAParticlePexPlugin* plugin = rig.FromFile(kData + "gravity.pex");
	KOVAParticle& launched = rig.Spawn(plugin, 2.0f, 0.0f, 0.0f, -1.0f, 0.0f);
	const float* r = launched.mRegisters + KOVAParticle::REG_USER;
	EXPECT_NEAR(r[plugin->GetVelocityRegister()], 0.0f, 1e-4f);
	EXPECT_NEAR(r[plugin->GetVelocityRegister() + 1], -100.0f, 1e-4f);
}

TEST(ParticlePexPluginTest, GravityModeAccelerations) {
	// The particle's own velocity (4, 0) moves it one unit from its origin in the state's
	// step; the plugin then accelerates it away (radial 8) and sideways (tangential 4).
	PexRig rig;
	KOVAParticlePexPlugin* plugin = rig.FromText(Pex("<radialAcceleration value='8'/>"
	                                                 "<tangentialAcceleration value='4'/>"
	                                                 "<gravity x='3'/>"));  // y missing: 0
	rig.Spawn(plugin, 2.0f, 0.0f, 0.0f, 4.0f, 0.0f);
	rig.mSystem->Tick(0.25f);
	EXPECT_NEAR(rig.Sprite().mX, 1.0f + (8.0f + 3.0f) * 0.25f * 0.25f, 1e-5f);
	EXPECT_NEAR(rig.Sprite().mY, 4.0f * 0.25f * 0.25f, 1e-5f);
}

TEST(ParticlePexPluginTest, RadialModeFixture) {
	PexRig rig;
	KOVAParticlePexPlugin* plugin = rig.FromFile(kData + "radial.pex");
	EXPECT_FALSE(plugin->IsGravityMode());
	EXPECT_EQ(plugin->GetSize(), 4);

	// Seeded at the origin plus the radius along the angle...
	KOVAParticle& particle = rig.Spawn(plugin, 1.0f, 10.0f, 20.0f);
	EXPECT_NEAR(particle.mRegisters[KOVAParticle::REG_X], 110.0f, 1e-4f);
	EXPECT_NEAR(particle.mRegisters[KOVAParticle::REG_Y], 20.0f, 1e-4f);
	// ...then on the other side of the origin, at the blended radius, along the angle
	// advanced by the rotation speed.
	rig.mSystem->Tick(0.25f);
	const float radius = 75.0f;
	const float angle = 22.5f * 0.017453292f;
	EXPECT_NEAR(rig.Sprite().mX, 10.0f - radius * std::cos(angle), 1e-3f);
	EXPECT_NEAR(rig.Sprite().mY, 20.0f - radius * std::sin(angle), 1e-3f);
	EXPECT_EQ(rig.Sprite().mScaleX, 8.0f);
}

TEST(ParticlePexPluginTest, MalformedDocumentsReadNothing) {
	struct Case {
		const char* mName;
		std::string mText;
		int32_t mSize;
	};
	const Case cases[] = {
		{"empty text", "", 0},
		{"not XML", "maxParticles=5", 0},
		{"no root element", "<?xml version='1.0'?><!-- nothing -->", 0},
		{"unclosed root", "<particleEmitterConfig><maxParticles value='5'/>", 0},
		{"an empty root takes the mode registers", "<anyName/>", 4},
		{"unknown keys and keys without attributes", Pex("<speedVariance/><sourcePosition x='1' y='2'/><Speed v='1'/>"), 4},
	};
	for (const Case& c : cases) {
		PexRig rig;
		KOVAParticlePexPlugin* plugin = rig.FromText(c.mText);
		EXPECT_EQ(plugin->GetSize(), c.mSize) << c.mName;
		EXPECT_EQ(plugin->IsParsed(), c.mSize > 0) << c.mName;
	}

	{
		// A plugin with nothing read seeds and draws nothing: the particle keeps its place.
		PexRig rig;
		KOVAParticle& particle = rig.Spawn(rig.FromFile(kData + "truncated.pex"), 1.0f, 5.0f, 6.0f);
		rig.mSystem->Tick(0.25f);
		EXPECT_EQ(particle.mRegisters[KOVAParticle::REG_X], 5.0f);
		EXPECT_EQ(rig.Sprite().mX, 5.0f);
	}
	{
		// Missing colour channels read as 0.
		PexRig rig;
		rig.Spawn(rig.FromText(Pex("<startColor red='1'/><finishColor red='1' green='1'/>")), 1.0f);
		rig.mSystem->Tick(0.5f);
		EXPECT_FLOAT_EQ(rig.Sprite().mRed, 1.0f);
		EXPECT_FLOAT_EQ(rig.Sprite().mGreen, 0.5f);
		EXPECT_FLOAT_EQ(rig.Sprite().mBlue, 0.0f);
		EXPECT_FLOAT_EQ(rig.Sprite().mAlpha, 0.0f);
	}
}

TEST(ParticlePexPluginTest, LoadersReportBadArgumentsAndMissingFiles) {
	PexRig rig;
	struct Case {
		const char* mCall;
		const char* mMessage;
	};
	const std::string missing = kData + "missing.pex";
	const Case cases[] = {
		{"return KOVAParticlePexPlugin.load(42)", "Param type mismatch: check function call"},
		{"return KOVAParticlePexPlugin.loadString(nil, '<a/>')", "Param type mismatch: check function call"},
	};
	for (const Case& c : cases) {
		std::string out = rig.RunCapture("assert(select('#', (function() " + std::string(c.mCall) + " end)()) == 0)");
		EXPECT_NE(out.find(c.mMessage), std::string::npos) << c.mCall << ": " << out;
	}
	std::string out = rig.RunCapture("assert(KOVAParticlePexPlugin.load('" + missing + "') == nil)");
	EXPECT_NE(out.find("File not found: " + missing), std::string::npos) << out;

	// loadString names a file only for the texture's folder.
	rig.Exec("p = KOVAParticlePexPlugin.loadString('" + kData + "sub/fx.pex', \"<c><texture name='t.png'/></c>\")");
	EXPECT_EQ(rig.Eval("p:getTextureName()"), kData + "sub/t.png");
	EXPECT_EQ(rig.Results("p:getLifespan()"), "0 0");
}

TEST(ParticlePexPluginTest, FilesAreReadFromMountedArchives) {
	PexRig rig;
	TestTempDir dir;
	const std::string mount = dir / "zip/";
	ASSERT_TRUE(USFileUtil::MountVirtualDirectory(mount.c_str(), (kData + "designer.zip").c_str()));
	rig.Exec("p = KOVAParticlePexPlugin.load('" + mount + "fx/gravity.pex')");
	EXPECT_EQ(rig.Results("p:getSize(), p:getMaxParticles(), p:getEmission()"), "4 10 1");
	EXPECT_NEAR(rig.Number("p:getFrequency()"), 0.2, 1e-6);
	EXPECT_EQ(rig.Eval("p:getTextureName()"), mount + "fx/spark.png");
	EXPECT_EQ(rig.Results("p:getBlendMode()"), "770 1");
	USFileUtil::MountVirtualDirectory(mount.c_str(), nullptr);
}
