// CpBodyShapeTest.cpp: the area and moment formulas, body and shape defaults, constraints
// (pivot forms, motors, bias conversion, solvability) and the table of calls the library
// would abort on, each of which must log and let the program go on.
#include "CpRig.h"
#include <particles-physics/chipmunk/KOVACpBody.h>
#include <particles-physics/chipmunk/KOVACpConstraint.h>
#include <chipmunk/chipmunk.h>
#include <cmath>

namespace {

using CpBodyShapeTest = CpRig;

TEST_F(CpBodyShapeTest, AreaAndMomentFormulas) {
	struct Case {
		const char* mExpr;
		double mExpected;
	};
	const double pi = 3.14159265358979;
	// The two corners of a rectangle may come in either order. momentForRect is mass * (w² + h²) /
	// 12, so 12 * (9 + 16) / 12 = 25. With five arguments momentForCircle takes an inner and an
	// outer radius, 2 * (1 + 9) / 2 = 10; with four it takes one radius and an offset, whose
	// squared length 2 is added to r² / 2 = 4.5 before multiplying by the mass.
	const Case cases[] = {
		{"KOVACpShape.areaForCircle(1)", 6.2831855},
		{"KOVACpShape.areaForCircle(1, 2)", 18.849556},
		{"KOVACpShape.areaForCircle(2, 1)", 18.849556},
		{"KOVACpShape.areaForRect(3, 4, 0, 0)", 12.0},
		{"KOVACpShape.areaForSegment(0, 0, 10, 0, 1)", 2.0 * (10.0 + pi)},
		{"KOVACpShape.areaForPolygon{0, 0, 0, 10, 10, 10, 10, 0}", 100.0},
		{"KOVACpShape.momentForRect(12, 0, 0, 3, 4)", 25.0},
		{"KOVACpShape.momentForRect(12, 3, 4, 0, 0)", 25.0},
		{"KOVACpShape.momentForSegment(1, -1, 0, 1, 0)", 4.0 / 12.0},
		{"KOVACpShape.momentForCircle(2, 3)", 9.0},
		{"KOVACpShape.momentForCircle(2, 1, 3, 0, 0)", 10.0},
		{"KOVACpShape.momentForCircle(2, 3, 1, 1)", 2.0 * (4.5 + 2.0)},
		{"KOVACpShape.momentForPolygon(6, {-1, -1, -1, 1, 1, 1, 1, -1})", 6.0 * (4.0 + 4.0) / 12.0},
	};
	for (const Case& c : cases) EXPECT_NEAR(Number(c.mExpr), c.mExpected, 1e-4) << c.mExpr;
	// Counter-clockwise, concave or empty outlines give nothing.
	for (const char* expr : {"KOVACpShape.areaForPolygon{0, 0, 10, 0, 10, 10, 0, 10}",
	                         "KOVACpShape.areaForPolygon{0, 0, 0, 10, 5, 2, 10, 10, 10, 0}",
	                         "KOVACpShape.momentForPolygon(1, {})"}) {
		// select with '#' counts the returned values, so this tells no result at all from a nil
		// one.
		EXPECT_EQ(Number("select('#', " + std::string(expr) + ")"), 0.0) << expr;
	}
}

TEST_F(CpBodyShapeTest, BodiesAndShapesAsScriptsSeeThem) {
	// r1 and r2 are the same square given by opposite corner orders. cw lists its points clockwise
	// and becomes a shape, while ccw lists them the other way round and comes back as nil.
	ASSERT_EQ(Run(R"lua(
		b = KOVACpBody.new()
		r1 = b:addRect(10, 10, 0, 0)
		r2 = b:addRect(0, 0, 10, 10)
		cw = b:addPolygon{0, 0, 0, 10, 10, 10, 10, 0}
		ccw = b:addPolygon{0, 0, 10, 0, 10, 10, 0, 10}
	)lua"), 0);
	EXPECT_EQ(Numbers("b:getMass(), b:getMoment()"), (std::vector<double>{1.0, 1.0}));
	EXPECT_EQ(String("tostring(b:isRogue())"), "true");
	EXPECT_EQ(String("cw:getClassName()"), "KOVACpShape");
	EXPECT_EQ(String("type(ccw)"), "nil");
	for (const char* point : {"5, 5", "1, 9", "9, 1"}) {
		EXPECT_EQ(String(std::string("tostring(r1:inside(") + point + ")) .. tostring(r2:inside(" + point + "))"), "truetrue") << point;
	}
	EXPECT_EQ(String("tostring(r1:inside(15, 5))"), "false");

	// Angle and position are both non-zero, so a conversion that forgot the turn or the shift in
	// one direction would not lead back to (3, 4).
	ASSERT_EQ(Run("b:setTorque(3) b:setAngle(0.7) b:setPos(5, -2) lx, ly = b:worldToLocal(b:localToWorld(3, 4))"), 0);
	EXPECT_NEAR(Number("b:getTorque()"), 3.0, 1e-6);
	for (auto [expr, value] : {std::pair<const char*, double>{"lx", 3.0}, {"ly", 4.0}}) EXPECT_NEAR(Number(expr), value, 1e-4);

	// applyForce adds force and torque and leaves a sleeping body asleep.
	ASSERT_EQ(Run("b:resetForces() b:applyForce(0, 10, 1, 0)"), 0);
	EXPECT_EQ(Numbers("b:getForce()"), (std::vector<double>{0.0, 10.0}));
	// The torque of 3 set earlier was cleared by resetForces. The offset (1, 0) is taken in world
	// directions: 1 * 10 - 0 * 0 = 10, whereas turning it by the body's angle of 0.7 would give
	// about 7.65.
	EXPECT_NEAR(Number("b:getTorque()"), 10.0, 1e-6);

	// Shape material and filters; setters without a value keep it.
	ASSERT_EQ(Run("r1:setSurfaceVel(5, 0) r1:setElasticity(0.5) r1:setLayers(6) r1:setGroup(3) r1:setType(9)"), 0);
	EXPECT_EQ(Numbers("r1:getSurfaceVel()"), (std::vector<double>{5.0, 0.0}));
	EXPECT_EQ(Numbers("r1:getElasticity(), r1:getLayers(), r1:getGroup(), r1:getType()"), (std::vector<double>{0.5, 6.0, 3.0, 9.0}));
	EXPECT_EQ(String("tostring(r1:getBody() == b)"), "true");
	EXPECT_EQ(Number("select('#', KOVACpShape.new())"), 0.0);
	EXPECT_EQ(Number("select('#', KOVACpArbiter.new())"), 0.0);
	// 0.10000000149 is 0.1 stored as a float and read back as a double, so the tolerance can be
	// this tight.
	EXPECT_NEAR(Number("KOVACp.getBiasCoefficient()"), 0.10000000149, 1e-10);
	EXPECT_NEAR(Number("KOVACp.getCollisionSlop()"), 0.10000000149, 1e-10);
	EXPECT_EQ(Number("KOVACp.getContactPersistence()"), 3.0);
	EXPECT_EQ(Run("KOVACp.setContactPersistence()"), 0);
	EXPECT_EQ(Number("KOVACp.getContactPersistence()"), 3.0);
}

TEST_F(CpBodyShapeTest, ConstraintsConnectBodies) {
	ASSERT_EQ(Run(R"lua(
		a = KOVACpBody.new(1, 1) a:setPos(10, 20)
		b = KOVACpBody.new(1, 1) b:setPos(30, 20)
		space:setGravity(0, 0)
		space:insertPrim(a) space:insertPrim(b)
		pivot = KOVACpConstraint.newPivotJoint(a, b, 10, 20)
		pivot2 = KOVACpConstraint.newPivotJoint(a, b, 0, 0, 5, 5)
		motor = KOVACpConstraint.newSimpleMotor(space:getStaticBody(), b, 2)
		space:insertPrim(motor)
		plain = KOVACpConstraint.new()
		space:insertPrim(plain)
	)lua"), 0);
	auto* pivot = Global<KOVACpConstraint>("pivot");
	auto* pivot2 = Global<KOVACpConstraint>("pivot2");
	ASSERT_TRUE(pivot && pivot2);
	// The one-point form turns the world point into each body's local anchor.
	cpVect anchorA = cpPivotJointGetAnchorA(pivot->GetConstraint());
	cpVect anchorB = cpPivotJointGetAnchorB(pivot->GetConstraint());
	EXPECT_NEAR(anchorA.x, 0.0, 1e-6);
	// The world point (10, 20) is where a stands, giving (0, 0), and lies 20 to the left of b at
	// (30, 20), giving -20.
	EXPECT_NEAR(anchorB.x, -20.0, 1e-6);
	EXPECT_NEAR(cpPivotJointGetAnchorB(pivot2->GetConstraint()).y, 5.0, 1e-6);
	EXPECT_EQ(Space()->GetPrimCount(), 4u) << "a plain constraint is left out silently";

	Step(61);  // the first tick only starts the action
	EXPECT_NEAR(std::fabs(Number("b:getAngVel()")), 2.0, 1e-3);
	// The sixty ticks that remain make one second, so a motor rate of 2 turns b by about 2
	// radians. The sign is ignored.
	EXPECT_NEAR(std::fabs(Number("b:getAngle()")), 2.0, 0.05);

	// The bias coefficient is the fraction corrected per step; the library gets it per second.
	ASSERT_EQ(Run("motor:setBiasCoef(0.25) motor:setMaxForce()"), 0);
	EXPECT_NEAR(Number("motor:getBiasCoef()"), 0.25, 1e-7);
	// After one step 1 - 0.25 = 0.75 of the error remains, and after sixty steps 0.75 to the power
	// 60, about 3.2e-8. The tolerance has to lie below that for the check to mean anything.
	EXPECT_NEAR(cpConstraintGetErrorBias(Global<KOVACpConstraint>("motor")->GetConstraint()), std::pow(0.75, 60.0), 1e-9);
	// setMaxForce() without a value lifts the limit, unlike setContactPersistence(), which keeps
	// the old value.
	EXPECT_TRUE(std::isinf(Number("motor:getMaxForce()")));

	// Constraints keep their bodies alive.
	ASSERT_EQ(Run("space:removePrim(a) a = nil collectgarbage() collectgarbage()"), 0);
	EXPECT_NE(pivot->GetBodyA()->GetBody(), nullptr);
}

TEST_F(CpBodyShapeTest, AbortingCallsAreRefusedWithALogLine) {
	// dyn can move and turn and is in the space, rogue is in none, and inf1 and inf2 have infinite
	// moments and so cannot turn. The rows combine these to reach the different refusals.
	ASSERT_EQ(Run(R"lua(
		dyn = KOVACpBody.new(1, 1) space:insertPrim(dyn)
		dynShape = dyn:addCircle(1) space:insertPrim(dynShape)
		rogue = KOVACpBody.new(1, 1)
		rogueShape = rogue:addCircle(1)
		inf1 = KOVACpBody.new(1, KOVACp.INFINITY) space:insertPrim(inf1)
		inf2 = KOVACpBody.new(1, KOVACp.INFINITY) space:insertPrim(inf2)
		nan, inf = 0/0, math.huge
	)lua"), 0);
	struct Case {
		const char* mCall;
		const char* mLog;     // part of the line it must log
		const char* mCheck;   // a Lua expression that must be true afterwards
	};
	// The rows share one space, so order matters: dyn:sleep() must come before the row that sets a
	// sleep threshold, as it expects sleeping to be off. Many checks compare a value with what it
	// was before the call; a bare true leaves only the log and the script's survival to test. 1e39
	// is finite as a Lua number but exceeds the float range of about 3.4e38, which is why the log
	// shows inf. The nan rows match from the word nan on, so a printed minus sign does not matter.
	const Case cases[] = {
		{"space:setIterations(0)", "setIterations: 0 refused", "space:getIterations() == 10"},
		{"space:setDamping(-1)", "setDamping: -1 refused", "space:getDamping() == 1"},
		{"space:setGravity(nan, 0)", "nan, 0) refused (finite numbers only); gravity", "select(2, space:getGravity()) == -100"},
		{"dynShape:setElasticity(-1)", "setElasticity: -1 refused", "dynShape:getElasticity() == 0"},
		{"dynShape:setFriction(inf)", "setFriction: inf refused", "dynShape:getFriction() == 0"},
		{"dynShape:setSurfaceVel(nan, 1)", "nan, 1) refused (finite numbers only); velocity", "dynShape:getSurfaceVel() == 0"},
		{"bad = KOVACpBody.new(-1, 1)", "new: mass -1 and moment 1 refused", "bad == nil"},
		{"bad = KOVACpBody.new(1, 0)", "new: mass 1 and moment 0 refused", "bad == nil"},
		{"dyn:setMass(-2)", "setMass: -2 refused", "dyn:getMass() == 1"},
		{"dyn:setMass(KOVACp.INFINITY)", "setMass: inf refused", "dyn:getMass() == 1"},
		{"space:getStaticBody():setMass(3)", "only a dynamic body's mass can change", "true"},
		{"dyn:setMoment(0)", "setMoment: 0 refused", "dyn:getMoment() == 1"},
		{"dyn:setPos(nan, 0)", "nan, 0) refused (finite numbers only); position", "dyn:getPos() == 0"},
		{"dyn:setVel(inf, 0)", "setVel: (inf, 0) refused", "dyn:getVel() == 0"},
		{"dyn:setAngle(inf)", "setAngle: inf refused", "dyn:getAngle() == 0"},
		{"dyn:applyImpulse(1e39, 0)", "applyImpulse: (inf, 0) at (0, 0) refused", "dyn:getVel() == 0"},
		{"space:insertPrim(rogueShape)", "its dynamic body is not in this space", "space:shapeForPoint(0, 0) ~= rogueShape"},
		{"rogue:addPolygon{0, 0, 0, 1}", "fewer than 3 vertices", "true"},
		{"rogue:addPolygon{0, 0, 0, 1, 0, 2}", "the outline has no area", "true"},
		{"rogue:addCircle(-1)", "addCircle: radius -1", "true"},
		{"rogue:sleep()", "the body is in no space", "true"},
		{"dyn:sleep()", "sleeping is off in its space", "not dyn:isSleeping()"},
		{"space:setSleepTimeThreshold(1) dyn:sleepWithGroup(inf1)", "the group body is not asleep", "not dyn:isSleeping()"},
		{"space:getStaticBody():sleep()", "only a dynamic body sleeps", "true"},
		{"space:resizeActiveHash(0, 10)", "cell size 0 and count 10 refused", "true"},
		{"space:resizeStaticHash(10, 0)", "cell size 10 and count 0 refused", "true"},
		{"space:insertPrim(space:getStaticBody())", "a space's own static body always stays", "true"},
		{"j = KOVACpConstraint.newGearJoint(dyn, inf1, 0, 0)", "newGearJoint: refused", "j == nil"},
		{"j = KOVACpConstraint.newRatchetJoint(dyn, inf1, 0, 0)", "newRatchetJoint: refused", "j == nil"},
		{"j = KOVACpConstraint.newPinJoint(dyn, dyn, 0, 0, 1, 1)", "the same body", "j == nil"},
		{"m = KOVACpConstraint.newSimpleMotor(inf1, inf2, 1) space:insertPrim(m)", "neither of its bodies can turn", "true"},
		{"m = KOVACpConstraint.newPinJoint(space:getStaticBody(), KOVACpBody.newStatic(), 0, 0, 1, 1) space:insertPrim(m)",
		 "neither of its bodies can move", "true"},
		{"m = KOVACpConstraint.newPinJoint(dyn, rogue, 0, 0, 1, 1) space:insertPrim(m)", "a dynamic body of it is not in this space", "true"},
		{"m = KOVACpConstraint.newSimpleMotor(dyn, inf1, 1) m:setMaxForce(-1) m:setMaxBias(nan) m:setBiasCoef(2)",
		 "setBiasCoef: 2 refused", "m:getBiasCoef() > 0.09 and m:getMaxBias() > 1e30"},
		{"KOVACp.setBiasCoefficient(1.5)", "setBiasCoefficient: 1.5 refused", "KOVACp.getBiasCoefficient() < 0.2"},
		{"KOVACp.setCollisionSlop(-1)", "setCollisionSlop: -1 refused", "KOVACp.getCollisionSlop() < 0.2"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mCall);
		// Starts at -1 so that a status never written cannot pass for success.
		int status = -1;
		std::string out = RunCapture(c.mCall, &status);
		EXPECT_EQ(status, 0);
		EXPECT_NE(out.find(c.mLog), std::string::npos) << out;
		EXPECT_EQ(String(std::string("tostring(") + c.mCheck + ")"), "true");
	}
	// A rotary joint whose bodies stop turning later is taken out before the step.
	ASSERT_EQ(Run("late = KOVACpConstraint.newSimpleMotor(dyn, inf1, 1) space:insertPrim(late) dyn:setMoment(KOVACp.INFINITY)"), 0);
	// late was accepted on insertion because dyn could still turn then. Making dyn's moment
	// infinite afterwards leaves no body the motor could turn, so the check on insertion is not
	// enough and the space has to look again before it steps.
	testing::internal::CaptureStdout();
	Step(30);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("taken out of the space"), std::string::npos) << out;
	EXPECT_FALSE(Global<KOVACpConstraint>("late")->GetSpace());
}

} // namespace
