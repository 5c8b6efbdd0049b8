// JointTest.cpp: each joint kind in a small scene, stepped: what it holds, what its getters
// read, its motors and limits, soft springs given as frequency and damping ratio, reaction
// values at the simulation's step, and gears going before what they couple.
#include "Box2DRig.h"
#include <particles-physics/box2d/KOVABox2DGearJoint.h>
#include <particles-physics/box2d/KOVABox2DJoint.h>

namespace {

// A static ground at the origin and a helper for unit-mass dynamic balls; gravity (0, -10).
const char* kScene = R"(
	world = KOVABox2DWorld.new()
	world:setGravity(0, -10)
	ground = world:addBody(KOVABox2DBody.STATIC, 0, 0)
	function ball(x, y, r)
		local b = world:addBody(KOVABox2DBody.DYNAMIC, x, y)
		local radius = r or 0.25
		b:addCircle(0, 0, radius):setDensity(1 / (math.pi * radius * radius))
		b:resetMassData()
		return b
	end
	function near(a, b, tolerance)
		return math.abs(a - b) <= (tolerance or 1e-4)
	end
	function dist(a, b)
		local ax, ay = a:getPosition()
		local bx, by = b:getPosition()
		return math.sqrt((ax - bx) ^ 2 + (ay - by) ^ 2)
	end
)";

} // namespace

using JointTest = Box2DRig;

