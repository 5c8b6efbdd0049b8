// RefusalTest.cpp: every call the physics library would abort on is refused with a message
// that names the argument and the rule it breaks, and the script goes on: bad joints, bad numbers, degenerate shapes, impossible mass
// data and limits, and changes while the world is locked (inside the step, its callbacks and
// its destroy flush).
#include "Box2DRig.h"
#include <particles-physics/box2d/KOVABox2DFixture.h>

namespace {

// The box starts with its lower edge at 0.6 - 0.5 = 0.1 above the ground's top, so it soon lands
// and gives the handlers a contact. A gear joint accepts rev and pris but not dist, and elsewhere
// sits in a second world so that a joint across worlds can be tried. The world holds four bodies,
// ground, box, other and spinner, from which the counts further down are worked out.
const char* kRefusalScene = R"(
	world = KOVABox2DWorld.new()
	world:setGravity(0, -10)
	ground = world:addBody(KOVABox2DBody.STATIC, 0, 0)
	groundFix = ground:addRect(-10, -1, 10, 0)
	box = world:addBody(KOVABox2DBody.DYNAMIC, 0, 0.6)
	boxFix = box:addRect(-0.5, -0.5, 0.5, 0.5)
	boxFix:setDensity(1)
	box:resetMassData()
	other = world:addBody(KOVABox2DBody.DYNAMIC, 3, 3)
	other:addCircle(0, 0, 0.5)
	spinner = world:addBody(KOVABox2DBody.DYNAMIC, -5, 5)
	spinner:addCircle(0, 0, 0.5)
	rev = world:addRevoluteJoint(ground, spinner, -5, 5)
	dist = world:addDistanceJoint(ground, other, 0, 0, 3, 3)
	pris = world:addPrismaticJoint(ground, other, 3, 3, 1, 0)
	elsewhere = KOVABox2DWorld.new():addBody(KOVABox2DBody.DYNAMIC)
)";

const char* kLocked = "illegal operation during collision update";
// Only the start of the message is matched, because several degenerate outlines share it, such as
// two or collinear polygon points, a rectangle without width and a chain that repeats a point.
const char* kVertices = "BOX2D ERROR: Vertex count";

// mCall is pasted into a Lua function body, so it may be a plain statement or begin with return;
// mMessage is a substring to find in the log, not the whole line.
struct Refusal {
	const char* mCall;
	const char* mMessage;
};

} // namespace

using RefusalTest = Box2DRig;

