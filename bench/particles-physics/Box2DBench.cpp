// Box2DBench.cpp: one step of a 500-body world as the engine runs it (the physics step with
// its contact listener, the destroy flush, node updates of the moving bodies and of a
// transform parented to each body, standing in for a prop) against a plain physics step of
// the same world, in the same run. Two scenes keep all 500 bodies awake: a pile of boxes
// in a bin (many contacts per body; sleeping switched off in both worlds) and boxes bouncing
// elastically in a closed box without gravity (few contacts per body). Walls are static
// boxes in both worlds.
#include <aku/AKU.h>
#include <sim/animation/KOVATransform.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <particles-physics/box2d/KOVABox2DBody.h>
#include <particles-physics/box2d/KOVABox2DFixture.h>
#include <particles-physics/box2d/KOVABox2DWorld.h>
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <random>
#include <vector>

namespace {

constexpr int kBodies = 500;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kHalf = 0.25f;  // half size of each body, meters
constexpr int kWarmUp = 240;    // steps before timing: the pile settles, caches warm up

enum Scene { PILE = 0, BOUNCE = 1 };

struct Box {
	b2Vec2 mCenter;
	b2Vec2 mHalf;
};

struct Layout {
	b2Vec2 mGravity;
	float mRestitution;
	float mFriction;
	std::vector<Box> mWalls;
	std::vector<b2Vec2> mPositions;
	std::vector<b2Vec2> mVelocities;
};

Layout MakeLayout(Scene scene) {
	Layout layout;
	std::mt19937 random(7);
	if (scene == PILE) {
		// A bin 14 m wide; 25 columns of 20 boxes dropped in, slightly apart.
		layout.mGravity.Set(0.0f, -10.0f);
		layout.mRestitution = 0.0f;
		layout.mFriction = 0.6f;
		layout.mWalls = {{{7.0f, -0.5f}, {8.0f, 0.5f}}, {{-0.5f, 10.0f}, {0.5f, 10.0f}}, {{14.5f, 10.0f}, {0.5f, 10.0f}}};
		std::uniform_real_distribution<float> jitter(-0.05f, 0.05f);
		for (int i = 0; i < kBodies; ++i) {
			layout.mPositions.emplace_back(0.6f + (i % 25) * 0.55f + jitter(random), 0.3f + (i / 25) * 0.6f);
			layout.mVelocities.emplace_back(0.0f, 0.0f);
		}
	} else {
		// A closed 30 m box; bodies anywhere inside, moving at up to 5 m/s.
		const float side = 30.0f;
		layout.mGravity.Set(0.0f, 0.0f);
		layout.mRestitution = 1.0f;
		layout.mFriction = 0.0f;
		layout.mWalls = {{{side / 2, -0.5f}, {side / 2 + 1, 0.5f}}, {{side / 2, side + 0.5f}, {side / 2 + 1, 0.5f}},
		                 {{-0.5f, side / 2}, {0.5f, side / 2}}, {{side + 0.5f, side / 2}, {0.5f, side / 2}}};
		std::uniform_real_distribution<float> place(1.0f, side - 1.0f);
		std::uniform_real_distribution<float> speed(-5.0f, 5.0f);
		for (int i = 0; i < kBodies; ++i) {
			layout.mPositions.emplace_back(place(random), place(random));
			layout.mVelocities.emplace_back(speed(random), speed(random));
		}
	}
	return layout;
}

/// The plain physics world.
struct RawWorld {
	b2World mWorld{b2Vec2(0.0f, 0.0f)};

	explicit RawWorld(Scene scene) {
		Layout layout = MakeLayout(scene);
		mWorld.SetGravity(layout.mGravity);
		mWorld.SetAllowSleeping(false);
		b2BodyDef wallDef;
		b2Body* walls = mWorld.CreateBody(&wallDef);
		for (const Box& wall : layout.mWalls) {
			b2PolygonShape shape;
			shape.SetAsBox(wall.mHalf.x, wall.mHalf.y, wall.mCenter, 0.0f);
			b2FixtureDef def;
			def.shape = &shape;
			def.friction = 0.2f;
			walls->CreateFixture(&def);
		}
		for (int i = 0; i < kBodies; ++i) {
			b2BodyDef def;
			def.type = b2_dynamicBody;
			def.position = layout.mPositions[i];
			b2Body* body = mWorld.CreateBody(&def);
			b2PolygonShape box;
			box.SetAsBox(kHalf, kHalf, b2Vec2(0.0f, 0.0f), 0.0f);
			b2FixtureDef fixture;
			fixture.shape = &box;
			fixture.density = 1.0f;
			fixture.friction = layout.mFriction;
			fixture.restitution = layout.mRestitution;
			body->CreateFixture(&fixture);
			body->SetLinearVelocity(layout.mVelocities[i]);
		}
	}
	void Step() { mWorld.Step(kStep, KOVABox2DWorld::DEFAULT_ITERATIONS, KOVABox2DWorld::DEFAULT_ITERATIONS); }
};

/// The same world through the engine, a transform following each body.
struct EngineWorld {
	KOVABox2DWorld* mWorld;
	std::vector<KOVATransform*> mProps;

