// ParticleEmitterTest.cpp: emitters' random draws (seeded, bounded and degenerate ranges),
// surges carried through the world transform, the timed emitter's schedule, the distance
// emitter's batches along its path, and the caps on huge counts and tiny distances.
#include "ParticleRig.h"
#include <particles-physics/particles/KOVAParticleCallbackPlugin.h>
#include <particles-physics/particles/KOVAParticleDistanceEmitter.h>
#include <particles-physics/particles/KOVAParticleTimedEmitter.h>
#include <cmath>
#include <cstdlib>
#include <set>

namespace {

int gSeeds = 0;
void CountSeed(float*, float*) { ++gSeeds; }

struct EmitterRig : ParticleRig {
	KOVAParticleState* mState;

	/// A pool of `pool` particles that live 100 s and are never stepped unless the system is.
	explicit EmitterRig(uint32_t pool = 16) {
		mState = NewState();
		mState->SetTerm(100.0f, 100.0f);
		Setup(pool, 0, 8, mState);
	}
	template <typename TYPE>
	TYPE* NewEmitter() {
		TYPE* emitter = Hold(new TYPE());
		emitter->SetSystem(mSystem);
		emitter->SetMagnitudeRange(0.0f, 0.0f);
		return emitter;
	}
	/// x, y of the live particles, oldest first.
	std::vector<std::pair<float, float>> Places() {
		std::vector<std::pair<float, float>> places;
		for (KOVAParticle* p = mSystem->GetLiveHead(); p; p = p->mNext) {
			places.emplace_back(p->mRegisters[KOVAParticle::REG_X], p->mRegisters[KOVAParticle::REG_Y]);
		}
		return places;
	}
};

void ExpectPlaces(const std::vector<std::pair<float, float>>& actual, const std::vector<std::pair<float, float>>& expected) {
	ASSERT_EQ(actual.size(), expected.size());
	for (size_t i = 0; i < actual.size(); ++i) {
		EXPECT_NEAR(actual[i].first, expected[i].first, 1e-4f) << "particle " << i;
		EXPECT_NEAR(actual[i].second, expected[i].second, 1e-4f) << "particle " << i;
	}
}

} // namespace

TEST(ParticleEmitterTest, RandomDrawsStayInTheirRanges) {
	EmitterRig rig;
	KOVAParticleEmitter* emitter = rig.NewEmitter<KOVAParticleEmitter>();
	std::srand(7);

	// An emission range of 1 .. 3 gives 1 or 2, never 3.
	emitter->SetEmissionRange(1, 3);
	std::set<uint32_t> counts;
	for (int i = 0; i < 200; ++i) counts.insert(emitter->GetRandomEmission());
	EXPECT_EQ(counts, (std::set<uint32_t>{1, 2}));

	// Spawn radii: one value r gives 0 .. r (set through Lua's one-argument form), two give
	// min .. max; rectangles are stored ordered.
	struct Shape {
		const char* mCall;
		float mMinRadius;
		float mMaxRadius;
	};
	rig.Exec("emitter = KOVAParticleTimedEmitter.new()");
	KOVAParticleEmitter* scripted = SceneRig::Global<KOVAParticleEmitter>("emitter");
	ASSERT_NE(scripted, nullptr);
	for (const Shape& shape : {Shape{"emitter:setRadius(5)", 0.0f, 5.0f}, Shape{"emitter:setRadius(2, 5)", 2.0f, 5.0f}}) {
		rig.Exec(shape.mCall);
		EXPECT_EQ(scripted->GetShape(), (uint32_t)KOVAParticleEmitter::SHAPE_CIRCLE) << shape.mCall;
		EXPECT_EQ(scripted->GetRadiusMin(), shape.mMinRadius) << shape.mCall;
		EXPECT_EQ(scripted->GetRadiusMax(), shape.mMaxRadius) << shape.mCall;
		float lo = 1e9f, hi = 0.0f;
		for (int i = 0; i < 500; ++i) {
			USMetaVec3D<float> offset, velocity;
			scripted->GetRandomParticle(offset, velocity);
			float r = std::sqrt(offset.mX * offset.mX + offset.mY * offset.mY);
			lo = std::fmin(lo, r);
			hi = std::fmax(hi, r);
		}
		EXPECT_GE(lo, shape.mMinRadius - 1e-4f) << shape.mCall;
		EXPECT_LE(hi, shape.mMaxRadius + 1e-4f) << shape.mCall;
		EXPECT_GT(hi - lo, (shape.mMaxRadius - shape.mMinRadius) * 0.8f) << shape.mCall << ": the range is used";
	}
	rig.Exec("emitter:setRect(10, 0, 0, 10)");
	EXPECT_EQ(scripted->GetShape(), (uint32_t)KOVAParticleEmitter::SHAPE_RECT);
	const USMetaRect<float>& rect = scripted->GetRect();
	EXPECT_EQ(rect.mXMin, 0.0f);
	EXPECT_EQ(rect.mXMax, 10.0f);
	EXPECT_EQ(rect.mYMin, 0.0f);
	EXPECT_EQ(rect.mYMax, 10.0f);
	for (int i = 0; i < 100; ++i) {
		USMetaVec3D<float> offset, velocity;
		scripted->GetRandomParticle(offset, velocity);
		EXPECT_TRUE(offset.mX >= 0.0f && offset.mX < 10.0f && offset.mY >= 0.0f && offset.mY < 10.0f);
	}

	// Degenerate ranges draw nothing: the generator's sequence is untouched.
	emitter->SetEmissionRange(2, 2);
	emitter->SetAngleRange(90.0f, 90.0f);
	emitter->SetMagnitudeRange(3.0f, 3.0f);
	std::srand(11);
	const int expected = std::rand();
	std::srand(11);
	USMetaVec3D<float> offset, velocity;
	emitter->GetRandomParticle(offset, velocity);
	EXPECT_EQ(emitter->GetRandomEmission(), 2u);
	EXPECT_EQ(std::rand(), expected);
	EXPECT_NEAR(velocity.mX, 0.0f, 1e-5f);
	EXPECT_NEAR(velocity.mY, 3.0f, 1e-5f);

	// Counts at the top of the unsigned range round to 2^32 as floats: they saturate.
	emitter->SetEmissionRange(UINT32_MAX, UINT32_MAX);
	EXPECT_EQ(emitter->GetRandomEmission(), UINT32_MAX);
}

