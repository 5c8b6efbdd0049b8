// WorldTest.cpp: the Box2D world as scripts drive it: the units rule both ways, stepping as an
// action with bodies (and what hangs off them) following in the same step, deferred
// destruction, the world's lifetime around its own step and teardown, and per-world sleeping.
#include "Box2DRig.h"
#include <support/FakeTimeSource.h>
#include <particles-physics/box2d/KOVABox2DBody.h>
#include <particles-physics/box2d/KOVABox2DFixture.h>
#include <particles-physics/box2d/KOVABox2DRevoluteJoint.h>
#include <cmath>

namespace {

// A ground box and a dynamic box resting just above it, gravity (0, -10).
const char* kGroundAndBox = R"(
	world = KOVABox2DWorld.new()
	world:setGravity(0, -10)
	ground = world:addBody(KOVABox2DBody.STATIC, 0, 0)
	groundFix = ground:addRect(-10, -1, 10, 0)
	box = world:addBody(KOVABox2DBody.DYNAMIC, 0, 0.6)
	boxFix = box:addRect(-0.5, -0.5, 0.5, 0.5)
	boxFix:setDensity(1)
	box:resetMassData()
)";

} // namespace

using WorldTest = Box2DRig;

// Lengths are multiplied by the factor on the way into the library and divided by it on the way
// out, so the script getters must return what was set while the b2 objects hold scaled values.
TEST_F(WorldTest, ValuesCrossTheUnitsRuleBothWays) {
	// The factor is set before anything is created because a conversion uses the factor in force
	// at that moment. Seven joints hold the same body, which does not matter here, as this test
	// never steps the world and only reads values back.
	ASSERT_EQ(Run(R"(
		world = KOVABox2DWorld.new()
		world:setUnitsToMeters(2)
		ground = world:addBody(KOVABox2DBody.STATIC, 0, 0)
		body = world:addBody(KOVABox2DBody.DYNAMIC, 10, 4)
		fixture = body:addCircle(0, 0, 1)
		other = world:addBody(KOVABox2DBody.DYNAMIC, 3, 0)
		other:addCircle(0, 0, 0.5)
		dist = world:addDistanceJoint(ground, other, 0, 0, 3, 0)
		pris = world:addPrismaticJoint(ground, other, 3, 0, 1, 0)
		rev = world:addRevoluteJoint(ground, other, 3, 0)
		mouse = world:addMouseJoint(ground, other, 3, 0, 10)
		fric = world:addFrictionJoint(ground, other, 3, 0)
		rope = world:addRopeJoint(ground, other, 4)
		wheel = world:addWheelJoint(ground, other, 3, 0, 0, 1)
	)"), 0);

	KOVABox2DBody* body = Object<KOVABox2DBody>("body");
	ASSERT_NE(body, nullptr);
	EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().x, 20.0f);
	EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().y, 8.0f);
	ExpectNear(Numbers("body:getPosition()", 2), {10, 4});
	EXPECT_FLOAT_EQ(Object<KOVABox2DFixture>("fixture")->GetFixture()->GetShape()->m_radius, 2.0f);

	struct Case {
		const char* mSet;
		const char* mGet;
		std::vector<double> mExpected;
	};
	// The rows share one world and run in order. setMassData(5.5) gives only a mass and must keep
	// the inertia 30 and centre (1, 2) of the row before; that stays possible because 5.5 * (1 +
	// 4) = 27.5 is below 30. The checks after the loop also rely on the values left here, such as
	// the transform (4, 6, 90).
	const Case cases[] = {
		{"body:setTransform(4, 6, 90)", "body:getPosition()", {4, 6}},
		{"body:setTransform(4, 6, 90)", "body:getAngle()", {90}},
		{"body:setLinearVelocity(3, -1)", "body:getLinearVelocity()", {3, -1}},
		{"body:setAngularVelocity(45)", "body:getAngularVelocity()", {45}},
		{"body:setMassData(5, 30, 1, 2)", "body:getMass(), body:getInertia()", {5, 30}},
		{"body:setMassData(5, 30, 1, 2)", "body:getLocalCenter()", {1, 2}},
		{"body:setMassData(5.5)", "body:getMass(), body:getInertia(), body:getLocalCenter()", {5.5, 30, 1, 2}},
		{"world:setGravity(0, -10)", "world:getGravity()", {0, -10}},
		{"world:setLinearSleepTolerance(0.5)", "world:getLinearSleepTolerance()", {0.5}},
		{"world:setAngularSleepTolerance(10)", "world:getAngularSleepTolerance()", {10}},
		{"world:setTimeToSleep(2)", "world:getTimeToSleep()", {2}},
		{"dist:setLength(5)", "dist:getLength()", {5}},
		{"pris:setLimit(-1, 3)", "pris:getLowerLimit(), pris:getUpperLimit()", {-1, 3}},
		{"pris:setMotor(2, 50)", "pris:getMotorSpeed()", {2}},
		{"rev:setLimit(-45, 45)", "rev:getLowerLimit(), rev:getUpperLimit()", {-45, 45}},
		{"rev:setMotor(90, 4)", "rev:getMotorSpeed()", {90}},
		{"mouse:setTarget(2, 3)", "mouse:getTarget()", {2, 3}},
		{"mouse:setMaxForce(8)", "mouse:getMaxForce()", {8}},
		{"fric:_setMaxForce(5) fric:_setMaxTorque(7)", "fric:_getMaxForce(), fric:_getMaxTorque()", {5, 7}},
		{"rope:setMaxLength(3)", "rope:getMaxLength()", {3}},
		{"wheel:setMotor(90, 4)", "wheel:getMotorSpeed(), wheel:getMaxMotorTorque()", {90, 4}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mSet);
		ASSERT_EQ(Run(c.mSet), 0);
		ExpectNear(Numbers(c.mGet, (int)c.mExpected.size()), c.mExpected, 1e-3);
	}

	// What the library holds: lengths × u, inertia × u², angles in radians, density ÷ u².
	b2Body* b = body->GetBody();
	// Inertia is mass times length squared, so it grows by 2 * 2 and 30 becomes 120.
	EXPECT_NEAR(b->GetInertia(), 30.0f * 4.0f, 1e-3);
	EXPECT_NEAR(b->GetLocalCenter().x, 2.0f, 1e-5);
	EXPECT_NEAR(b->GetAngle(), b2_pi / 2.0f, 1e-5);
	EXPECT_NEAR(b->GetPosition().x, 8.0f, 1e-5);
	EXPECT_NEAR(b->GetPosition().y, 12.0f, 1e-5);
	b2RevoluteJoint* rev = static_cast<b2RevoluteJoint*>(Object<KOVABox2DRevoluteJoint>("rev")->GetJoint());
	EXPECT_NEAR(rev->GetLowerLimit(), -b2_pi / 4.0f, 1e-5);
	EXPECT_TRUE(rev->IsLimitEnabled());
	ASSERT_EQ(Run("fixture:setDensity(8)"), 0);
	// Density is mass per area. The area grows by 4 in library units, so 8 must become 8 / 4 = 2
	// for the mass to stay the same.
	EXPECT_FLOAT_EQ(Object<KOVABox2DFixture>("fixture")->GetFixture()->GetDensity(), 2.0f);
	KOVABox2DWorld* world = Object<KOVABox2DWorld>("world");
	EXPECT_FLOAT_EQ(world->GetB2World()->GetGravity().y, -20.0f);
	// The C++ getter gives the library's value, 0.5 * 2 = 1, while the script getter above gave
	// 0.5 back.
	EXPECT_FLOAT_EQ(world->GetLinearSleepTolerance(), 1.0f);

	// A later factor changes later conversions only.
	ASSERT_EQ(Run("world:setUnitsToMeters(4)"), 0);
	// The body still holds (8, 12) and is not rescaled; dividing by the new factor 4 reads as (2,
	// 3).
	ExpectNear(Numbers("body:getPosition()", 2), {2, 3});
}