// Every case rebuilds the world in the same Lua state and reuses the globals `bob` and `joint`, so
// a new case must assign both itself rather than rely on what an earlier one left.
TEST_F(JointTest, EachJointHoldsItsBodiesAsScripted) {
	struct Case {
		const char* mName;
		const char* mSetup;   ///< builds `joint` and whatever it needs
		// Counted in steps of 1/60 s, so 60 steps are one second: a motor at 90 degrees per second
		// should then have turned its joint to about 90.
		int mSteps;
		// A Lua expression for Bool(), which also gives false when it raises an error.
		// getPosition() returns x and y: used directly in a comparison it counts as x, and
		// select(2, ...) picks y.
		const char* mCheck;   ///< true when the scene behaved
	};
	// The bounds follow from unit masses under gravity 10. A 2 Hz spring sags by g / (2πf)² = 10 /
	// 158, about 0.06, so the soft distance rests near 2.06 and the wheel near -0.06. Friction of
	// force 10 stops speed 5 in 0.5 s after about 1.25 units, inside the limit of 2. The pulley's
	// masses 3 and 1 accelerate at 5, some 0.6 units in 30 steps. The gear keeps angle 1 + 2 ×
	// angle 2 at its starting 0. Limit states 0 and 2 are Box2D's inactive and at-upper-limit
	// values.
	const Case cases[] = {
		{"revolute pendulum keeps its radius and swings down",
		 "bob = ball(2, 0) joint = world:addRevoluteJoint(ground, bob, 0, 0)", 30,
		 "math.abs(dist(ground, bob) - 2) < 0.02 and select(2, bob:getPosition()) < -0.5 and joint:getJointAngle() < -10"},
		{"revolute limit holds the angle",
		 "bob = ball(2, 0) joint = world:addRevoluteJoint(ground, bob, 0, 0) joint:setLimit(-30, 30)", 60,
		 "joint:isLimitEnabled() and near(joint:getLowerLimit(), -30) and joint:getJointAngle() > -32"},
		{"revolute motor turns at its speed",
		 "world:setGravity(0, 0) bob = ball(2, 0) joint = world:addRevoluteJoint(ground, bob, 0, 0) joint:setMotor(90, 1000)", 60,
		 "joint:isMotorEnabled() and near(joint:getMotorSpeed(), 90) and near(joint:getJointAngle(), 90, 3)"},
		{"prismatic motor slides along its axis",
		 "world:setGravity(0, 0) bob = ball(0, 0) joint = world:addPrismaticJoint(ground, bob, 0, 0, 1, 0) joint:setMotor(2, 1000)", 60,
		 "math.abs(joint:getJointTranslation() - 2) < 0.1 and math.abs(joint:getJointSpeed() - 2) < 0.01 and math.abs(select(2, bob:getPosition())) < 1e-4"},
		{"prismatic limit stops the slide",
		 "bob = ball(0, 0) joint = world:addPrismaticJoint(ground, bob, 0, 0, 0, 1) joint:setLimit(-1, 1)", 90,
		 "math.abs(joint:getJointTranslation() + 1) < 0.02 and joint:getUpperLimit() == 1"},
		{"rigid distance keeps its length",
		 "bob = ball(3, 4) joint = world:addDistanceJoint(ground, bob, 0, 0, 3, 4)", 60,
		 "math.abs(dist(ground, bob) - 5) < 0.02 and math.abs(joint:getLength() - 5) < 1e-4 and joint:getFrequency() == 0"},
		{"soft distance stretches under load and pulls back",
		 "bob = ball(0, -2) joint = world:addDistanceJoint(ground, bob, 0, 0, 0, -2, 2, 0.7)", 120,
		 "dist(ground, bob) > 2.02 and dist(ground, bob) < 2.3 and joint:getFrequency() == 2 and near(joint:getDampingRatio(), 0.7)"},
		{"rope allows slack and stops at its length",
		 "bob = ball(1, 0) joint = world:addRopeJoint(ground, bob, 3)", 120,
		 "dist(ground, bob) < 3.02 and dist(ground, bob) > 2.9 and joint:getLimitState() == 2"},
		{"rope is inactive while slack",
		 "world:setGravity(0, 0) bob = ball(1, 0) joint = world:addRopeJoint(ground, bob, 3)", 2,
		 "joint:getLimitState() == 0 and joint:getMaxLength() == 3"},
		{"weld holds a box in the air",
		 "bob = ball(1, 1) joint = world:addWeldJoint(ground, bob, 1, 1)", 60,
		 "math.abs(dist(ground, bob) - math.sqrt(2)) < 0.01"},
		{"wheel spring carries the load a little below its anchor",
		 "bob = ball(0, 0) joint = world:addWheelJoint(ground, bob, 0, 0, 0, 1)", 180,
		 "joint:getJointTranslation() < -0.01 and joint:getJointTranslation() > -0.2 and joint:getSpringFrequencyHz() == 2"},
		{"wheel motor spins the wheel",
		 "world:setGravity(0, 0) bob = ball(0, 0) joint = world:addWheelJoint(ground, bob, 0, 0, 0, 1) joint:setMotor(180, 100)", 30,
		 "math.abs(bob:getAngularVelocity() - 180) < 1 and joint:isMotorEnabled()"},
		{"pulley keeps its rope: the heavy side goes down",
		 R"(light = ball(-2, 0) heavy = ball(2, 0, 0.25) heavy:setMassData(3)
		   joint = world:addPulleyJoint(light, heavy, -2, 3, 2, 3, -2, 0, 2, 0, 1, 3, 3))", 30,
		 "select(2, heavy:getPosition()) < -0.1 and math.abs(joint:getLength1() + joint:getLength2() - 6) < 0.02 and joint:getRatio() == 1"},
		{"gear turns the second wheel by the ratio",
		 R"(world:setGravity(0, 0) w1 = ball(0, 0, 0.5) w2 = ball(3, 0, 0.5)
		   j1 = world:addRevoluteJoint(ground, w1, 0, 0) j2 = world:addRevoluteJoint(ground, w2, 3, 0)
		   joint = world:addGearJoint(j1, j2, 2) j1:setMotor(90, 1000))", 60,
		 "near(w1:getAngle() + 2 * w2:getAngle(), 0, 1) and w1:getAngle() > 45 and joint:getRatio() == 2 and joint:getJointA() == j1 and joint:getJointB() == j2"},
		{"mouse pulls its body to the target",
		 "world:setGravity(0, 0) bob = ball(0, 0) joint = world:addMouseJoint(ground, bob, 0, 0, 1000) joint:setTarget(3, 1)", 180,
		 "near(bob:getPosition(), 3, 0.05) and near(select(2, bob:getPosition()), 1, 0.05) and joint:getFrequency() == 5"},
		{"friction brings a sliding body to rest",
		 "world:setGravity(0, 0) bob = ball(0, 0) bob:setLinearVelocity(5, 0) joint = world:addFrictionJoint(ground, bob, 0, 0, 10, 10)", 60,
		 "bob:getLinearVelocity() == 0 and bob:getPosition() < 2 and joint:_getMaxForce() == 10"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		ASSERT_EQ(Run(kScene), 0);
		ASSERT_EQ(Run(c.mSetup), 0);
		// Catches an add call that returned nil without raising an error, before stepping a scene
		// that lacks its joint.
		ASSERT_TRUE(Bool("joint ~= nil"));
		Step("world", c.mSteps);
		EXPECT_TRUE(Bool(c.mCheck));
	}
	// Read once after the loop, so it covers all cases together and does not tell which one raised
	// an error.
	EXPECT_EQ(AKUGetScriptErrorCount(), 0u);
}

