// ParticleStateTest.cpp: single particles with fixed ranges through states and forces: ages
// and normalised times, damping, each force shape and type, the degenerate masses, terms and
// radii (never NaN), next states, and plugins held to the particle's register block.
#include "ParticleRig.h"
#include <particles-physics/particles/KOVAParticlePlugin.h>
#include <cmath>
#include <cstdlib>

namespace {

/// Counts its calls; writes its registers and a sprite at the particle's place.
class FakePlugin : public KOVAParticlePlugin {
public:
	// The counters are how a test sees whether the state called the plugin at all, since a refused
	// plugin raises no error.
	int mSeeds = 0;
	int mSprites = 0;

	// The size is stored as given, even when negative or huge, because it is the state that has to
	// refuse it.
	explicit FakePlugin(int32_t size) {
		RTTI_BEGIN(FakePlugin)
			RTTI_EXTEND(KOVAParticlePlugin)
		RTTI_END
		mSize = size;
	}
	const char* GetClassName() const override { return "FakePlugin"; }
	// `plugin` points at the plugin's own registers, which start at user register 7. Seeding with
	// 7 and adding 1 per sprite call leaves 8 after one step, which proves both the calls and
	// their order.
	void SeedParticle(float* particle, float* plugin) override {
		++mSeeds;
		for (int32_t i = 0; i < mSize; ++i) plugin[i] = 7.0f;
	}
	int WriteSprite(float* particle, float* plugin, AKUParticleSprite& sprite, float t0, float t1,
	                float term) override {
		++mSprites;
		for (int32_t i = 0; i < mSize; ++i) plugin[i] += 1.0f;
		// Only the deck index is set here, so place and base scale in the drawn sprite must have
		// been filled in by the caller.
		sprite.mDeckIndex = 2;
		return 0;
	}
};

// The constructor only makes the state. Setup is left to Spawn or to the test, so forces, mass and
// damping can be set before a particle takes them.
struct StateRig : ParticleRig {
	KOVAParticleState* mState;

	StateRig() { mState = NewState(); }
	/// One particle at (x, y) moving at (dx, dy), 3 user registers, term 100 and mass 1.
	KOVAParticle& Spawn(float x = 0, float y = 0, float dx = 0, float dy = 0) {
		// The term is drawn when a particle is pushed, so it is set first; this replaces any term
		// the test chose earlier.
		mState->SetTerm(100.0f, 100.0f);
		Setup(1, 3, 8, mState);
		mSystem->PushParticle(x, y, dx, dy);
		return Live();
	}
	/// A force moved to (x, y) and updated.
	KOVAParticleForce* Force(float x = 0, float y = 0) {
		// Only the location is set here. The tests call SceneRig::Update() once the force is
		// complete and before they step the system, so that the force acts from its new place.
		KOVAParticleForce* force = NewForce();
		force->SetLoc(x, y, 0.0f);
		return force;
	}
	std::vector<float> Motion() {
		const float* r = Live().mRegisters;
		return {r[0], r[1], r[2], r[3]};
	}
};

// Compares x, y, dx and dy, so both vectors need at least four entries.
void ExpectMotion(const std::vector<float>& actual, const std::vector<float>& expected, const char* name) {
	for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4f) << name << ", register " << i;
}

} // namespace

// Steps of 0.4 bring the age to 0.4, 0.8 and 1.2 against a term of 1, and the last time is held to
// 1.
TEST(ParticleStateTest, AgesThroughItsTermAndLeaves) {
	StateRig rig;
	rig.Setup(1, 2, 8, rig.mState);
	// The add counts steps in register 8, apart from the time in register 7.
	rig.mState->SetRenderScript(rig.NewScript(Code()
	                                              .Op(KOVAParticleScript::OP_TIME).P(7)
	                                              .Op(KOVAParticleScript::OP_ADD).P(8).P(8).C(1)
	                                              .End()));
	rig.mSystem->PushParticle(0, 0, 0, 0);
	KOVAParticle& particle = rig.Live();
	const float times[] = {0.4f, 0.8f, 1.0f};
	for (float t1 : times) {
		ASSERT_FALSE(rig.mSystem->IsIdle());
		rig.mSystem->Tick(0.4f);
		EXPECT_FLOAT_EQ(particle.mRegisters[7], t1);
	}
	EXPECT_TRUE(rig.mSystem->IsIdle()) << "left in the third step";
	// A count of 3 shows that the script still runs in the step in which the particle leaves.
	EXPECT_EQ(particle.mRegisters[8], 3.0f);
	// The particle goes back to the head of the free list with its registers intact, which is why
	// they can still be read here.
	EXPECT_EQ(rig.mSystem->GetFreeHead(), &particle);
}