	explicit EngineWorld(Scene scene) {
		Layout layout = MakeLayout(scene);
		mWorld = new KOVABox2DWorld();
		mWorld->AddRef();
		mWorld->GetB2World()->SetGravity(layout.mGravity);
		// Never still: the world's own sleep test keeps every body awake.
		mWorld->SetLinearSleepTolerance(-1.0f);
		mWorld->SetAngularSleepTolerance(-1.0f);
		KOVABox2DBody* walls = mWorld->AddBody(b2_staticBody, 0.0f, 0.0f);
		for (const Box& wall : layout.mWalls) {
			walls->AddRect(wall.mCenter.x - wall.mHalf.x, wall.mCenter.y - wall.mHalf.y, wall.mCenter.x + wall.mHalf.x,
			               wall.mCenter.y + wall.mHalf.y, 0.0f);
		}
		for (int i = 0; i < kBodies; ++i) {
			const b2Vec2& p = layout.mPositions[i];
			KOVABox2DBody* body = mWorld->AddBody(b2_dynamicBody, p.x, p.y);
			KOVABox2DFixture* fixture = body->AddRect(-kHalf, -kHalf, kHalf, kHalf, 0.0f);
			fixture->SetDensity(1.0f);
			fixture->GetFixture()->SetFriction(layout.mFriction);
			fixture->GetFixture()->SetRestitution(layout.mRestitution);
			body->GetBody()->ResetMassData();
			body->GetBody()->SetLinearVelocity(layout.mVelocities[i]);
			KOVATransform* prop = new KOVATransform();
			prop->AddRef();
			prop->SetParent(body);
			mProps.push_back(prop);
		}
		KOVANodeMgr::Get().RunQueue();
	}
	~EngineWorld() {
		for (KOVATransform* prop : mProps) prop->DropRef();
		mWorld->DropRef();
	}
	void Step() {
		mWorld->Step(kStep);
		KOVANodeMgr::Get().RunQueue();
	}
};

double Seconds(std::chrono::steady_clock::duration d) {
	return std::chrono::duration<double>(d).count();
}

void BM_Box2DRawStep(benchmark::State& state) {
	RawWorld raw((Scene)state.range(0));
	for (int i = 0; i < kWarmUp; ++i) raw.Step();
	for (auto _ : state) raw.Step();
	state.SetItemsProcessed(state.iterations() * kBodies);
}
BENCHMARK(BM_Box2DRawStep)->Arg(PILE)->Arg(BOUNCE)->Unit(benchmark::kMicrosecond);

void BM_Box2DWorldStepWithSync(benchmark::State& state) {
	AKUNewContext();
	{
		EngineWorld world((Scene)state.range(0));
		for (int i = 0; i < kWarmUp; ++i) world.Step();
		for (auto _ : state) world.Step();
		benchmark::DoNotOptimize(world.mProps.back()->ModelToWorldMatrix().m[9]);
	}
	AKUShutdown();
	state.SetItemsProcessed(state.iterations() * kBodies);
}
BENCHMARK(BM_Box2DWorldStepWithSync)->Arg(PILE)->Arg(BOUNCE)->Unit(benchmark::kMicrosecond);

// Both worlds stepped alternately in one loop, each step timed on its own: "ratio" is the
// engine's time over the plain step's (the target is 1.2 at most) and "sync_us" the share of
// the node updates. The reported time is the engine's.
void BM_Box2DWorldStepAgainstRaw(benchmark::State& state) {
	AKUNewContext();
	double raw = 0.0, engine = 0.0, sync = 0.0;
	{
		RawWorld plain((Scene)state.range(0));
		EngineWorld world((Scene)state.range(0));
		for (int i = 0; i < kWarmUp; ++i) {
			plain.Step();
			world.Step();
		}
		KOVANodeMgr& nodes = KOVANodeMgr::Get();
		for (auto _ : state) {
			auto t0 = std::chrono::steady_clock::now();
			plain.Step();
			auto t1 = std::chrono::steady_clock::now();
			world.mWorld->Step(kStep);
			auto t2 = std::chrono::steady_clock::now();
			nodes.RunQueue();
			auto t3 = std::chrono::steady_clock::now();
			raw += Seconds(t1 - t0);
			engine += Seconds(t3 - t1);
			sync += Seconds(t3 - t2);
			state.SetIterationTime(Seconds(t3 - t1));
		}
	}
	AKUShutdown();
	double n = (double)state.iterations();
	state.counters["raw_us"] = raw / n * 1e6;
	state.counters["engine_us"] = engine / n * 1e6;
	state.counters["sync_us"] = sync / n * 1e6;
	state.counters["ratio"] = raw > 0.0 ? engine / raw : 0.0;
}
BENCHMARK(BM_Box2DWorldStepAgainstRaw)->Arg(PILE)->Arg(BOUNCE)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