TEST_F(JointTest, ReactionValuesUseTheSimulationStep) {
	ASSERT_EQ(Run(kScene), 0);
	// Gravity is given again once the scale is 2, so that -10 script units stand for 20 m/s². The
	// ball still has unit mass: its density is per square script unit, and the scale cancels out.
	ASSERT_EQ(Run(R"(
		world:setUnitsToMeters(2)
		world:setGravity(0, -10)
		bob = ball(1, 0)
		joint = world:addWeldJoint(ground, bob, 0, 0)
	)"), 0);
	// Half a second lets the solver settle on a steady load; the wide tolerance below allows for
	// what is left of its error.
	Step("world", 30);
	// Holding a unit mass against gravity 10 (script units, 20 m/s²): 1 kg × 20 m/s² ÷ u.
	std::vector<double> at60 = Numbers("joint:getReactionForce()", 2);
	EXPECT_NEAR(at60[1], 10.0, 0.2);
	// The impulse of the last step over a step of 1/30 s instead: half the force.
	ASSERT_EQ(Run("KOVASim.setStep(1 / 30)"), 0);
	// No step is taken between the two readings, so the stored impulse is the same and only the
	// divisor changes: 20 N × 1/60 s is 1/3 N·s, which over 1/30 s is 10 N, or 5 in script units.
	// That is why the tolerance can be much tighter here.
	std::vector<double> at30 = Numbers("joint:getReactionForce()", 2);
	EXPECT_NEAR(at30[1], 0.5 * at60[1], 1e-3);
}

TEST_F(JointTest, SettersSwitchLimitsAndMotorsAsScriptsExpect) {
	ASSERT_EQ(Run(kScene), 0);
	// The flags are copied into a, b and c between the calls because later setters overwrite the
	// state. A motor speed of 0 switches the motor off unless the third argument asks for it,
	// which allows a motor that holds still.
	ASSERT_EQ(Run(R"(
		bob = ball(1, 0)
		pris = world:addPrismaticJoint(ground, bob, 1, 0, 1, 0)
		pris:setMotor(0, 100)
		a = pris:isMotorEnabled()
		pris:setMotor(0, 100, true)
		b = pris:isMotorEnabled() and pris:getMotorSpeed() == 0
		pris:setLimitEnabled(false)
		c = pris:isLimitEnabled()
		dj = world:addDistanceJoint(ground, bob, 0, 0, 1, 0)
		dj:setFrequency(3)
		dj:setFrequency()
		pulley = world:addPulleyJoint(bob, ball(3, 0), 1, 3, 3, 3, 1, 0, 3, 0, 1)
	)"), 0);
	// Without the two lengths the pulley's lengths are 0.
	b2PulleyJoint* pulley = static_cast<b2PulleyJoint*>(Object<KOVABox2DJoint>("pulley")->GetJoint());
	ASSERT_NE(pulley, nullptr);
	// The anchors are 3 units apart on each side, so a length of 0 shows that omitted lengths are
	// not measured from them.
	EXPECT_EQ(pulley->GetLengthA(), 0.0f);
	EXPECT_EQ(pulley->GetLengthB(), 0.0f);
	EXPECT_FALSE(Bool("a"));
	EXPECT_TRUE(Bool("b"));
	EXPECT_FALSE(Bool("c"));
	// setFrequency() without an argument replaces the earlier 3 with 0, the value a rigid distance
	// joint reports.
	EXPECT_EQ(Number("dj:getFrequency()"), 0);
}

// A Box2D gear joint refers to the two joints it couples, so it has to be destroyed before either
// of them goes.
TEST_F(JointTest, GearsGoBeforeTheJointsAndBodiesTheyCouple) {
	const char* gearScene = R"(
		w1 = ball(0, 0, 0.5) w2 = ball(3, 0, 0.5)
		j1 = world:addRevoluteJoint(ground, w1, 0, 0) j2 = world:addRevoluteJoint(ground, w2, 3, 0)
		gear = world:addGearJoint(j1, j2, 1)
	)";
	// Three ways to lose a coupled joint: directly, through the body of one wheel, and through the
	// ground, which both revolute joints share.
	for (const char* victim : {"j1:destroy()", "w2:destroy()", "ground:destroy()"}) {
		SCOPED_TRACE(victim);
		ASSERT_EQ(Run(kScene), 0);
		ASSERT_EQ(Run(gearScene), 0);
		ASSERT_EQ(Run(victim), 0);
		KOVABox2DGearJoint* gear = Object<KOVABox2DGearJoint>("gear");
		ASSERT_NE(gear, nullptr);
		// The script's gear object outlives its Box2D joint and must no longer point to it.
		EXPECT_EQ(gear->GetJoint(), nullptr);
		// Stepping on would touch the gear's constraint if the world still held it.
		Step("world", 10);
		// The gear still names its two joints after the loss, while getRatio() needs the Box2D
		// joint and only logs. Log() also expects the chunk to run without a Lua error.
		std::string log = Log("assert(gear:getJointA() == j1 and gear:getJointB() == j2) gear:getRatio()");
		EXPECT_NE(log.find("missing Box2D joint instance"), std::string::npos);
	}
	// A joint whose body went reports its missing joint.
	ASSERT_EQ(Run(kScene), 0);
	ASSERT_EQ(Run("bob = ball(1, 0) joint = world:addRevoluteJoint(ground, bob, 0, 0) bob:destroy()"), 0);
	// With the joint gone the getter returns no values at all, not nils, hence the count by
	// select('#').
	std::string log = Log("assert(select('#', joint:getAnchorA()) == 0)");
	EXPECT_NE(log.find("missing Box2D joint instance"), std::string::npos);
	// Calls on a missing joint are logged but do not count as script errors.
	EXPECT_EQ(AKUGetScriptErrorCount(), 0u);
}