TEST(ParticleStateTest, DegenerateTermsAndMassesGiveNumbers) {
	// A term of 0 (or below) spends one step in the state, from time 0 to 1; a mass of 0
	// takes no FORCE; a basin or attractor of radius 0 pulls nowhere.
	StateRig rig;
	KOVAParticleForce* pull = rig.Force(10.0f, 0.0f);
	pull->InitLinear(4.0f, 0.0f);
	pull->SetType(KOVAParticleForce::FORCE);
	KOVAParticleForce* basin = rig.Force(10.0f, 0.0f);
	basin->InitBasin(0.0f, 5.0f);
	KOVAParticleForce* attractor = rig.Force(10.0f, 0.0f);
	attractor->InitAttractor(0.0f, 5.0f);
	SceneRig::Update();
	for (KOVAParticleForce* force : {pull, basin, attractor}) rig.mState->PushForce(force);
	// The state's mass range is set before any push, as each particle takes its mass then.
	rig.mState->SetMass(0.0f, 0.0f);
	rig.mState->SetRenderScript(rig.NewScript(Code()
	                                              .Op(KOVAParticleScript::OP_EASE_DELTA).P(7).C(0).C(10).I(3)
	                                              .Op(KOVAParticleScript::OP_TIME).P(8)
	                                              .End()));
	// The system holds one particle, so the pushes in the loop land in this same slot and the
	// reference stays good for all three terms.
	KOVAParticle& particle = rig.Spawn(0.0f, 0.0f, 1.0f, 0.0f);
	for (float term : {0.0f, -3.0f, NAN}) {
		// NaN fails every ordered comparison, so a check written as `term < 0` alone would let it
		// through to the division by the term.
		rig.mState->SetTerm(term, term);
		rig.mSystem->PushParticle(0.0f, 0.0f, 1.0f, 0.0f);
		EXPECT_EQ(particle.mTerm, 0.0f) << term;
		rig.mSystem->Tick(0.5f);
		EXPECT_TRUE(rig.mSystem->IsIdle()) << term;
		// The ease adds to the register, yet 10 is expected in all three rounds, so each push must
		// start the user registers from 0 again.
		EXPECT_EQ(particle.mRegisters[7], 10.0f) << "the whole change in one step, term " << term;
		EXPECT_EQ(particle.mRegisters[8], 1.0f) << term;
		// A velocity of 1 over 0.5 s. Any pull from the three forces, or a NaN from dividing by a
		// mass or radius of 0, would show here.
		EXPECT_EQ(particle.mRegisters[0], 0.5f) << "moved by its velocity only, term " << term;
	}
}

// The factor is 1 - damping * step, held to 0 to 1. Damping 10 over 0.2 s would give -1 and turn
// the particle round, so it becomes 0; damping -1 would give 1.2 and speed it up, so it becomes 1.
TEST(ParticleStateTest, DampingIsCappedBetweenStopAndNone) {
	struct Case {
		float mDamping;
		float mStep;
		float mFactor;
	};
	const Case cases[] = {{10.0f, 0.2f, 0.0f}, {-1.0f, 0.2f, 1.0f}, {1.0f, 0.25f, 0.75f}};
	for (const Case& c : cases) {
		StateRig rig;
		rig.mState->SetDamping(c.mDamping);
		rig.Spawn(0.0f, 0.0f, 4.0f, -2.0f);
		rig.mSystem->Tick(c.mStep);
		float dx = 4.0f * c.mFactor;
		float dy = -2.0f * c.mFactor;
		// The position uses the damped velocity: in the last case dx is 4 * 0.75 = 3, and x is 3 *
		// 0.25 = 0.75.
		ExpectMotion(rig.Motion(), {dx * c.mStep, dy * c.mStep, dx, dy}, "damping");
	}
}

