// ParticleSystemTest.cpp: the particle pool (spawn order, recycling, caps, refused reserves,
// surges), the sprite ring (positions, caps, the last sprite, drawing order and matrices
// through a fake deck), the sprite bounds (with the item extents kept from sprite to sprite
// against fresh ones), and states kept alive by the particles in them.
#include "ParticleRig.h"
#include <scene/decks/KOVADeckRemapper.h>
#include <scene/decks/KOVAGfxQuad2D.h>
#include <core/registry/KOVAShortCuts.h>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

AKUParticleSprite Sprite(float x, float y, int32_t index = 1, float scale = 1.0f) {
	AKUParticleSprite sprite = {};
	sprite.mX = x;
	sprite.mY = y;
	sprite.mScaleX = sprite.mScaleY = scale;
	sprite.mRed = sprite.mGreen = sprite.mBlue = sprite.mAlpha = 1.0f;
	sprite.mDeckIndex = index;
	sprite.mBaseScaleX = sprite.mBaseScaleY = 1.0f;
	return sprite;
}

} // namespace

TEST(ParticleSystemTest, PoolSpawnsRecyclesAndCaps) {
	struct Case {
		const char* mName;
		uint32_t mPool;
		bool mCap;
		uint32_t mPushes;
		std::vector<bool> mResults;
		std::vector<uint32_t> mLive;  // pool records, oldest first
	};
	const Case cases[] = {
		{"the free list runs from the last record", 3, false, 3, {true, true, true}, {3, 2, 1}},
		{"uncapped: the oldest live particle starts over", 3, false, 5, {true, true, true, true, true}, {1, 3, 2}},
		{"capped: pushes fail when the pool is full", 3, true, 4, {true, true, true, false}, {3, 2, 1}},
		{"a pool of one", 1, false, 2, {true, true}, {1}},
		{"an empty pool", 0, false, 1, {false}, {}},
	};
	for (const Case& c : cases) {
		ParticleRig rig;
		rig.Setup(c.mPool, 0, 4, rig.NewState());
		rig.mSystem->SetCapParticles(c.mCap);
		for (uint32_t i = 0; i < c.mPushes; ++i) {
			EXPECT_EQ(rig.mSystem->PushParticle((float)i, 0.0f, 0.0f, 0.0f), c.mResults[i]) << c.mName << " push " << i;
		}
		EXPECT_EQ(rig.LiveRecords(), c.mLive) << c.mName;
	}

	// A recycled particle restarts: registers, age and state as a new one, and it is stepped.
	ParticleRig rig;
	KOVAParticleState* state = rig.NewState();
	state->SetTerm(10.0f, 10.0f);
	rig.Setup(1, 2, 4, state);
	rig.mSystem->SetBaseScale(2.0f, 3.0f);
	rig.mSystem->SetBaseRotation(45.0f);
	rig.mSystem->PushParticle(1.0f, 1.0f, 0.0f, 0.0f);
	rig.Live().mRegisters[7] = 9.0f;
	rig.mSystem->Tick(0.5f);
	ASSERT_TRUE(rig.mSystem->PushParticle(5.0f, 6.0f, 7.0f, 8.0f));
	const float* r = rig.Live().mRegisters;
	EXPECT_EQ(std::vector<float>(r, r + 9), (std::vector<float>{5, 6, 7, 8, 2, 3, 45, 0, 0}));
	EXPECT_EQ(rig.Live().mAge, 0.0f);
	rig.mSystem->Tick(0.5f);
	EXPECT_FLOAT_EQ(rig.Live().mRegisters[0], 8.5f);
}

TEST(ParticleSystemTest, PushesNeedAStateInSlotOne) {
	ParticleRig rig;
	ASSERT_TRUE(rig.mSystem->ReserveParticles(2, 0));
	EXPECT_FALSE(rig.mSystem->PushParticle(0, 0, 0, 0)) << "no slots";
	ASSERT_TRUE(rig.mSystem->ReserveStates(2));
	rig.mSystem->SetState(1, rig.NewState());
	EXPECT_FALSE(rig.mSystem->PushParticle(0, 0, 0, 0)) << "slot 1 empty";
	rig.mSystem->SetState(0, rig.NewState());
	EXPECT_TRUE(rig.mSystem->PushParticle(0, 0, 0, 0));
	EXPECT_FALSE(rig.mSystem->IsIdle());
}

