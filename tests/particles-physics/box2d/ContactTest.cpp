// ContactTest.cpp: collision handlers as falling boxes call them (phases, order, masks, the
// arbiter's values), a pre-solve handler switching its contact off, filters, and chains that
// collide on both sides.
#include "Box2DRig.h"
#include <particles-physics/box2d/KOVABox2DBody.h>
#include <particles-physics/box2d/KOVABox2DFixture.h>

namespace {

// Two boxes fall onto a ground box; every handler call is recorded as
// {phase, own name, other name, normal impulse, tangent impulse, normal y}.
const char* kFallingBoxes = R"(
	world = KOVABox2DWorld.new()
	world:setUnitsToMeters(0.5)
	world:setGravity(0, -20)
	ground = world:addBody(KOVABox2DBody.STATIC, 0, 0)
	groundFix = ground:addRect(-20, -2, 20, 0)
	names = { [groundFix] = "ground" }
	calls = {}
	function record(phase, me, other, arbiter)
		local nx, ny = arbiter:getContactNormal()
		calls[#calls + 1] = { phase, names[me], names[other], arbiter:getNormalImpulse(), arbiter:getTangentImpulse(), ny }
	end
	function addBox(name, x, y)
		local b = world:addBody(KOVABox2DBody.DYNAMIC, x, y)
		local f = b:addRect(-1, -1, 1, 1)
		f:setDensity(1)
		b:resetMassData()
		names[f] = name
		f:setCollisionHandler(record, KOVABox2DArbiter.ALL)
		return b, f
	end
	function count(phase, name)
		local n = 0
		for _, c in ipairs(calls) do if c[1] == phase and (not name or c[2] == name) then n = n + 1 end end
		return n
	end
)";

} // namespace

using ContactTest = Box2DRig;