TEST(ParticleStateTest, ForceShapesAndTypes) {
	struct Case {
		const char* mName;
		uint32_t mShape;
		uint32_t mType;
		// For a linear force these are the x and y of its vector; a radial force uses only mB.
		float mA, mB;          // radius and magnitude, or the linear vector
		float mForceX;         // the force sits at (mForceX, 0)
		float mParticleX;      // the particle starts at rest at (mParticleX, 0)
		float mMass;
		std::vector<float> mMotion;  // after one step of 1 s
	};
	// At distance 10 the attractor of radius 20 and magnitude 8 gives (1 - 10/20)^2 * 8 = 2, and
	// the basin of radius 5 and magnitude 3 gives (10/5)^2 * 3 = 12. Velocity is changed before
	// the particle moves, so from rest, after 1 s, distance and velocity are equal. An OFFSET
	// changes only the place.
	const Case cases[] = {
		{"linear FORCE over mass 2", KOVAParticleForce::LINEAR, KOVAParticleForce::FORCE, 4, 0, 0, 0, 2, {2, 0, 2, 0}},
		{"linear GRAVITY ignores the mass", KOVAParticleForce::LINEAR, KOVAParticleForce::GRAVITY, 4, 0, 0, 0, 2,
		 {4, 0, 4, 0}},
		{"linear OFFSET moves without velocity", KOVAParticleForce::LINEAR, KOVAParticleForce::OFFSET, 1, 0, 0, 0, 1,
		 {1, 0, 0, 0}},
		{"radial pulls towards the force", KOVAParticleForce::RADIAL, KOVAParticleForce::GRAVITY, 0, 3, 10, 0, 1,
		 {3, 0, 3, 0}},
		{"radial pushes away when negative", KOVAParticleForce::RADIAL, KOVAParticleForce::GRAVITY, 0, -3, 10, 0, 1,
		 {-3, 0, -3, 0}},
		{"attractor inside its radius", KOVAParticleForce::ATTRACTOR, KOVAParticleForce::GRAVITY, 20, 8, 10, 0, 1,
		 {2, 0, 2, 0}},
		{"attractor beyond its radius", KOVAParticleForce::ATTRACTOR, KOVAParticleForce::GRAVITY, 5, 8, 10, 0, 1,
		 {0, 0, 0, 0}},
		{"attractor of radius 0", KOVAParticleForce::ATTRACTOR, KOVAParticleForce::GRAVITY, 0, 8, 10, 0, 1,
		 {0, 0, 0, 0}},
		{"attractor at the particle's place", KOVAParticleForce::ATTRACTOR, KOVAParticleForce::GRAVITY, 5, 8, 0, 0, 1,
		 {0, 0, 0, 0}},
		{"basin grows with the squared distance", KOVAParticleForce::BASIN, KOVAParticleForce::GRAVITY, 5, 3, 10, 0, 1,
		 {12, 0, 12, 0}},
		{"FORCE on a massless particle", KOVAParticleForce::RADIAL, KOVAParticleForce::FORCE, 0, 3, 10, 0, 0,
		 {0, 0, 0, 0}},
		{"unknown type", KOVAParticleForce::RADIAL, 7, 0, 3, 10, 0, 1, {0, 0, 0, 0}},
	};
	for (const Case& c : cases) {
		StateRig rig;
		KOVAParticleForce* force = rig.Force(c.mForceX, 0.0f);
		switch (c.mShape) {
			case KOVAParticleForce::LINEAR: force->InitLinear(c.mA, c.mB); break;
			case KOVAParticleForce::RADIAL: force->InitRadial(c.mB); break;
			case KOVAParticleForce::ATTRACTOR: force->InitAttractor(c.mA, c.mB); break;
			case KOVAParticleForce::BASIN: force->InitBasin(c.mA, c.mB); break;
		}
		force->SetType(c.mType);
		SceneRig::Update();
		rig.mState->PushForce(force);
		rig.mState->SetMass(c.mMass, c.mMass);
		rig.Spawn(c.mParticleX, 0.0f);
		rig.mSystem->Tick(1.0f);
		ExpectMotion(rig.Motion(), c.mMotion, c.mName);
	}

	// A linear force turns with its transform; a force listed twice acts twice; clearing
	// the forces stops them from the next step.
	StateRig rig;
	KOVAParticleForce* force = rig.Force();
	force->InitLinear(2.0f, 0.0f);
	// Turned by 90 degrees the vector (2, 0) becomes (0, 2), and listed twice it adds 4 to dy.
	force->SetRot(0.0f, 0.0f, 90.0f);
	SceneRig::Update();
	rig.mState->PushForce(force);
	rig.mState->PushForce(force);
	EXPECT_EQ(rig.mState->GetForceCount(), 2u);
	rig.Spawn();
	rig.mSystem->Tick(1.0f);
	ExpectMotion(rig.Motion(), {0, 4, 0, 4}, "turned and listed twice");
	rig.mState->ClearForces();
	rig.mSystem->Tick(1.0f);
	// The velocity of 4 stays without the forces, so y goes on from 4 to 8.
	ExpectMotion(rig.Motion(), {0, 8, 0, 4}, "cleared");
}