TEST(ParticleSystemTest, OversizedReservesAreRefused) {
	ParticleRig rig;
	rig.Setup(4, 2, 4, rig.NewState());
	rig.mSystem->PushParticle(0, 0, 0, 0);
	struct Case {
		uint32_t mCount;
		uint32_t mUser;
	};
	const Case refused[] = {
		{0xFFFFFFFFu, 0},                                  // reserveParticles(-1)
		{KOVAParticleSystem::MAX_PARTICLES + 1, 0},
		{1, KOVAParticleSystem::MAX_USER_REGISTERS + 1},    // past the interpreter's 256 registers
		{KOVAParticleSystem::MAX_PARTICLES, 100},           // too many registers in all
		{0x10000000u, 0x10000000u},                         // the product overflows 32 bits
	};
	for (const Case& c : refused) {
		EXPECT_FALSE(rig.mSystem->ReserveParticles(c.mCount, c.mUser)) << c.mCount << " x " << c.mUser;
		EXPECT_EQ(rig.mSystem->GetRegisterCount(), 9u);
		EXPECT_EQ(rig.mSystem->GetParticlePool().Size(), 4u);
		EXPECT_FALSE(rig.mSystem->IsIdle()) << "the live particle stays";
	}
	EXPECT_TRUE(rig.mSystem->ReserveParticles(2, KOVAParticleSystem::MAX_USER_REGISTERS));
	EXPECT_EQ(rig.mSystem->GetRegisterCount(), 256u);
	EXPECT_TRUE(rig.mSystem->IsIdle()) << "a reserve discards the particles";
	EXPECT_FALSE(rig.mSystem->ReserveSprites(0xFFFFFFFFu));
	EXPECT_EQ(rig.mSystem->GetSpriteCapacity(), 4u);
	EXPECT_FALSE(rig.mSystem->ReserveStates(0xFFFFFFFFu));
	EXPECT_EQ(rig.mSystem->GetStateCount(), 1u);

	// Lua reports the refusals and changes nothing.
	rig.Exec("sys = KOVAParticleSystem.new() sys:reserveParticles(3) sys:reserveParticles(-1)"
	         " sys:reserveSprites(-1) sys:reserveStates(-1)");
	KOVAParticleSystem* lua = SceneRig::Global<KOVAParticleSystem>("sys");
	ASSERT_NE(lua, nullptr);
	EXPECT_EQ(lua->GetParticlePool().Size(), 3u);
}

TEST(ParticleSystemTest, SurgeIsBoundedByThePool) {
	ParticleRig rig;
	KOVAParticleState* state = rig.NewState();
	KOVAParticleScript* counter = rig.NewScript(Code().Op(KOVAParticleScript::OP_TIME).P(7).End());
	state->SetInitScript(counter);
	rig.Setup(5, 1, 4, state);
	EXPECT_EQ(rig.mSystem->Surge(0xFFFFFFFFu, 1.0f, 2.0f, 0.0f, 0.0f), 5u);
	EXPECT_EQ(counter->GetRunCount(), 5u);
	EXPECT_EQ(rig.mSystem->GetLiveCount(), 5u);
	rig.Exec("sys = KOVAParticleSystem.new() sys:surge(-1)");  // no pool: nothing, at once
}