TEST_F(WorldTest, AStartedWorldStepsAndWhatHangsOffItsBodiesFollowsInTheSameStep) {
	FakeTimeSource clock;
	KOVASim* sim = KOVASim::GetPtr();
	sim->SetGCStepsPerFrame(0);
	sim->RunFrame();  // the first frame only resets the clock
	sim->ClearLoopFlags(0xFFFFFFFF);
	sim->SetLoopFlags(KOVASim::LOOP_FLAGS_FIXED);

	// Both worlds get the same body, so the start call is what sets them apart. prop has no offset
	// of its own, which is why its world location must equal the body's.
	ASSERT_EQ(Run(R"(
		started = KOVABox2DWorld.new()
		idle = KOVABox2DWorld.new()
		for _, w in ipairs({started, idle}) do
			w:setGravity(0, -10)
			local b = w:addBody(KOVABox2DBody.DYNAMIC, 1, 5)
			b:addCircle(0, 0, 0.5):setDensity(1)
			b:resetMassData()
			w.body = b
		end
		prop = KOVATransform.new()
		prop:setParent(started.body)
		started:start()
	)"), 0);
	for (int i = 0; i < 30; ++i) {
		clock.Advance(sim->GetStep());
		sim->RunFrame();
	}
	std::vector<double> pos = Numbers("started.body:getPosition()", 2);
	EXPECT_NEAR(pos[0], 1.0, 1e-4);
	// If the step is 1/60 s, thirty steps last half a second and the fall is about 0.5 * 10 * 0.25
	// = 1.25, from 5 to near 3.75.
	EXPECT_LT(pos[1], 4.0);
	// The body's matrix and the transform parented to it are current after the step.
	ExpectNear(Numbers("started.body:getWorldLoc()", 2), pos);
	ExpectNear(Numbers("prop:getWorldLoc()", 2), pos);
	// A world that is never started never steps.
	ExpectNear(Numbers("idle.body:getPosition()", 2), {1, 5});
	EXPECT_FALSE(Bool("started:isDone()"));

	// Moving the body through its location attribute moves the physics body.
	ASSERT_EQ(Run("started.body:setAttr(KOVATransform.ATTR_X_LOC, 7)"), 0);
	EXPECT_NEAR(Number("started.body:getPosition()"), 7.0, 1e-4);
	ASSERT_EQ(Run("started.body:setAttr(KOVATransform.ATTR_Z_ROT, 30)"), 0);
	EXPECT_NEAR(Number("started.body:getAngle()"), 30.0, 1e-3);
	EXPECT_NEAR(Number("started.body:getAttr(KOVATransform.ATTR_Z_ROT)"), 30.0, 1e-3);
}

TEST_F(WorldTest, DestroyInsideTheStepWaitsForItsEndAndHappensOnce) {
	ASSERT_EQ(Run(kGroundAndBox), 0);
	// The handler queues overlapping work: the box and its own fixture spare, the same objects
	// twice, and a joint on a body that stays. Each must be removed once, whichever goes first.
	ASSERT_EQ(Run(R"(
		other = world:addBody(KOVABox2DBody.DYNAMIC, 5, 5)
		otherFix = other:addCircle(0, 0, 0.5)
		spare = box:addCircle(0, 0, 0.25)
		joint = world:addRevoluteJoint(ground, other, 5, 5)
		seen = nil
		groundFix:setCollisionHandler(function(phase, me, it)
			-- Inside the step: everything is still there.
			seen = { box:getPosition() }
			box:destroy() box:destroy()
			spare:destroy() otherFix:destroy() otherFix:destroy()
			joint:destroy()
		end, KOVABox2DArbiter.BEGIN)
	)"), 0);
	KOVABox2DWorld* world = Object<KOVABox2DWorld>("world");
	b2World* b2 = world->GetB2World();
	ASSERT_EQ(b2->GetBodyCount(), 3);
	ASSERT_EQ(b2->GetJointCount(), 1);
	Step("world", 10);
	EXPECT_TRUE(Bool("seen and #seen == 2"));
	EXPECT_EQ(b2->GetBodyCount(), 2);
	EXPECT_EQ(b2->GetJointCount(), 0);
	EXPECT_EQ(Object<KOVABox2DBody>("other")->GetBody()->GetFixtureList(), nullptr);
	EXPECT_EQ(Object<KOVABox2DFixture>("otherFix")->GetWorld(), nullptr);
	EXPECT_EQ(AKUGetScriptErrorCount(), 0u);

	// The bindings live on and report their missing objects.
	std::string log = Log("assert(select('#', box:getPosition()) == 0) joint:getAnchorA() otherFix:setFriction(1)");
	EXPECT_NE(log.find("missing Box2D body instance"), std::string::npos);
	EXPECT_NE(log.find("missing Box2D joint instance"), std::string::npos);
	EXPECT_NE(log.find("missing Box2D fixture instance"), std::string::npos);

	// Outside the step a destroy happens at once.
	ASSERT_EQ(Run("other:destroy()"), 0);
	EXPECT_EQ(b2->GetBodyCount(), 1);
}

TEST_F(WorldTest, AWorldDroppedByItsOwnHandlerLivesToTheEndOfTheStep) {
	ASSERT_EQ(Run(kGroundAndBox), 0);
	// The short assignment sets all five globals to nil. Two full collections are used because Lua
	// runs finalizers in one and frees the memory of finalized objects in a later one. The world
	// is in the middle of its step at this point and must outlast it.
	ASSERT_EQ(Run(R"(
		handled = 0
		boxFix:setCollisionHandler(function()
			handled = handled + 1
			world, ground, box, groundFix, boxFix = nil
			collectgarbage("collect")
			collectgarbage("collect")
		end, KOVABox2DArbiter.BEGIN)
	)"), 0);
	KOVABox2DWorld* world = Object<KOVABox2DWorld>("world");
	// The condition is read before each step, so the loop stops once the handler has run and the
	// pointer is not used again.
	for (int i = 0; i < 10 && Number("handled") == 0; ++i) world->Step(STEP);  // the last step frees it
	EXPECT_EQ(Number("handled"), 1);
	ASSERT_EQ(Run("collectgarbage('collect')"), 0);
	EXPECT_EQ(AKUGetScriptErrorCount(), 0u);
}

TEST_F(WorldTest, TeardownWithTouchingBodiesRunsNoHandlers) {
	ASSERT_EQ(Run(kGroundAndBox), 0);
	ASSERT_EQ(Run(R"(
		ends = 0
		groundFix:setCollisionHandler(function(phase) if phase == KOVABox2DArbiter.END then ends = ends + 1 end end)
	)"), 0);
	Step("world", 20);
	// Without a touching pair the zero below would prove nothing, since there would be no contact
	// left to end.
	ASSERT_EQ(Object<KOVABox2DWorld>("world")->GetB2World()->GetContactCount(), 1);
	// Only the world is dropped; box and groundFix stay as globals so their bindings can be asked
	// afterwards.
	ASSERT_EQ(Run("world = nil collectgarbage('collect') collectgarbage('collect')"), 0);
	EXPECT_EQ(Number("ends"), 0);
	std::string log = Log("box:getMass()");
	EXPECT_NE(log.find("missing Box2D body instance"), std::string::npos);
	EXPECT_EQ(Object<KOVABox2DFixture>("groundFix")->GetFixture(), nullptr);
}

TEST_F(WorldTest, SleepSettingsBelongToEachWorld) {
	// The box is placed with its lower edge at 0.5 - 0.5 = 0, already on the ground, so the sleep
	// time runs from the start without a fall.
	const char* resting = R"(
		world = KOVABox2DWorld.new()
		world:setGravity(0, -10)
		ground = world:addBody(KOVABox2DBody.STATIC, 0, 0)
		ground:addRect(-10, -1, 10, 0)
		box = world:addBody(KOVABox2DBody.DYNAMIC, 0, 0.5)
		box:addRect(-0.5, -0.5, 0.5, 0.5):setDensity(1)
		box:resetMassData()
	)";
	struct Case {
		const char* mSettings;
		int mAwakeAt;   ///< still awake after this many steps
		int mAsleepBy;  ///< asleep after this many
	};
	// Step counts are totals from the start. At 60 steps a second 0.5 s is 30 steps, between 20
	// and 90, and 3 s is 180, between 150 and 240. The third row goes back to 0.5 and must behave
	// as the first. A tolerance of -1 cannot be met because a speed is never below 0.
	const Case cases[] = {
		{"", 20, 90},                                      // the library's own test, 0.5 s
		{"world:setTimeToSleep(3)", 150, 240},             // emulated, 3 s
		{"world:setTimeToSleep(3) world:setTimeToSleep(0.5)", 20, 90},
		{"world:setLinearSleepTolerance(-1) world:setAngularSleepTolerance(-1)", 240, -1},  // never still
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mSettings);
		ASSERT_EQ(Run(resting), 0);
		ASSERT_EQ(Run(c.mSettings), 0);
		Step("world", c.mAwakeAt);
		EXPECT_TRUE(Bool("box:isAwake()"));
		if (c.mAsleepBy > 0) {
			Step("world", c.mAsleepBy - c.mAwakeAt);
			EXPECT_FALSE(Bool("box:isAwake()"));
		}
	}
	// A body that sleeps under the world's own test wakes when something hits it.
	ASSERT_EQ(Run(resting), 0);
	ASSERT_EQ(Run("world:setTimeToSleep(1)"), 0);
	Step("world", 120);
	ASSERT_FALSE(Bool("box:isAwake()"));
	ASSERT_EQ(Run("ball = world:addBody(KOVABox2DBody.DYNAMIC, 0, 3) ball:addCircle(0, 0, 0.3):setDensity(1) ball:resetMassData()"), 0);
	// The ball's lower edge falls from 2.7 to the box's top at 1, which takes about 0.58 s or 35
	// steps at 60 a second. The 25 steps left are fewer than the 60 that a sleep time of 1 s
	// needs, so the box is still awake.
	Step("world", 60);
	EXPECT_TRUE(Bool("box:isAwake()"));
}
