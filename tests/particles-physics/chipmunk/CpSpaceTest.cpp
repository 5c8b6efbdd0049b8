// CpSpaceTest.cpp: collision handler scenarios (phase order and answers, type order, masks,
// removal, errors, sensors), changes made inside handlers, the destruction order, queries
// compared as sets, arbiter data, flagged removals and bodies driving transforms.
#include "CpRig.h"
#include <particles-physics/chipmunk/KOVACpBody.h>
#include <set>

namespace {

using CpSpaceTest = CpRig;

std::set<std::string> Set(const std::string& names) {
	std::set<std::string> out;
	size_t start = 0;
	while (start < names.size()) {
		size_t end = names.find(',', start);
		if (end == std::string::npos) end = names.size();
		if (end > start) out.insert(names.substr(start, end - start));
		start = end + 1;
	}
	return out;
}

TEST_F(CpSpaceTest, PhasesComeInOrderWithTheSmallerTypeFirst) {
	ASSERT_EQ(Run(R"lua(
		events = {}
		space:setCollisionHandler(3, 1, KOVACpSpace.ALL, function(phase, a, b, arbiter)
			events[#events + 1] = phase
			if phase == KOVACpSpace.BEGIN then
				order = a:getType() .. "," .. b:getType()
				first, contacts = arbiter:isFirstContact(), arbiter:countContacts()
				beyond = select("#", arbiter:getContactPoint(contacts))
			end
		end)
		body, shape = ball(0, 10, 5, 3)
	)lua"), 0);
	Step(60);
	ASSERT_EQ(Run("space:removePrim(shape)"), 0);  // ends the contact outside a step
	EXPECT_EQ(String("order"), "1,3");
	EXPECT_EQ(String("tostring(first)"), "true");
	EXPECT_GE(Number("contacts"), 1.0);
	EXPECT_EQ(Number("beyond"), 0.0);

	std::vector<double> events = Numbers("unpack(events)");
	ASSERT_GE(events.size(), 4u);
	EXPECT_EQ(events.front(), 1.0);
	EXPECT_EQ(events.back(), 8.0);
	for (size_t i = 1; i + 1 < events.size(); ++i) {
		EXPECT_EQ(events[i], (i % 2) ? 2.0 : 4.0) << "pre-solve then post-solve each step, at " << i;
	}
	// The ball rested on the ground: the handler's nil answers let the pair collide.
	EXPECT_NEAR(Number("select(2, body:getPos())"), 6.0, 0.5);
}

TEST_F(CpSpaceTest, HandlerAnswersAndMasks) {
	struct Case {
		const char* mName;
		const char* mHandler;  // installed for (1, 2)
		bool mPassesThrough;
		const char* mCalls;    // expected phases seen, as a set
	};
	const Case cases[] = {
		{"begin false ignores the pair", "space:setCollisionHandler(1, 2, KOVACpSpace.ALL, function(p) seen[p] = true; return false end)", true, "1,8"},
		{"begin nil collides", "space:setCollisionHandler(1, 2, KOVACpSpace.ALL, function(p) seen[p] = true end)", false, "1,2,4"},
		{"pre-solve false ignores the step", "space:setCollisionHandler(1, 2, KOVACpSpace.ALL, function(p) seen[p] = true; return p ~= 2 end)", true, "1,2,8"},
		{"post-solve mask only", "space:setCollisionHandler(2, 1, KOVACpSpace.POST_SOLVE, function(p) seen[p] = true; return false end)", false, "4"},
		{"removed handler", "space:setCollisionHandler(1, 2, 15, function(p) seen[p] = true; return false end) space:setCollisionHandler(2, 1)", false, ""},
		{"error counts as true", "space:setCollisionHandler(1, 2, 15, function(p) seen[p] = true; error('boom') end)", false, "1,2,4"},
		{"removed in its own dispatch", "space:setCollisionHandler(1, 2, 15, function(p) seen[p] = true; space:setCollisionHandler(1, 2, 15, nil) end)", false, "1"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		ASSERT_EQ(Run(std::string("seen = {} ") + c.mHandler + " body = ball(0, 10, 5, 2)"), 0);
		testing::internal::CaptureStdout();
		Step(90);
		std::string out = testing::internal::GetCapturedStdout();
		double y = Number("select(2, body:getPos())");
		if (c.mPassesThrough) {
			EXPECT_LT(y, -10.0);
		}
		else EXPECT_NEAR(y, 6.0, 0.5);
		std::string seen;
		for (int phase : {1, 2, 4, 8}) {
			if (String("tostring(seen[" + std::to_string(phase) + "])") == "true") seen += (seen.empty() ? "" : ",") + std::to_string(phase);
		}
		EXPECT_EQ(seen, c.mCalls);
		if (std::string(c.mName) == "error counts as true") {
			EXPECT_NE(out.find("boom"), std::string::npos) << out;
		}
		ASSERT_EQ(Run("body:setRemoveFlag(KOVACpBody.REMOVE_BODY_AND_SHAPES) space:setCollisionHandler(1, 2)"), 0);
		Step(1);
	}
}

TEST_F(CpSpaceTest, SensorsReachHandlersAndPassThrough) {
	ASSERT_EQ(Run(R"lua(
		begun = 0
		space:setCollisionHandler(1, 2, KOVACpSpace.BEGIN, function() begun = begun + 1 end)
		body, shape = ball(0, 10, 5)
		shape:setIsSensor(true)
	)lua"), 0);
	Step(90);
	EXPECT_EQ(Number("begun"), 1.0);
	EXPECT_LT(Number("select(2, body:getPos())"), -10.0);
}

TEST_F(CpSpaceTest, ChangesInsideHandlersWaitForTheStep) {
	ASSERT_EQ(Run(R"lua(
		body, shape = ball(0, 10, 5)
		space:setCollisionHandler(1, 2, KOVACpSpace.BEGIN, function(p, g, s)
			-- Removing, inserting, rehashing and resizing while the space steps: all wait.
			space:removePrim(s)
			space:removePrim(s:getBody())
			late = KOVACpBody.new(1, 1)
			late:setPos(100, 100)
			space:insertPrim(late)
			lateShape = late:addCircle(2)
			space:insertPrim(lateShape)
			space:rehashStatic()
			space:resizeActiveHash(50, 100)
			s:getBody():sleep()
			return false
		end)
	)lua"), 0);
	testing::internal::CaptureStdout();
	Step(30);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("KOVACpBody.sleep: refused: its space is stepping"), std::string::npos) << out;
	EXPECT_EQ(String("tostring(body:isRogue())"), "true");
	EXPECT_EQ(Number("select('#', space:shapeListForPoint(0, 10))"), 0.0);
	EXPECT_EQ(String("tostring(space:shapeForPoint(select(1, late:getPos()), select(2, late:getPos())) == lateShape)"), "true");
	EXPECT_EQ(Space()->GetPrimCount(), 3u);  // ground, late, lateShape
}

TEST_F(CpSpaceTest, HandlersAreClearedBeforeTheSpaceLetsGo) {
	ASSERT_EQ(Run(R"lua(
		calls = 0
		space:setCollisionHandler(1, 2, KOVACpSpace.ALL, function() calls = calls + 1 end)
		ball(0, 10, 5)
		keptStatic = space:getStaticBody()
	)lua"), 0);
	Step(60);
	ASSERT_EQ(Run("before = calls space:stop() space = nil ground = nil collectgarbage() collectgarbage()"), 0);
	EXPECT_EQ(Number("calls - before"), 0.0) << "no separate callback from the finaliser";
	// The static body outlives its space without its library body: it answers nothing.
	EXPECT_EQ(Number("select('#', keptStatic:getPos())"), 0.0);
	EXPECT_EQ(Number("select('#', keptStatic:addCircle(1))"), 0.0);
}

TEST_F(CpSpaceTest, AnInsertedShapeKeepsItsBodyAlive) {
	ASSERT_EQ(Run(R"lua(
		do
			local platform = KOVACpBody.newStatic()
			platform:setPos(0, 50)
			held = platform:addRect(-10, -1, 10, 1)
			space:insertPrim(held)
		end
		collectgarbage() collectgarbage()
		body = ball(0, 70, 5)
	)lua"), 0);
	Step(90);
	EXPECT_EQ(String("held:getBody():getClassName()"), "KOVACpBody");
	EXPECT_NEAR(Number("select(2, body:getPos())"), 56.0, 0.5) << "rests on the platform";
	// Once out of the space and no longer held, the body goes and the shape has none.
	ASSERT_EQ(Run("space:removePrim(held) collectgarbage() collectgarbage()"), 0);
	EXPECT_EQ(Number("select('#', held:getBody())"), 0.0);
	testing::internal::CaptureStdout();
	ASSERT_EQ(Run("space:insertPrim(held)"), 0);
	EXPECT_NE(testing::internal::GetCapturedStdout().find("the shape has no body"), std::string::npos);
}

TEST_F(CpSpaceTest, InsertingAgainChangesNothingAndAnotherSpaceTakesThePrim) {
	ASSERT_EQ(Run(R"lua(
		kin = KOVACpBody.new(KOVACp.INFINITY, 1)
		space:insertPrim(kin)
		space:insertPrim(kin)
		other = KOVACpSpace.new()
		other:insertPrim(kin)
	)lua"), 0);
	EXPECT_EQ(Space()->GetPrimCount(), 1u);  // the ground
	EXPECT_EQ(Global<KOVACpSpace>("other")->GetPrimCount(), 1u);
	EXPECT_EQ(Global<KOVACpBody>("kin")->GetSpace(), Global<KOVACpSpace>("other"));
}

// An infinite mass makes a kinematic body, as the README says: only the velocities a script
// sets move it; gravity, forces, impulses and a ball resting on it leave it be, and its moment
// is infinite whatever was passed.
TEST_F(CpSpaceTest, AnInfiniteMassMovesOnlyByItsVelocity) {
	ASSERT_EQ(Run(R"lua(
		kin = KOVACpBody.new(KOVACp.INFINITY, 5)
		kin:setPos(0, 50)
		space:insertPrim(kin)
		local deck = kin:addRect(-20, -2, 20, 2)
		deck:setType(3)
		space:insertPrim(deck)
		kin:setVel(6, 0)
		kin:applyForce(0, 1000)
		kin:applyImpulse(0, 1000, 3, 0)
		rider = ball(0, 60, 5)
		turner = KOVACpBody.new(KOVACp.INFINITY)
		space:insertPrim(turner)
		turner:setAngVel(0.5)
		turner:applyImpulse(0, 1000, 3, 0)
	)lua"), 0);
	Step(60);
	std::vector<double> pos = Numbers("kin:getPos()");
	ASSERT_EQ(pos.size(), 2u);
	// 59 or 60 steps: the space's first update after start may be of length 0.
	EXPECT_NEAR(pos[0], 5.95, 0.051) << "its velocity for a second";
	EXPECT_NEAR(pos[1], 50.0, 1e-3) << "neither gravity nor the force, impulse or rider moved it down or up";
	EXPECT_NEAR(Number("kin:getAngle()"), 0.0, 1e-6) << "the off-centre impulse did not turn it";
	EXPECT_NEAR(Number("turner:getAngle()"), 0.496, 0.0051) << "its angular velocity for a second";
	EXPECT_EQ(Numbers("turner:getPos()"), (std::vector<double>{0.0, 0.0}));
	EXPECT_EQ(Numbers("kin:getVel()"), (std::vector<double>{6.0, 0.0}));
	EXPECT_EQ(String("tostring(kin:getMass()) .. ' ' .. tostring(kin:getMoment())"), "inf inf");
	EXPECT_GT(Number("select(2, rider:getPos())"), 52.0) << "the ball rests on it";
}

TEST_F(CpSpaceTest, QueriesAnswerTheShapesAsSets) {
	ASSERT_EQ(Run(R"lua(
		local sb = space:getStaticBody()
		A = sb:addCircle(5, 0, 100)
		B = sb:addRect(10, 95, 20, 105)
		C = sb:addSegment(-50, 120, 50, 120)
		for _, s in ipairs{A, B, C} do space:insertPrim(s) end
		names = {[A] = "A", [B] = "B", [C] = "C", [ground] = "G"}
		function list(...)
			local out = {}
			for i = 1, select("#", ...) do out[#out + 1] = names[select(i, ...)] end
			table.sort(out)
			return table.concat(out, ",")
		end
		function segmentList(...)
			local out, ok = {}, true
			local n = select("#", ...)
			for i = 1, n, 4 do
				local s, t, nx, ny = select(i, ...)
				out[#out + 1] = names[s]
				ok = ok and t >= 0 and t <= 1 and math.abs(nx * nx + ny * ny - 1) < 1e-4
			end
			table.sort(out)
			return table.concat(out, ",") .. (ok and "" or " (bad t or normal)")
		end
	)lua"), 0);
	struct Case {
		const char* mQuery;
		const char* mExpected;
	};
	const Case cases[] = {
		{"list(space:shapeListForPoint(0, 100))", "A"},
		{"list(space:shapeListForPoint(15, 100))", "B"},
		{"list(space:shapeListForPoint(300, 300))", ""},
		{"list(space:shapeListForRect(-10, 90, 25, 110))", "A,B"},
		{"list(space:shapeListForRect(25, 110, -10, 90))", "A,B"},
		{"list(space:shapeListForRect(-100, -5, 100, 130))", "A,B,C,G"},
		{"segmentList(space:shapeListForSegment(-100, 100, 100, 100))", "A,B"},
		{"list(space:shapeForSegment(-100, 100, 100, 100))", "A"},
		{"list(space:shapeForSegment(-100, 200, 100, 200))", ""},
		{"list(space:shapeForPoint(15, 100))", "B"},
	};
	for (const Case& c : cases) EXPECT_EQ(String(c.mQuery), c.mExpected) << c.mQuery;

	// Layers must share a bit; a shape of the query's non-zero group is skipped.
	ASSERT_EQ(Run("A:setLayers(1) B:setLayers(2) A:setGroup(7)"), 0);
	EXPECT_EQ(String("list(space:shapeListForRect(-10, 90, 25, 110, 1))"), "A");
	EXPECT_EQ(String("list(space:shapeListForRect(-10, 90, 25, 110, 2))"), "B");
	EXPECT_EQ(String("list(space:shapeListForRect(-10, 90, 25, 110, -1, 7))"), "B");
	EXPECT_EQ(Set(String("list(space:shapeListForRect(-10, 90, 25, 110))")), Set("A,B"));

	// The segment hit: fraction and the surface normal facing the segment's start.
	std::vector<double> hit = Numbers("select(2, space:shapeForSegment(-100, 100, 100, 100))");
	ASSERT_EQ(hit.size(), 3u);
	EXPECT_NEAR(hit[0], 95.0 / 200.0, 1e-4);
	EXPECT_NEAR(hit[1], -1.0, 1e-4);
	EXPECT_NEAR(hit[2], 0.0, 1e-4);
}

TEST_F(CpSpaceTest, ArbiterNormalAndImpulseFollowTheHandlerOrder) {
	// The same pair in both registrations: the normal always points from shape A (type 1,
	// the ground) to shape B (the ball), and the impulse on B pushes along it.
	for (const char* types : {"1, 2", "2, 1"}) {
		SCOPED_TRACE(types);
		ASSERT_EQ(Run(std::string("space:setCollisionHandler(") + types + R"lua(, KOVACpSpace.PRE_SOLVE + KOVACpSpace.POST_SOLVE,
			function(p, a, b, arbiter)
				if p == KOVACpSpace.PRE_SOLVE then nx, ny = arbiter:getContactNormal(0) depth = arbiter:getContactDepth(0)
				else jx, jy = arbiter:getTotalImpulse() fx, fy = arbiter:getTotalImpulseWithFriction() end
				kept = arbiter
			end)
			body = ball(0, 10, 5)
		)lua"), 0);
		Step(60);
		EXPECT_NEAR(Number("nx"), 0.0, 1e-4);
		EXPECT_NEAR(Number("ny"), 1.0, 1e-4);
		EXPECT_LE(Number("depth"), 0.0);
		EXPECT_GT(Number("jy"), 0.0);
		EXPECT_NEAR(Number("fy"), Number("jy"), 1e-3);
		// Outside its handler the arbiter answers nothing.
		EXPECT_EQ(Number("select('#', kept:countContacts())"), 0.0);
		ASSERT_EQ(Run("body:setRemoveFlag(2) space:setCollisionHandler(1, 2)"), 0);
		Step(1);
	}
}

TEST_F(CpSpaceTest, FlaggedBodiesLeaveAfterTheNextStep) {
	ASSERT_EQ(Run("body, shape = ball(0, 50, 5) keep = ball(40, 50, 5) body:setRemoveFlag(KOVACpBody.REMOVE_BODY_AND_SHAPES)"), 0);
	KOVACpBody* body = Global<KOVACpBody>("body");
	Step(1);  // the space's first tick after starting (no time passes: no physics step)
	EXPECT_EQ(String("tostring(body:isRogue())"), "true");
	EXPECT_EQ(Number("select('#', space:shapeListForPoint(select(1, body:getPos()), select(2, body:getPos())))"), 0.0);
	EXPECT_EQ(body->GetRemoveFlag(), KOVACpBody::NONE);
	EXPECT_EQ(String("tostring(keep:isRogue())"), "false");
	// Plain REMOVE_BODY of a dynamic body takes its shapes and constraints along: the
	// library keeps none of them without the body. One log line says so.
	ASSERT_EQ(Run(R"lua(
		anchor = ball(80, 50, 5)
		pin = KOVACpConstraint.newPinJoint(keep, anchor, 0, 0, 0, 0)
		space:insertPrim(pin)
		keep:setRemoveFlag(KOVACpBody.REMOVE_BODY)
	)lua"), 0);
	testing::internal::CaptureStdout();
	Step(1);
	std::string log = testing::internal::GetCapturedStdout();
	EXPECT_EQ(Space()->GetPrimCount(), 3u);  // the ground, anchor and its shape
	EXPECT_NE(log.find("left the space with its 1 shape(s) and 1 constraint(s)"), std::string::npos) << log;
	EXPECT_EQ(log.find("left the space", log.find("left the space") + 1), std::string::npos) << log;
}

// From the binding that let the library clear forces after each step: a held force of 10 on
// a mass of 1 gave a speed of 0.167 after a second, not 10, and getForce read 0.
TEST_F(CpSpaceTest, ForcesAndTorquesStayUntilReset) {
	ASSERT_EQ(Run(R"lua(
		space:setGravity(0, 0)
		body = ball(0, 500, 5)
		body:setForce(10, 0)
		body:setTorque(2)
	)lua"), 0);
	Step(61);  // the first tick after starting moves nothing
	EXPECT_NEAR(Numbers("body:getVel()")[0], 10.0, 1e-3);
	EXPECT_EQ(Numbers("body:getForce()"), (std::vector<double>{10.0, 0.0}));
	EXPECT_NEAR(Number("body:getTorque()"), 2.0, 1e-6);
	double w = Number("body:getAngVel()");
	EXPECT_NEAR(w, 2.0 / Number("body:getMoment()"), 1e-3);
	ASSERT_EQ(Run("body:resetForces()"), 0);
	Step(30);
	EXPECT_NEAR(Numbers("body:getVel()")[0], 10.0, 1e-3);
	EXPECT_NEAR(Number("body:getAngVel()"), w, 1e-6);
	EXPECT_EQ(Numbers("body:getForce()"), (std::vector<double>{0.0, 0.0}));
}

TEST_F(CpSpaceTest, AChildTransformFollowsItsBody) {
	ASSERT_EQ(Run(R"lua(
		body = ball(0, 50, 5)
		body:setAngVel(1)
		child = KOVATransform.new()
		child:setParent(body)
		child:setLoc(10, 0)
	)lua"), 0);
	Step(30);
	std::vector<double> pos = Numbers("body:getPos()");
	double angle = Number("body:getAngle()");
	std::vector<double> world = Numbers("child:getWorldLoc()");
	ASSERT_EQ(world.size(), 3u);
	EXPECT_NEAR(world[0], pos[0] + 10.0 * std::cos(angle), 1e-3);
	EXPECT_NEAR(world[1], pos[1] + 10.0 * std::sin(angle), 1e-3);
}

TEST_F(CpSpaceTest, SleepingBodiesStayPutAndWakeOnDemand) {
	ASSERT_EQ(Run("space:setSleepTimeThreshold(0.2) body = ball(0, 6, 5)"), 0);
	Step(240);
	EXPECT_EQ(String("tostring(body:isSleeping())"), "true");
	ASSERT_EQ(Run("body:activate()"), 0);
	EXPECT_EQ(String("tostring(body:isSleeping())"), "false");
	ASSERT_EQ(Run("body:sleep()"), 0);
	EXPECT_EQ(String("tostring(body:isSleeping())"), "true");
	ASSERT_EQ(Run("other = ball(30, 6, 5) other:sleepWithGroup(body)"), 0);
	EXPECT_EQ(String("tostring(other:isSleeping())"), "true");
	ASSERT_EQ(Run("space:activateShapesTouchingShape(ground)"), 0);
	EXPECT_EQ(String("tostring(body:isSleeping())"), "false");
}

} // namespace