TEST_F(RefusalTest, CallsTheLibraryWouldAbortOnAreRefusedAndTheScriptGoesOn) {
	// Argument numbers in the messages count the object before the colon as argument 1, so the
	// third value given to addGearJoint is argument 4. The pulley ratio 1e-9 is positive but still
	// refused, so the bound is a small tolerance and not exact zero. In the last row the inertia
	// is about the body origin: moving it to the centre (5, 5) takes 1 * (25 + 25) = 50 away from
	// 0.01, which leaves a negative value that no real mass can have.
	const Refusal refusals[] = {
		// Joints
		{"return world:addRevoluteJoint(box, box, 0, 0)", "body A and body B are the same body"},
		{"return world:addWeldJoint(ground, elsewhere, 0, 0)", "body B belongs to another world"},
		{"return world:addPulleyJoint(box, other, 0, 5, 3, 5, 0, 0, 3, 3, 0)", "ratio 0 is not above 0"},
		{"return world:addPulleyJoint(box, other, 0, 5, 3, 5, 0, 0, 3, 3, 1e-9)", "ratio 1e-09 is not above 0"},
		{"return world:addGearJoint(rev, dist, 1)", "gears link only revolute and prismatic joints"},
		{"return world:addGearJoint(rev, pris, 0 / 0)", "argument 4 is -nan (numbers must be finite)"},
		{"return world:addFrictionJoint(ground, box, 0, 0, -1, 0)", "maximum force or torque -1 (argument 6) is not a finite number of 0 or more"},
		{"return world:addMouseJoint(ground, box, 1, 1, -5)", "maximum force or torque -5 (argument 6)"},
		{"return world:addDistanceJoint(ground, box, 0, 0, 1 / 0, 0)", "argument 6 is inf (numbers must be finite)"},
		{"rev:setLimit(45, -45)", "setLimit refused: lower limit 45 is above upper limit -45"},
		{"pris:setLimit(2, 1)", "setLimit refused: lower limit 2 is above upper limit 1"},
		{"pris:setMaxMotorForce(-1)", "setMaxMotorForce refused: maximum force or torque -1 (argument 2)"},
		{"rev:setMotor(10, -5)", "setMotor refused: maximum force or torque -5 (argument 3)"},
		{"rev:setMaxMotorTorque(0 / 0)", "setMaxMotorTorque refused: maximum force or torque -nan (argument 2)"},
		// Numbers
		{"return world:addBody(7, 0, 0)", "body type 7 is none of STATIC (0), KINEMATIC (1), DYNAMIC (2)"},
		{"return world:addBody(KOVABox2DBody.DYNAMIC, 0 / 0, 0)", "position (-nan, 0) is not finite"},
		{"box:setTransform(0 / 0, 0)", "setTransform refused: position (-nan, 0) and angle 0 must be finite"},
		{"box:applyForce(1 / 0, 0)", "applyForce refused: argument 2 is inf"},
		{"box:setLinearVelocity(0, -1 / 0)", "setLinearVelocity refused: argument 3 is -inf"},
		{"boxFix:setDensity(-1)", "setDensity refused: density -1 is not a finite number of 0 or more"},
		{"world:setGravity(0, 0 / 0)", "setGravity refused: gravity (0, -nan) is not finite"},
		{"world:setUnitsToMeters(0)", "setUnitsToMeters refused: factor 0 is not a finite number above 0"},
		// Shapes
		{"return box:addPolygon({ 0, 0, 1, 0 })", kVertices},
		{"return box:addPolygon({ 0, 0, 1, 0, 2, 0 })", kVertices},
		{"return box:addPolygon({ 0, 0, 0.001, 0, 0, 0.001 })", kVertices},
		{"return box:addPolygon({ 0, 0, 1, 0, 'x', 1 })", "vertex table entry 5 is a string"},
		{"return box:addRect(0, 0, 0, 5)", kVertices},
		{"return ground:addChain({ 0, 0, 0, 0, 1, 1 })", kVertices},
		{"return ground:addChain({ 0, 0, 1, 1 }, true)", kVertices},
		{"return ground:addChain({ 0, 0, 1 })", kVertices},
		{"return ground:addEdges({ 0, 0, 0, 0 })", kVertices},
		{"return box:addCircle(0, 0, -1)", "radius -1 at (0, 0)"},
		{"return box:addCircle(100, 0, 0.0001)", "the shape is too small for its distance"},
		// Mass data
		{"box:setMassData(1, 0.01, 5, 5)", "setMassData refused: mass 1 with inertia 0.01 about the origin and centre (5, 5)"},
	};
	for (const Refusal& r : refusals) {
		SCOPED_TRACE(r.mCall);
		ASSERT_EQ(Run(kRefusalScene), 0);
		// The inner function lets a row be a plain statement or a return; either way made is nil
		// when the call hands nothing back. A raised error would end the chunk before went_on is
		// assigned.
		std::string log = Log(std::string("local made = (function() ") + r.mCall + " end)() went_on = (made == nil)");
		EXPECT_NE(log.find(r.mMessage), std::string::npos) << log;
		EXPECT_TRUE(Bool("went_on"));
		Step("world", 2);  // the library still runs
	}
	// Refusals are log lines, not script errors, so the count must still be zero after the whole
	// table.
	EXPECT_EQ(AKUGetScriptErrorCount(), 0u);
}