TEST(ParticleSystemTest, SpriteRingPositionsCapsAndDrawOrder) {
	struct Case {
		const char* mName;
		uint32_t mCapacity;
		bool mCap;
		uint32_t mPushes;
		uint32_t mAccepted;
		std::vector<float> mDrawn;  // x of the drawn sprites = push numbers from 1, oldest first
	};
	const Case cases[] = {
		{"ring of 3 after 5 pushes", 3, false, 5, 5, {3, 4, 5}},
		{"capped ring", 3, true, 5, 3, {1, 2, 3}},
		{"ring of 3 after 2 pushes", 3, false, 2, 2, {1, 2}},
		{"no ring", 0, false, 2, 0, {}},
	};
	for (const Case& c : cases) {
		ParticleRig rig;
		rig.mSystem->ReserveSprites(c.mCapacity);
		rig.mSystem->SetCapSprites(c.mCap);
		uint32_t accepted = 0;
		for (uint32_t i = 1; i <= c.mPushes; ++i) accepted += rig.mSystem->PushSprite(Sprite((float)i, 0.0f));
		EXPECT_EQ(accepted, c.mAccepted) << c.mName;
		rig.mSystem->RenderProp(-1);
		std::vector<float> drawn;
		for (const FakeDeck::Draw& draw : rig.mDeck->mDraws) drawn.push_back(draw.mWorld.m[12]);
		EXPECT_EQ(drawn, c.mDrawn) << c.mName;
	}

	// The last sprite of five in a ring of three sits at position 1; clearing forgets it.
	ParticleRig rig;
	rig.mSystem->ReserveSprites(3);
	for (uint32_t i = 1; i <= 5; ++i) rig.mSystem->PushSprite(Sprite((float)i, 0.0f));
	ASSERT_NE(rig.mSystem->GetLastSprite(), nullptr);
	EXPECT_EQ(rig.mSystem->GetLastSprite()->mX, 5.0f);
	EXPECT_EQ(rig.mSystem->GetLastSprite() - &rig.mSystem->GetDrawnSprite(0), 1 - 2);  // ring 1, oldest at 2
	rig.mSystem->ClearSprites();
	EXPECT_EQ(rig.mSystem->GetLastSprite(), nullptr);

	// Without a deck nothing is pushed or drawn.
	rig.mSystem->SetDeck(nullptr);
	EXPECT_FALSE(rig.mSystem->PushSprite(Sprite(0, 0)));
}

TEST(ParticleSystemTest, DrawsEachSpriteInItsColourUnderItsMatrix) {
	ParticleRig rig;
	rig.mSystem->ReserveSprites(4);
	rig.mSystem->SetLoc(10.0f, 20.0f, 0.0f);
	rig.mSystem->UpdateNow();
	AKUParticleSprite sprite = Sprite(1.0f, 2.0f, 3, 2.0f);
	sprite.mRotation = 90.0f;
	sprite.mBaseScaleX = 1.5f;
	sprite.mRed = 0.25f;
	sprite.mAlpha = 0.5f;
	rig.mSystem->PushSprite(sprite);
	rig.mSystem->PushSprite(Sprite(0.0f, 0.0f, -1));  // hidden: a word below 1 draws nothing
	rig.mSystem->RenderProp(-1);
	ASSERT_EQ(rig.mDeck->mDraws.size(), 1u);
	const FakeDeck::Draw& draw = rig.mDeck->mDraws[0];
	EXPECT_EQ(draw.mItem, 3u) << "prop index 0 + sprite index 3";
	EXPECT_FLOAT_EQ(draw.mPen.mR, 0.25f);
	EXPECT_FLOAT_EQ(draw.mPen.mA, 0.5f);
	// Scale (3, 2), a quarter turn, then the sprite's place, then the system's.
	const float* m = draw.mWorld.m;
	EXPECT_NEAR(m[0], 0.0f, 1e-5f);
	EXPECT_NEAR(m[1], 3.0f, 1e-5f);
	EXPECT_NEAR(m[4], -2.0f, 1e-5f);
	EXPECT_NEAR(m[5], 0.0f, 1e-5f);
	EXPECT_FLOAT_EQ(m[12], 11.0f);
	EXPECT_FLOAT_EQ(m[13], 22.0f);

	// A remapper replaces the word; flips mirror the scale.
	KOVADeckRemapper* remapper = rig.Hold(new KOVADeckRemapper());
	remapper->Reserve(3);
	remapper->SetRemap(2, 2 | KOVADeck::FLIP_X);
	rig.mSystem->SetRemapper(remapper);
	rig.mDeck->mDraws.clear();
	rig.mSystem->RenderProp(-1);
	ASSERT_EQ(rig.mDeck->mDraws.size(), 1u);
	EXPECT_EQ(rig.mDeck->mDraws[0].mItem, 2u);
	EXPECT_EQ(rig.mDeck->mDraws[0].mXScale, -1.0f);
}