// Term comes from the first draw and mass from the second. Swapping them in the state would change
// every seeded result that follows.
TEST(ParticleStateTest, RandomTermAndMassDrawInOrder) {
	StateRig rig;
	rig.mState->SetTerm(1.0f, 3.0f);
	rig.mState->SetMass(2.0f, 4.0f);
	rig.Setup(1, 0, 4, rig.mState);
	srand(11);
	double qTerm = (double)rand() / 2147483648.0;
	double qMass = (double)rand() / 2147483648.0;
	// The expectations used up two draws, so the sequence is started again for the push.
	srand(11);
	rig.mSystem->PushParticle(0, 0, 0, 0);
	EXPECT_NEAR(rig.Live().mTerm, 1.0 + 2.0 * qTerm, 1e-5);
	EXPECT_NEAR(rig.Live().mMass, 2.0 + 2.0 * qMass, 1e-5);
}

TEST(ParticleStateTest, NextStatesAndRestarts) {
	StateRig rig;
	KOVAParticleState* second = rig.NewState();
	second->SetTerm(0.5f, 0.5f);
	KOVAParticleScript* init = rig.NewScript(Code().Op(KOVAParticleScript::OP_ADD).P(7).P(7).C(1).End());
	second->SetInitScript(init);
	// A state that is its own next starts over at the end of each term, with its init script run
	// again.
	second->SetNext(second);  // restarts itself
	rig.mState->SetTerm(0.5f, 0.5f);
	rig.mState->SetNext(second);
	rig.Setup(1, 1, 4, rig.mState);
	rig.mSystem->SetBaseScale(2.0f, 2.0f);
	rig.mSystem->PushParticle(0, 0, 0, 0);
	KOVAParticle& particle = rig.Live();
	// The 9 must be gone after the change of state, since entering a state copies the system's
	// base scale of 2 back in.
	particle.mRegisters[KOVAParticle::REG_BASE_SCALE_X] = 9.0f;
	rig.mSystem->Tick(0.5f);
	// The step is exactly one term long, so the particle changes state within it and begins the
	// new one at age 0.
	EXPECT_EQ(particle.mState, second);
	EXPECT_EQ(particle.mAge, 0.0f);
	EXPECT_EQ(particle.mRegisters[KOVAParticle::REG_BASE_SCALE_X], 2.0f) << "each state starts from the base";
	for (int i = 0; i < 4; ++i) rig.mSystem->Tick(0.5f);
	EXPECT_EQ(particle.mState, second);
	// One entry and four restarts make 5. The sum also shows that user registers, unlike the base
	// scale, survive a change of state.
	EXPECT_EQ(particle.mRegisters[7], 5.0f) << "the init script ran at every restart";
	EXPECT_EQ(init->GetRunCount(), 5u);
	// With no next state, the particle leaves at the end of its current term.
	second->SetNext(nullptr);
	rig.mSystem->Tick(0.5f);
	EXPECT_TRUE(rig.mSystem->IsIdle());
}

// A plugin runs only if its size lies between 0 and the number of user registers; otherwise
// neither of its methods is called and no sprite is drawn.
TEST(ParticleStateTest, PluginsStayInsideTheRegisterBlock) {
	struct Case {
		int32_t mSize;
		uint32_t mUserRegisters;
		bool mRuns;
	};
	// The largest int32 is there because adding 7 to it overflows, so a limit test done on that
	// sum could let it pass.
	const Case cases[] = {{3, 3, true}, {0, 0, true}, {4, 3, false}, {-1, 3, false}, {0x7FFFFFFF, 3, false}};
	for (const Case& c : cases) {
		StateRig rig;
		FakePlugin* plugin = rig.Hold(new FakePlugin(c.mSize));
		rig.mState->SetPlugin(plugin);
		rig.mState->SetTerm(10.0f, 10.0f);
		rig.Setup(1, c.mUserRegisters, 4, rig.mState);
		rig.mSystem->SetBaseScale(3.0f, 4.0f);
		rig.mSystem->PushParticle(1.0f, 2.0f, 0.0f, 0.0f);
		rig.mSystem->Tick(0.1f);
		EXPECT_EQ(plugin->mSeeds, c.mRuns ? 1 : 0) << c.mSize;
		EXPECT_EQ(plugin->mSprites, c.mRuns ? 1 : 0) << c.mSize;
		EXPECT_EQ(rig.mSystem->GetSpriteCount(), c.mRuns ? 1u : 0u) << c.mSize;
		if (c.mRuns && c.mSize > 0) {
			// The plugin's last register, index 9 for size 3, shows that the full size was seeded
			// and stepped.
			EXPECT_EQ(rig.Live().mRegisters[7 + c.mSize - 1], 8.0f);
			const AKUParticleSprite& sprite = rig.mSystem->GetDrawnSprite(0);
			EXPECT_EQ(sprite.mDeckIndex, 2);
			EXPECT_EQ(sprite.mX, 1.0f);
			EXPECT_EQ(sprite.mBaseScaleX, 3.0f);
			EXPECT_EQ(sprite.mBaseScaleY, 4.0f);
		}
	}
}