TEST_F(RefusalTest, NothingChangesShapesOrBodiesWhileTheWorldIsLocked) {
	// The arguments are well formed, so the lock is the reason for refusal. The last row takes the
	// indirect way in: writing the location attribute moves the physics body, so it must obey the
	// same rule as setTransform.
	const Refusal refusals[] = {
		{"return world:addBody(KOVABox2DBody.DYNAMIC, 0, 0)", kLocked},
		{"return world:addRevoluteJoint(ground, other, 0, 0)", kLocked},
		{"return world:addGearJoint(rev, pris, 1)", kLocked},
		{"return box:addCircle(0, 0, 1)", kLocked},
		{"return box:addRect(0, 0, 1, 1)", kLocked},
		{"return ground:addChain({ 0, 0, 1, 1 })", kLocked},
		{"box:setTransform(1, 1)", kLocked},
		{"box:setMassData(2)", kLocked},
		{"box:resetMassData()", kLocked},
		{"box:setFixedRotation(true)", kLocked},
		{"box:setActive(false)", kLocked},
		{"box:setAttr(KOVATransform.ATTR_X_LOC, 3)", kLocked},
	};
	for (const Refusal& r : refusals) {
		SCOPED_TRACE(r.mCall);
		ASSERT_EQ(Run(kRefusalScene), 0);
		// Running this only installs the handler; the call itself waits until the box lands during
		// the steps below, which is when the world is locked.
		ASSERT_EQ(Run(std::string("groundFix:setCollisionHandler(function() local made = (function() ") + r.mCall +
		              " end)() went_on = (made == nil) end, KOVABox2DArbiter.BEGIN)"), 0);
		testing::internal::CaptureStdout();
		Step("world", 30);
		std::string log = testing::internal::GetCapturedStdout();
		EXPECT_NE(log.find(r.mMessage), std::string::npos) << log;
		EXPECT_TRUE(Bool("went_on"));
	}
	EXPECT_EQ(AKUGetScriptErrorCount(), 0u);
}

TEST_F(RefusalTest, EndHandlersDuringTheDestroyFlushAreLockedToo) {
	// The box goes from its BEGIN handler; destroying it after the step ends its contact,
	// and the ground's END handler runs inside the flush.
	ASSERT_EQ(Run(kRefusalScene), 0);
	ASSERT_EQ(Run(R"(
		boxFix:setCollisionHandler(function() box:destroy() end, KOVABox2DArbiter.BEGIN)
		ended = 0
		groundFix:setCollisionHandler(function(phase, me, it)
			ended = ended + 1
			made = ground:addCircle(0, 5, 1)
			body = world:addBody(KOVABox2DBody.DYNAMIC)
			other:destroy()   -- queued: goes in the same flush
		end, KOVABox2DArbiter.END)
	)"), 0);
	testing::internal::CaptureStdout();
	Step("world", 10);
	std::string log = testing::internal::GetCapturedStdout();
	EXPECT_EQ(Number("ended"), 1);
	EXPECT_TRUE(Bool("made == nil and body == nil"));
	EXPECT_NE(log.find(kLocked), std::string::npos);
	// Four bodies less the box and other, which was queued from inside the flush and still went
	// with it.
	EXPECT_EQ(Object<KOVABox2DWorld>("world")->GetB2World()->GetBodyCount(), 2);  // ground and spinner
	// Switching a body off ends its contacts synchronously: its END handlers are locked as well.
	ASSERT_EQ(Run(kRefusalScene), 0);
	ASSERT_EQ(Run(R"(
		groundFix:setCollisionHandler(function() made = world:addBody(KOVABox2DBody.DYNAMIC) box:destroy() end,
			KOVABox2DArbiter.END)
	)"), 0);
	Step("world", 20);
	log = Log("box:setActive(false)");
	EXPECT_NE(log.find(kLocked), std::string::npos);
	EXPECT_TRUE(Bool("made == nil"));
	// Four bodies less the box; a body let through by the handler's addBody would make it four
	// again.
	EXPECT_EQ(Object<KOVABox2DWorld>("world")->GetB2World()->GetBodyCount(), 3);  // the box went after the call
	EXPECT_EQ(AKUGetScriptErrorCount(), 0u);
}