TEST(ParticleSystemTest, SpriteBounds) {
	ParticleRig rig;
	rig.mSystem->ReserveSprites(8);
	USBox box;
	EXPECT_EQ(rig.mSystem->MeasureLocalBounds(box), (uint32_t)KOVAParticleSystem::BOUNDS_GLOBAL);
	rig.mSystem->SetComputeBounds(true);
	ASSERT_EQ(rig.mSystem->MeasureLocalBounds(box), (uint32_t)KOVAParticleSystem::BOUNDS_OK);
	EXPECT_EQ(box.mMin.mX, 0.0f);
	EXPECT_EQ(box.mMax.mX, 0.0f);

	// Item 2 spans x in [-2, 2]; scaled by 1.5 its largest extent is 3, padded to 4.2.
	rig.mSystem->PushSprite(Sprite(10.0f, 0.0f, 2, 1.5f));
	rig.mSystem->MeasureLocalBounds(box);
	EXPECT_FLOAT_EQ(box.mMin.mX, 10.0f - 4.2f);
	EXPECT_FLOAT_EQ(box.mMax.mY, 4.2f);
	EXPECT_FLOAT_EQ(box.mMin.mZ, -4.2f);

	// Sprites whose boxes are not finite are kept out of the bounds.
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	EXPECT_TRUE(rig.mSystem->PushSprite(Sprite(nan, 0.0f)));
	EXPECT_TRUE(rig.mSystem->PushSprite(Sprite(0.0f, 0.0f, 1, inf)));
	rig.mSystem->PushSprite(Sprite(-10.0f, 0.0f, 1));  // x in [-11.4, -8.6]
	rig.mSystem->MeasureLocalBounds(box);
	EXPECT_FLOAT_EQ(box.mMin.mX, -11.4f);
	EXPECT_FLOAT_EQ(box.mMax.mX, 14.2f);

	// A step starts the bounds afresh; a first sprite that is not finite leaves them empty.
	rig.mSystem->Tick(0.1f);
	rig.mSystem->PushSprite(Sprite(inf, inf));
	rig.mSystem->MeasureLocalBounds(box);
	EXPECT_EQ(box.mMin.mX, 0.0f);
	EXPECT_EQ(box.mMax.mX, 0.0f);
}