TEST_F(ContactTest, FallingBoxesCallTheirHandlersByPhase) {
	ASSERT_EQ(Run(kFallingBoxes), 0);
	ASSERT_EQ(Run(R"(
		a, fa = addBox("a", -5, 2)
		b, fb = addBox("b", 5, 6)
		groundFix:setCollisionHandler(record, KOVABox2DArbiter.BEGIN)
	)"), 0);
	Step("world", 90);
	EXPECT_EQ(AKUGetScriptErrorCount(), 0u);

	// One BEGIN per new contact for each side; the ground's mask takes BEGIN only.
	EXPECT_EQ(Number("count(KOVABox2DArbiter.BEGIN, 'a')"), 1);
	EXPECT_EQ(Number("count(KOVABox2DArbiter.BEGIN, 'b')"), 1);
	EXPECT_EQ(Number("count(KOVABox2DArbiter.BEGIN, 'ground')"), 2);
	for (const char* phase : {"END", "PRE_SOLVE", "POST_SOLVE"}) {
		EXPECT_EQ(Number(std::string("count(KOVABox2DArbiter.") + phase + ", 'ground')"), 0) << phase;
	}
	EXPECT_GT(Number("count(KOVABox2DArbiter.PRE_SOLVE, 'a')"), 10);
	EXPECT_GT(Number("count(KOVABox2DArbiter.POST_SOLVE, 'a')"), 10);
	EXPECT_EQ(Number("count(KOVABox2DArbiter.END)"), 0);

	// For one contact fixture A's handler runs first, then B's; each gets itself second.
	KOVABox2DFixture* fa = Object<KOVABox2DFixture>("fa");
	b2Contact* contact = Object<KOVABox2DWorld>("world")->GetB2World()->GetContactList();
	while (contact && KOVABox2DFixture::FromFixture(contact->GetFixtureA()) != fa &&
	       KOVABox2DFixture::FromFixture(contact->GetFixtureB()) != fa) {
		contact = contact->GetNext();
	}
	ASSERT_NE(contact, nullptr);
	std::string first = KOVABox2DFixture::FromFixture(contact->GetFixtureA()) == fa ? "a" : "ground";
	EXPECT_TRUE(Bool("(function(first) for i, c in ipairs(calls) do "
	                 "if c[1] == KOVABox2DArbiter.BEGIN and (c[2] == 'a' or c[3] == 'a') then "
	                 "local n = calls[i + 1] "
	                 "return c[2] == first and n[1] == c[1] and n[2] == c[3] and n[3] == c[2] end end end)('" +
	                 first + "')"));

	// At BEGIN no impulse yet; POST_SOLVE reports the sums ÷ u, and the normal between
	// the two bodies (vertical here).
	EXPECT_TRUE(Bool(R"((function()
		local post = 0
		for _, c in ipairs(calls) do
			if c[1] == KOVABox2DArbiter.BEGIN and (c[4] ~= 0 or c[5] ~= 0) then return false end
			if c[1] == KOVABox2DArbiter.POST_SOLVE then
				if math.abs(math.abs(c[6]) - 1) > 1e-4 then return false end
				post = math.max(post, c[4])
			end
		end
		return post > 0
	end)())"));

	// Resting under gravity the normal impulse per step carries the weight, m·g·dt ÷ u
	// (g = 20 script units = 10 m/s²; u = 0.5).
	ASSERT_EQ(Run("calls = {} a:setAwake(true)"), 0);
	Step("world", 1);
	double mass = Number("a:getMass()");
	EXPECT_NEAR(mass, 4.0, 1e-4);  // density 1 ÷ u² over 1 m²
	EXPECT_NEAR(Number(R"((function()
		for _, c in ipairs(calls) do
			if c[1] == KOVABox2DArbiter.POST_SOLVE and c[2] == 'a' then return c[4] end
		end
	end)())"), mass * 10.0 * STEP / 0.5, 0.05);

	// Lifting a box ends its contact: END on both sides.
	ASSERT_EQ(Run("a:setTransform(-5, 30)"), 0);
	Step("world", 2);
	EXPECT_EQ(Number("count(KOVABox2DArbiter.END, 'a')"), 1);
}

TEST_F(ContactTest, CategoryMaskSelectsTheOtherFixture) {
	ASSERT_EQ(Run(kFallingBoxes), 0);
	ASSERT_EQ(Run(R"(
		a, fa = addBox("a", -5, 2)
		b, fb = addBox("b", 5, 2)
		fb:setFilter(0x0004)
		local mask, group = select(2, fb:getFilter())
		assert(mask == 0xffff and group == 0, "setFilter keeps mask 0xffff and the group")
		hits = {}
		groundFix:setCollisionHandler(function(phase, me, other) hits[#hits + 1] = names[other] end,
			KOVABox2DArbiter.BEGIN, 0x0004)
	)"), 0);
	Step("world", 60);
	EXPECT_TRUE(Bool("#hits == 1 and hits[1] == 'b'"));
}

TEST_F(ContactTest, PreSolveCanSwitchItsContactOff) {
	ASSERT_EQ(Run(kFallingBoxes), 0);
	ASSERT_EQ(Run(R"(
		ghost, gf = addBox("ghost", -5, 2)
		solid, sf = addBox("solid", 5, 2)
		gf:setCollisionHandler(function(phase, me, other, arbiter) arbiter:setContactEnabled() end,
			KOVABox2DArbiter.PRE_SOLVE)
	)"), 0);
	Step("world", 60);
	EXPECT_LT(Number("select(2, ghost:getPosition())"), -3.0);   // fell through
	EXPECT_NEAR(Number("select(2, solid:getPosition())"), 1.0, 0.05);  // rests on top

	// Outside a handler the arbiter has no contact: nothing happens, nothing breaks.
	ASSERT_EQ(Run("KOVABox2DArbiter.new()"), 0);
	ASSERT_EQ(Run(R"(
		local kept
		sf:setCollisionHandler(function(phase, me, other, arbiter) kept = arbiter end, KOVABox2DArbiter.POST_SOLVE)
		keep = function() return kept end
		solid:setAwake(true)
	)"), 0);
	Step("world", 1);
	ASSERT_EQ(Run("keep():setContactEnabled(false)"), 0);
	ExpectNear(Numbers("keep():getContactNormal()", 2), {0, 0});
	EXPECT_EQ(Number("keep():getNormalImpulse()"), 0);
}

TEST_F(ContactTest, ChainsCollideOnBothSides) {
	ASSERT_EQ(Run(R"(
		world = KOVABox2DWorld.new()
		wall = world:addBody(KOVABox2DBody.STATIC, 0, 0)
		open = wall:addChain({ -10, 0, 0, 0.5, 10, 0 })
		loop = wall:addChain({ 20, -5, 30, -5, 30, 5, 20, 5 }, true)
		function ball(x, y, vy)
			local b = world:addBody(KOVABox2DBody.DYNAMIC, x, y)
			b:addCircle(0, 0, 0.5):setDensity(1)
			b:resetMassData()
			b:setLinearVelocity(0, vy)
			return b
		end
		fromAbove = ball(-5, 3, -10)
		fromBelow = ball(5, -3, 10)
		inside = ball(25, 0, 20)
		outside = ball(25, 8, -20)
	)"), 0);
	Step("world", 60);
	EXPECT_GT(Number("select(2, fromAbove:getPosition())"), 0.0);
	EXPECT_LT(Number("select(2, fromBelow:getPosition())"), 0.0);
	EXPECT_LT(Number("select(2, inside:getPosition())"), 5.0);
	EXPECT_GT(Number("select(2, outside:getPosition())"), 5.0);
	// One binding, both sides: the filter reaches both.
	ASSERT_EQ(Run("open:setFilter(2, 4, -1)"), 0);
	KOVABox2DFixture* open = Object<KOVABox2DFixture>("open");
	ASSERT_NE(open->GetTwin(), nullptr);
	EXPECT_EQ(open->GetTwin()->GetFilterData().categoryBits, 2);
	EXPECT_EQ(open->GetTwin()->GetFilterData().groupIndex, -1);
}