TEST(ParticleEmitterTest, SurgeEmitsThroughTheWorldTransformAtTheNodeUpdate) {
	EmitterRig rig;
	KOVAParticleEmitter* emitter = rig.NewEmitter<KOVAParticleEmitter>();
	emitter->SetLoc(10.0f, 20.0f, 0.0f);
	emitter->SetRot(0.0f, 0.0f, 90.0f);
	emitter->SetRect(1.0f, 0.0f, 1.0f, 0.0f);  // the offset (1, 0), drawn without random numbers
	emitter->SetAngleRange(0.0f, 0.0f);
	emitter->SetMagnitudeRange(2.0f, 2.0f);
	emitter->Surge(2);
	EXPECT_TRUE(rig.mSystem->IsIdle()) << "nothing before the node update";
	rig.Update();
	ExpectPlaces(rig.Places(), {{10.0f, 21.0f}, {10.0f, 21.0f}});
	EXPECT_NEAR(rig.Live().mRegisters[KOVAParticle::REG_DX], 0.0f, 1e-5f);
	EXPECT_NEAR(rig.Live().mRegisters[KOVAParticle::REG_DY], 2.0f, 1e-5f);
	EXPECT_EQ(emitter->GetPending(), 0u);

	// Without a system the count is dropped, not carried over to a later system.
	KOVAParticleEmitter* lonely = rig.NewEmitter<KOVAParticleEmitter>();
	lonely->SetSystem(nullptr);
	lonely->Surge(3);
	rig.Update();
	lonely->SetSystem(rig.mSystem);
	lonely->SetLoc(1.0f, 0.0f, 0.0f);  // an update that would emit anything left
	rig.Update();
	EXPECT_EQ(rig.mSystem->GetLiveCount(), 2u);
}

TEST(ParticleEmitterTest, TimedEmitterEmitsOnItsSchedule) {
	EmitterRig rig;
	KOVAParticleTimedEmitter* emitter = rig.NewEmitter<KOVAParticleTimedEmitter>();
	emitter->SetFrequencyRange(0.5f, 0.5f);
	emitter->StartUnderRoot();
	// Steps of 0.25 s: emissions in steps 1, 3 and 5.
	std::vector<uint32_t> live;
	for (int step = 1; step <= 6; ++step) {
		rig.Frame();
		live.push_back(rig.mSystem->GetLiveCount());
	}
	EXPECT_EQ(live, (std::vector<uint32_t>{1, 1, 2, 2, 3, 3}));

	// Without a system the clock runs on and nothing is emitted.
	emitter->SetSystem(nullptr);
	const float time = emitter->GetTime();
	rig.Frame();
	EXPECT_FLOAT_EQ(emitter->GetTime(), time + 0.25f);
	EXPECT_EQ(rig.mSystem->GetLiveCount(), 3u);
}