// The sprite bounds with the item extents kept from sprite to sprite against the same pushes
// measuring every item afresh: random sprites (indexes with flip bits, scales at the
// extremes) over decks whose quads change, decks swapped (one without a stamp) and steps
// between them; the bounds to the bit after every action.
TEST(ParticleSystemTest, KeptItemExtentsGiveTheBoundsOfFreshOnes) {
	ParticleRig rig;
	KOVAParticleSystem* systems[2] = {rig.Hold(new KOVAParticleSystem()), rig.mSystem};
	KOVAGfxQuad2D* quads[2] = {rig.Hold(new KOVAGfxQuad2D()), rig.Hold(new KOVAGfxQuad2D())};
	KOVADeck* decks[3] = {quads[0], quads[1], rig.Hold(rig.mDeck)};  // held past the swaps
	std::mt19937 rng(5);
	auto pick = [&](uint32_t n) { return rng() % n; };
	const float values[] = {0.0f, -0.0f, 1.0f, -3.5f, 0.25f, 1e30f, -1e-30f, 7.0f,
	                        std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
	auto value = [&]() { return values[pick(sizeof(values) / sizeof(*values))]; };
	auto reshape = [&](KOVAGfxQuad2D* quad) {
		KOVAQuadBrush brush;
		USMetaRect<float> rect;
		rect.Init(value(), value(), value(), value());
		brush.SetVertexRect(rect);
		quad->SetQuad(brush);
	};
	reshape(quads[0]);
	reshape(quads[1]);
	for (KOVAParticleSystem* system : systems) {
		ASSERT_TRUE(system->ReserveSprites(16));
		system->SetComputeBounds(true);
		system->SetDeck(quads[0]);
	}
	for (int action = 0; action < 3000; ++action) {
		const uint32_t kind = pick(20);
		if (kind == 0) {
			reshape(quads[pick(2)]);
		} else if (kind == 1) {
			KOVADeck* deck = decks[pick(3)];
			for (KOVAParticleSystem* system : systems) system->SetDeck(deck);
		} else if (kind == 2) {
			for (KOVAParticleSystem* system : systems) system->Tick(0.0f);
		} else {
			const uint32_t flips[] = {0, KOVADeck::FLIP_X, KOVADeck::FLIP_Y, KOVADeck::FLIP_XY};
			AKUParticleSprite sprite = Sprite(value(), value(), (int32_t)((1 + pick(3)) | flips[pick(4)]),
			                                  pick(4) ? 1.5f : value());
			sprite.mScaleY = pick(2) ? sprite.mScaleX : value();
			for (int shortCuts = 0; shortCuts < 2; ++shortCuts) {
				KOVAShortCuts::Scope scope(shortCuts == 1);
				systems[shortCuts]->PushSprite(sprite);
			}
		}
		USBox boxes[2];
		for (int k = 0; k < 2; ++k) ASSERT_EQ(systems[k]->MeasureLocalBounds(boxes[k]), (uint32_t)KOVAParticleSystem::BOUNDS_OK);
		ASSERT_EQ(memcmp(&boxes[0], &boxes[1], sizeof(USBox)), 0) << action;
	}
}

TEST(ParticleSystemTest, StatesLiveWhileParticlesAreInThem) {
	// A state reached only through a weak next link, with a particle in it: Lua collects
	// its userdata, yet the particle goes on stepping in it until it dies.
	ParticleRig rig;
	rig.Exec("first = KOVAParticleState.new()\n"
	         "first:setTerm(0.1)\n"
	         "do\n"
	         "  local second = KOVAParticleState.new()\n"
	         "  second:setTerm(1)\n"
	         "  local force = KOVAParticleForce.new()\n"
	         "  force:initLinear(0, -10)\n"
	         "  second:pushForce(force)\n"
	         "  first:setNext(second)\n"
	         "end");
	KOVAParticleState* first = SceneRig::Global<KOVAParticleState>("first");
	ASSERT_NE(first, nullptr);
	SceneRig::Update();  // the force's world vector
	rig.Setup(2, 0, 4, first);
	rig.mSystem->PushParticle(0, 0, 0, 0);
	rig.mSystem->Tick(0.1f);  // enters the second state
	KOVAParticleState* second = rig.Live().mState;
	ASSERT_NE(second, first);
	rig.Exec("collectgarbage('collect') collectgarbage('collect')");
	EXPECT_FALSE(second->IsBound()) << "Lua let go of the second state";
	for (int i = 0; i < 9; ++i) rig.mSystem->Tick(0.1f);
	EXPECT_FALSE(rig.mSystem->IsIdle());
	EXPECT_LT(rig.Live().mRegisters[KOVAParticle::REG_DY], -5.0f) << "the force still acts";
	rig.mSystem->Tick(0.1f);
	EXPECT_TRUE(rig.mSystem->IsIdle());

	// Replacing slot 1 while particles live in its state, then discarding every particle.
	KOVAParticleState* replaced = new KOVAParticleState();
	replaced->SetTerm(5.0f, 5.0f);
	rig.mSystem->SetState(0, replaced);
	rig.mSystem->PushParticle(0, 0, 0, 0);
	rig.mSystem->SetState(0, first);
	rig.mSystem->Tick(0.1f);
	EXPECT_EQ(rig.Live().mState, replaced);
	EXPECT_TRUE(rig.mSystem->ReserveParticles(2, 0));  // releases the last holder
	EXPECT_TRUE(rig.mSystem->IsIdle());
}
