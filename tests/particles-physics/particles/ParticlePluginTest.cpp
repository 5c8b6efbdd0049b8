// ParticlePluginTest.cpp: host callback plugins (C functions counting their calls, the
// arguments they see), presets published through the host API (shared tables, replaced
// keys, refused globals, the Lua stack left as it was), and plugins made by scripts.
#include "ParticleRig.h"
#include <aku/AKUParticles.h>
#include <particles-physics/particles/KOVAParticleCallbackPlugin.h>
#include <lua.hpp>

namespace {

struct Calls {
	int mSeeds = 0;
	int mSprites = 0;
	float* mParticle = nullptr;
	float* mPlugin = nullptr;
	float mT0 = -1.0f;
	float mT1 = -1.0f;
	float mTerm = -1.0f;
} gCalls;

void Seed(float* particle, float* plugin) {
	++gCalls.mSeeds;
	gCalls.mParticle = particle;
	gCalls.mPlugin = plugin;
	plugin[0] = particle[KOVAParticle::REG_X] * 10.0f;
	plugin[1] = 5.0f;
}

int Render(float* particle, float* plugin, AKUParticleSprite* sprite, float t0, float t1, float term) {
	++gCalls.mSprites;
	gCalls.mT0 = t0;
	gCalls.mT1 = t1;
	gCalls.mTerm = term;
	plugin[1] += 1.0f;
	sprite->mX = plugin[0];
	sprite->mY = plugin[1];
	sprite->mDeckIndex = 3;
	return 1;
}

} // namespace

TEST(ParticlePluginTest, CallbackPluginCallsTheHostFunctions) {
	ParticleRig rig;
	KOVAParticleState* state = rig.NewState();
	state->SetTerm(2.0f, 2.0f);
	KOVAParticleCallbackPlugin* plugin = rig.Hold(new KOVAParticleCallbackPlugin());
	plugin->Init(Seed, Render, 2);
	state->SetPlugin(plugin);
	rig.Setup(2, 2, 8, state);
	gCalls = Calls();

	rig.mSystem->PushParticle(1.5f, 0.0f, 0.0f, 0.0f);
	EXPECT_EQ(gCalls.mSeeds, 1);
	EXPECT_EQ(gCalls.mParticle, rig.Live().mRegisters);
	EXPECT_EQ(gCalls.mPlugin, rig.Live().mRegisters + KOVAParticle::REG_USER) << "plugin registers start at 7";

	rig.mSystem->Tick(0.5f);
	rig.mSystem->Tick(0.5f);
	EXPECT_EQ(gCalls.mSprites, 2);
	EXPECT_FLOAT_EQ(gCalls.mT0, 0.25f);
	EXPECT_FLOAT_EQ(gCalls.mT1, 0.5f);
	EXPECT_FLOAT_EQ(gCalls.mTerm, 2.0f);
	ASSERT_EQ(rig.mSystem->GetSpriteCount(), 1u);
	const AKUParticleSprite& sprite = rig.mSystem->GetDrawnSprite(0);
	EXPECT_FLOAT_EQ(sprite.mX, 15.0f);
	EXPECT_FLOAT_EQ(sprite.mY, 7.0f);
	EXPECT_EQ(sprite.mDeckIndex, 3);

	// Without functions (as new makes it) nothing is called and the registers stay 0.
	plugin->Init(nullptr, nullptr, 2);
	gCalls = Calls();
	rig.mSystem->PushParticle(4.0f, 0.0f, 0.0f, 0.0f);
	rig.mSystem->Tick(0.5f);
	EXPECT_EQ(gCalls.mSeeds + gCalls.mSprites, 0);
	KOVAParticle& fresh = rig.Live(1);
	EXPECT_EQ(fresh.mRegisters[7], 0.0f);
	EXPECT_EQ(fresh.mRegisters[8], 0.0f);

	// A plugin needing more registers than the particles have never runs, and one log line
	// says so (from a skip nobody heard of: particles lived, nothing was drawn).
	plugin->Init(Seed, Render, 3);
	gCalls = Calls();
	testing::internal::CaptureStdout();
	rig.mSystem->PushParticle(0.0f, 0.0f, 0.0f, 0.0f);
	rig.mSystem->Tick(0.5f);
	rig.mSystem->Tick(0.5f);
	std::string log = testing::internal::GetCapturedStdout();
	EXPECT_EQ(gCalls.mSeeds + gCalls.mSprites, 0);
	const char* skipped = "plugin of 3 registers skipped: the system's particles have 9 registers, 10 needed";
	EXPECT_NE(log.find(skipped), std::string::npos) << log;
	EXPECT_EQ(log.find("skipped", log.find("skipped") + 1), std::string::npos) << log;
}

TEST(ParticlePluginTest, PresetsArePublishedInGlobalTables) {
	ParticleRig rig;
	lua_State* L = AKUGetMainLuaState();
	const int top = lua_gettop(L);

	AKUSetParticlePreset("hostPresets", "spark", Seed, Render, 2);
	AKUSetParticlePreset("hostPresets", "smoke", nullptr, Render, 5);
	EXPECT_EQ(lua_gettop(L), top);
	EXPECT_EQ(rig.Results("hostPresets.spark:getSize(), hostPresets.smoke:getSize()"), "2 5");
	EXPECT_EQ(rig.Eval("hostPresets.spark:getClassName()"), "KOVAParticleCallbackPlugin");

	// The same key again replaces the plugin; the table stays.
	rig.Exec("first = hostPresets.spark");
	AKUSetParticlePreset("hostPresets", "spark", Seed, Render, 4);
	EXPECT_TRUE(rig.Bool("hostPresets.spark ~= first and hostPresets.spark:getSize() == 4"));
	EXPECT_EQ(rig.Number("hostPresets.smoke:getSize()"), 5.0);

	// A global that is not a table is left alone, as is a table whose stores raise an error.
	struct Refused {
		const char* mSetup;
		const char* mCheck;
	};
	const Refused refused[] = {
		{"taken = 5", "taken == 5"},
		{"taken = 'text'", "taken == 'text'"},
		{"taken = setmetatable({}, {__newindex = function() error('read-only') end})", "next(taken) == nil"},
	};
	for (const Refused& r : refused) {
		rig.Exec(r.mSetup);
		testing::internal::CaptureStdout();
		AKUSetParticlePreset("taken", "spark", Seed, Render, 2);
		std::string out = testing::internal::GetCapturedStdout();
		EXPECT_NE(out.find("not stored"), std::string::npos) << r.mSetup << ": " << out;
		EXPECT_EQ(lua_gettop(L), top) << r.mSetup;
		EXPECT_TRUE(rig.Bool(r.mCheck)) << r.mSetup;
	}

	// Scripts use a preset like any plugin.
	gCalls = Calls();
	rig.Exec("system = KOVAParticleSystem.new()\n"
	         "state = KOVAParticleState.new()\n"
	         "state:setPlugin(hostPresets.spark)\n"
	         "system:reserveParticles(4, hostPresets.spark:getSize())\n"
	         "system:reserveStates(1)\n"
	         "system:setState(1, state)\n"
	         "assert(system:pushParticle(1, 2))");
	EXPECT_EQ(gCalls.mSeeds, 1);

	// A plugin made by a script has no functions.
	EXPECT_EQ(rig.Number("KOVAParticleCallbackPlugin.new():getSize()"), 0.0);
}