TEST(ParticleEmitterTest, DistanceEmitterLaysBatchesAlongItsPath) {
	EmitterRig rig;
	KOVAParticleDistanceEmitter* emitter = rig.NewEmitter<KOVAParticleDistanceEmitter>();
	emitter->SetDistanceRange(3.0f, 3.0f);
	// Each particle one unit to the emitter's local right: with travel along +x the local
	// y axis faces +x, so local x faces -y.
	emitter->SetRect(1.0f, 0.0f, 1.0f, 0.0f);
	emitter->StartUnderRoot();

	emitter->SetLoc(5.0f, 0.0f, 0.0f);
	rig.Frame();
	EXPECT_TRUE(rig.mSystem->IsIdle()) << "the first update only records the place";
	EXPECT_FLOAT_EQ(emitter->GetLastLocation().mX, 5.0f);

	emitter->SetLoc(15.0f, 0.0f, 0.0f);
	rig.Frame();
	ExpectPlaces(rig.Places(), {{5.0f, -1.0f}, {8.0f, -1.0f}, {11.0f, -1.0f}});
	EXPECT_FLOAT_EQ(emitter->GetLastLocation().mX, 14.0f) << "the last unit counts towards the next batch";

	rig.Frame();
	EXPECT_EQ(rig.mSystem->GetLiveCount(), 3u) << "standing still emits nothing";
	emitter->SetLoc(17.0f, 0.0f, 0.0f);
	rig.Frame();
	ExpectPlaces(rig.Places(), {{5.0f, -1.0f}, {8.0f, -1.0f}, {11.0f, -1.0f}, {14.0f, -1.0f}});

	// After reset, the next update records the place whatever the move.
	emitter->Reset();
	emitter->SetLoc(100.0f, 0.0f, 0.0f);
	rig.Frame();
	EXPECT_EQ(rig.mSystem->GetLiveCount(), 4u);
	EXPECT_FLOAT_EQ(emitter->GetLastLocation().mX, 100.0f);

	// So does the first update after running without a system.
	emitter->SetSystem(nullptr);
	rig.Frame();
	EXPECT_TRUE(emitter->IsReset());
	emitter->SetSystem(rig.mSystem);
	emitter->SetLoc(200.0f, 0.0f, 0.0f);
	rig.Frame();
	EXPECT_EQ(rig.mSystem->GetLiveCount(), 4u);

	// A distance given after the first update counts at once: the threshold of 0 drawn
	// from the default range is drawn again (it used to silence the emitter until reset).
	KOVAParticleDistanceEmitter* tardy = rig.NewEmitter<KOVAParticleDistanceEmitter>();
	tardy->UpdateNow();
	EXPECT_EQ(tardy->GetThreshold(), 0.0f);
	tardy->SetDistanceRange(3.0f, 3.0f);
	tardy->SetLoc(10.0f, 0.0f, 0.0f);
	rig.Update();
	EXPECT_EQ(rig.mSystem->GetLiveCount(), 7u);
}

TEST(ParticleEmitterTest, HugeCountsAndTinyDistancesAreCapped) {
	// Pushes are counted by the plugin's seeding; the pool holds 4 particles.
	EmitterRig rig(4);
	KOVAParticleCallbackPlugin* plugin = rig.Hold(new KOVAParticleCallbackPlugin());
	plugin->Init(CountSeed, nullptr, 0);
	rig.mState->SetPlugin(plugin);

	// A count read as unsigned from -1 (or any count beyond the pool) pushes one pool.
	KOVAParticleEmitter* emitter = rig.NewEmitter<KOVAParticleEmitter>();
	gSeeds = 0;
	emitter->Surge(1000000);
	emitter->Surge(UINT32_MAX);
	EXPECT_EQ(emitter->GetPending(), UINT32_MAX) << "the pending count saturates";
	rig.Update();
	EXPECT_EQ(gSeeds, 4);

	// A distance emitter: batches of a million over a thousand tiny distances push one pool
	// in all, and the rest of the path is skipped.
	KOVAParticleDistanceEmitter* trail = rig.NewEmitter<KOVAParticleDistanceEmitter>();
	trail->SetDistanceRange(0.001f, 0.001f);
	trail->SetEmissionRange(1000000, 1000000);
	trail->UpdateNow();
	gSeeds = 0;
	trail->SetLoc(1.0f, 0.0f, 0.0f);
	rig.Update();
	EXPECT_EQ(gSeeds, 4);
	EXPECT_FLOAT_EQ(trail->GetLastLocation().mX, 1.0f);

	// Empty batches stop after one pool's worth of batches.
	trail->SetEmissionRange(0, 0);
	trail->SetLoc(1.0e6f, 0.0f, 0.0f);
	gSeeds = 0;
	rig.Update();
	EXPECT_EQ(gSeeds, 0);
	EXPECT_FLOAT_EQ(trail->GetLastLocation().mX, 1.0e6f);
}
