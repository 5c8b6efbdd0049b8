// EaseDriverTest.cpp: the increments ease drivers add per step in each ease and play mode,
// drivers sharing an attribute, source links, links whose nodes die, the link builders used
// by eased moves, and the node's moveAttr and seekAttr.
#include "TimersRig.h"
#include <core/math/USEaseCurve.h>
#include <sim/animation/KOVAEaseDriver.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <vector>

namespace {

/// Nodes and drivers owned by the test (no Lua side), on a rig's context.
struct DriverRig : TimersRig {
	std::vector<KOVAObjectBase*> mHeld;

	~DriverRig() {
		for (KOVAObjectBase* object : mHeld) object->DropRef();
	}
	FloatNode* Node() {
		FloatNode* node = new FloatNode();
		node->AddRef();
		mHeld.push_back(node);
		return node;
	}
	/// A driver with no links, not started.
	KOVAEaseDriver* Bare() {
		KOVAEaseDriver* driver = new KOVAEaseDriver();
		driver->AddRef();
		mHeld.push_back(driver);
		return driver;
	}
	/// A started driver with one value link to node's attribute 0.
	KOVAEaseDriver* Driver(FloatNode* node, float amount, uint32_t ease, uint32_t mode, float start, float end) {
		KOVAEaseDriver* driver = new KOVAEaseDriver();
		driver->AddRef();
		mHeld.push_back(driver);
		driver->ResizeLinks(1);
		driver->LinkToValue(0, node, FloatNode::Id(0), amount, ease);
		driver->SetMode(mode);
		driver->SetSpan(start, end);
		driver->StartUnderRoot();
		return driver;
	}
};

} // namespace

TEST(EaseDriverTest, ValueLinksAddTheEasedIncrementOfEachStep) {
	struct Case {
		const char* mName;
		uint32_t mEase, mMode;
		float mStart, mEnd, mStep;
		std::vector<float> mIncrements;
	};
	const Case cases[] = {
		{"linear", USEaseCurve::LINEAR, KOVATimer::NORMAL, 0, 1, 0.25f, {2.5f, 2.5f, 2.5f, 2.5f, 0.0f}},
		{"flat", USEaseCurve::FLAT, KOVATimer::NORMAL, 0, 1, 0.25f, {0.0f, 0.0f, 0.0f, 10.0f}},
		{"smooth", USEaseCurve::SMOOTH, KOVATimer::NORMAL, 0, 1, 0.25f, {0.3125f, 4.6875f, 4.6875f, 0.3125f}},
		{"reverse runs backwards", USEaseCurve::LINEAR, KOVATimer::REVERSE, 0, 1, 0.25f, {-2.5f, -2.5f, -2.5f, -2.5f}},
		{"continue adds a cycle per wrap", USEaseCurve::LINEAR, KOVATimer::CONTINUE, 0, 1, 1.5f, {15.0f, 15.0f}},
		{"loop takes the eased amount back at a wrap", USEaseCurve::LINEAR, KOVATimer::LOOP, 0, 1, 0.75f, {7.5f, -2.5f}},
		// Progress runs from the span's start: a span [1, 3] eases 0 to 1 as well.
		{"span not at 0", USEaseCurve::LINEAR, KOVATimer::NORMAL, 1, 3, 0.5f, {2.5f, 2.5f, 2.5f, 2.5f}},
		{"step 0 applies nothing", USEaseCurve::LINEAR, KOVATimer::NORMAL, 0, 1, 0.0f, {0.0f, 0.0f}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		DriverRig rig;
		FloatNode* node = rig.Node();
		rig.Driver(node, 10.0f, c.mEase, c.mMode, c.mStart, c.mEnd);
		rig.Step(c.mStep);  // the driver's first update: step 0
		EXPECT_EQ(node->mAttrs[0], 0.0f);
		for (size_t i = 0; i < c.mIncrements.size(); ++i) {
			float before = node->mAttrs[0];
			rig.Step(c.mStep);
			EXPECT_NEAR(node->mAttrs[0] - before, c.mIncrements[i], 1e-5) << "step " << i;
		}
	}
}

TEST(EaseDriverTest, CompleteRunAddsExactlyTheAmount) {
	for (uint32_t ease = 0; ease < USEaseCurve::TOTAL_CURVES; ++ease) {
		DriverRig rig;
		FloatNode* node = rig.Node();
		rig.Driver(node, 10.0f, ease, KOVATimer::NORMAL, 0, 1);
		for (int i = 0; i < 8; ++i) rig.Step(0.15f);
		EXPECT_NEAR(node->mAttrs[0], 10.0f, 1e-5) << ease;
	}
}

TEST(EaseDriverTest, TwoDriversOnOneAttributeSum) {
	DriverRig rig;
	FloatNode* node = rig.Node();
	rig.Driver(node, 10.0f, USEaseCurve::LINEAR, KOVATimer::NORMAL, 0, 1);
	rig.Driver(node, -4.0f, USEaseCurve::LINEAR, KOVATimer::NORMAL, 0, 2);
	rig.Step(0.5f);
	std::vector<float> values;
	for (int i = 0; i < 4; ++i) {
		rig.Step(0.5f);
		values.push_back(node->mAttrs[0]);
	}
	EXPECT_EQ(values, (std::vector<float>{4.0f, 8.0f, 7.0f, 6.0f}));
}

TEST(EaseDriverTest, LinksOfMixedModesAddWhatEachAddsAlone) {
	// The curve is evaluated once per run of links sharing a mode: a change of mode between
	// links (and back), an unknown mode and FLAT must each still add their own increments.
	const uint32_t modes[] = {USEaseCurve::LINEAR, USEaseCurve::SMOOTH, USEaseCurve::SMOOTH, USEaseCurve::LINEAR,
	                          99, USEaseCurve::FLAT, USEaseCurve::BOUNCE};
	const uint32_t count = sizeof(modes) / sizeof(modes[0]);
	DriverRig rig;
	FloatNode* shared[count];
	FloatNode* alone[count];
	KOVAEaseDriver* driver = rig.Driver(rig.Node(), 0.0f, USEaseCurve::LINEAR, KOVATimer::LOOP, 0, 1);
	driver->ResizeLinks(count);
	for (uint32_t i = 0; i < count; ++i) {
		shared[i] = rig.Node();
		alone[i] = rig.Node();
		driver->LinkToValue(i, shared[i], FloatNode::Id(0), 3.0f + (float)i, modes[i]);
		rig.Driver(alone[i], 3.0f + (float)i, modes[i], KOVATimer::LOOP, 0, 1);
	}
	for (int step = 0; step < 6; ++step) {
		rig.Step(0.3f);
		for (uint32_t i = 0; i < count; ++i) {
			EXPECT_EQ(shared[i]->mAttrs[0], alone[i]->mAttrs[0]) << "link " << i << " step " << step;
		}
	}
}

TEST(EaseDriverTest, SourceLinksMoveTowardsTheSourcesCurrentValue) {
	DriverRig rig;
	FloatNode* dest = rig.Node();
	FloatNode* source = rig.Node();
	dest->mAttrs[0] = 2.0f;
	source->mAttrs[0] = 10.0f;
	KOVAEaseDriver& driver = *new KOVAEaseDriver();
	driver.AddRef();
	rig.mHeld.push_back(&driver);
	driver.ResizeLinks(1);
	driver.LinkToSourceAttr(0, dest, FloatNode::Id(0), source, FloatNode::Id(0), USEaseCurve::LINEAR);
	driver.SetMode(KOVATimer::CONTINUE);
	driver.StartUnderRoot();
	rig.Step(0.25f);
	rig.Step(0.25f);
	rig.Step(0.25f);
	EXPECT_FLOAT_EQ(dest->mAttrs[0], 6.0f);
	source->mAttrs[0] = 20.0f;  // the target moves: the blend follows it
	rig.Step(0.25f);
	EXPECT_FLOAT_EQ(dest->mAttrs[0], 15.5f);
	rig.Step(0.25f);
	EXPECT_FLOAT_EQ(dest->mAttrs[0], 20.0f);
	// After the first span every change of the source passes one to one.
	source->mAttrs[0] = 23.0f;
	rig.Step(0.25f);
	EXPECT_FLOAT_EQ(dest->mAttrs[0], 23.0f);
	driver.Halt();

	// Reversed, a source link applies nothing; without a source attribute it eases to 0.
	driver.SetMode(KOVATimer::REVERSE);
	driver.StartUnderRoot();
	rig.Step(0.25f);
	rig.Step(0.25f);
	EXPECT_FLOAT_EQ(dest->mAttrs[0], 23.0f);
	driver.Halt();
	driver.LinkToSourceAttr(0, dest, FloatNode::Id(0), source, KOVAAttrRecord::NULL_ATTR, USEaseCurve::LINEAR);
	driver.SetMode(KOVATimer::NORMAL);
	driver.StartUnderRoot();
	rig.Step(0.5f);
	rig.Step(0.5f);
	EXPECT_FLOAT_EQ(dest->mAttrs[0], 11.5f);
	rig.Step(0.5f);
	EXPECT_FLOAT_EQ(dest->mAttrs[0], 0.0f);
	EXPECT_FALSE(driver.IsAttached());
}

TEST(EaseDriverTest, LinksToDeadNodes) {
	DriverRig rig;
	FloatNode* kept = rig.Node();
	FloatNode* doomedDest = new FloatNode();
	FloatNode* doomedSource = new FloatNode();
	doomedDest->AddRef();
	doomedSource->AddRef();
	doomedSource->mAttrs[0] = 10.0f;
	kept->mAttrs[0] = 2.0f;

	KOVAEaseDriver* driver = new KOVAEaseDriver();
	driver->AddRef();
	rig.mHeld.push_back(driver);
	driver->ResizeLinks(2);
	driver->LinkToValue(0, doomedDest, FloatNode::Id(0), 5.0f, USEaseCurve::LINEAR);
	driver->LinkToSourceAttr(1, kept, FloatNode::Id(0), doomedSource, FloatNode::Id(0), USEaseCurve::LINEAR);
	driver->StartUnderRoot();
	rig.Step(0.25f);
	rig.Step(0.25f);
	rig.Step(0.25f);
	EXPECT_FLOAT_EQ(kept->mAttrs[0], 6.0f);
	// A dead destination makes its link inert; a dead source leaves a value link of
	// target - start, so the destination still lands on the last known target.
	doomedDest->DropRef();
	doomedSource->DropRef();
	rig.Step(0.25f);
	rig.Step(0.25f);
	EXPECT_FLOAT_EQ(kept->mAttrs[0], 10.0f);
	EXPECT_EQ(driver->GetLinkDest(0), nullptr);
	EXPECT_EQ(driver->GetLinkSource(1), nullptr);
}

TEST(EaseDriverTest, LinksShareNodeSlotsAndScriptsReplaceThem) {
	DriverRig rig;
	FloatNode* a = rig.Node();
	FloatNode* b = rig.Node();
	FloatNode* c = rig.Node();
	KOVAEaseDriver* driver = rig.Driver(a, 4.0f, USEaseCurve::LINEAR, KOVATimer::NORMAL, 0, 1);
	// One destination: both links of a move name one slot, held inline.
	driver->ResizeLinks(2);
	driver->LinkToValue(0, a, FloatNode::Id(0), 4.0f, USEaseCurve::LINEAR);
	driver->LinkToValue(1, a, FloatNode::Id(1), 8.0f, USEaseCurve::LINEAR);
	EXPECT_EQ(driver->GetLink(0).mDest, driver->GetLink(1).mDest);
	EXPECT_EQ(driver->GetNodeCapacity(), KOVAEaseDriver::INLINE_NODES);
	EXPECT_EQ(a->GetCanary()->mTotal - a->StrongCount(), 1u);  // one weak reference

	// Replacing links between steps: a slot no link names any more lets its node go and is
	// reused; more nodes than fit inline move the table to the heap, keeping every link.
	rig.Step(0.0f);  // the driver's first update
	rig.Step(0.5f);
	driver->LinkToSourceAttr(1, b, FloatNode::Id(1), c, FloatNode::Id(0), USEaseCurve::LINEAR);
	EXPECT_EQ(driver->GetLinkDest(0), a);
	EXPECT_EQ(driver->GetLinkDest(1), b);
	EXPECT_EQ(driver->GetLinkSource(1), c);
	driver->LinkToValue(0, b, FloatNode::Id(0), 1.0f, USEaseCurve::LINEAR);
	EXPECT_EQ(a->GetCanary()->mTotal - a->StrongCount(), 0u);
	EXPECT_EQ(b->GetCanary()->mTotal - b->StrongCount(), 1u);
	uint32_t capacity = driver->GetNodeCapacity();
	driver->LinkToValue(1, a, FloatNode::Id(1), 2.0f, USEaseCurve::LINEAR);
	EXPECT_EQ(driver->GetNodeCapacity(), capacity);  // c's slot reused
	EXPECT_EQ(c->GetCanary()->mTotal - c->StrongCount(), 0u);
	// The rest of the span adds what the new links ask for, from where the first half left.
	rig.Step(0.5f);
	EXPECT_FLOAT_EQ(a->mAttrs[0], 2.0f);
	EXPECT_FLOAT_EQ(a->mAttrs[1], 4.0f + 1.0f);
	EXPECT_FLOAT_EQ(b->mAttrs[0], 0.5f);

	// Many links with a node each, then none: the heap blocks go and the weak references too.
	driver->ResizeLinks(40);
	std::vector<FloatNode*> nodes;
	for (uint32_t i = 0; i < 40; ++i) {
		nodes.push_back(rig.Node());
		driver->LinkToSourceAttr(i, nodes.back(), FloatNode::Id(0), i ? nodes[i - 1] : a, FloatNode::Id(0), USEaseCurve::LINEAR);
	}
	for (uint32_t i = 0; i < 40; ++i) EXPECT_EQ(driver->GetLinkSource(i), i ? nodes[i - 1] : a);
	EXPECT_EQ(driver->GetLinkDest(39), nodes[39]);
	driver->ResizeLinks(0);
	EXPECT_EQ(driver->GetNodeCapacity(), KOVAEaseDriver::INLINE_NODES);
	EXPECT_EQ(nodes[20]->GetCanary()->mTotal - nodes[20]->StrongCount(), 0u);
}

/// Weak references to node (the driver's node slots that name it).
uint32_t WeakRefs(KOVANode* node) {
	return node->GetCanary() ? node->GetCanary()->mTotal - node->StrongCount() : 0;
}

// A driver names up to MAX_NODES nodes at once, and the reference gives the same number;
// a link that would name one more leaves it out until a slot is freed. (Linking used to scan
// every slot: these 65,536 links took seconds.)
TEST(EaseDriverTest, ADriverNamesUpToMaxNodesAsTheReferenceSays) {
	DriverRig rig;
	const uint32_t count = KOVAEaseDriver::MAX_NODES + 1;
	std::vector<FloatNode*> nodes;
	for (uint32_t i = 0; i < count; ++i) nodes.push_back(rig.Node());
	KOVAEaseDriver* driver = rig.Bare();
	driver->ResizeLinks(count);
	for (uint32_t i = 0; i < count; ++i) driver->LinkToValue(i, nodes[i], FloatNode::Id(0), 1.0f, USEaseCurve::LINEAR);
	uint32_t wrong = 0;
	for (uint32_t i = 0; i < KOVAEaseDriver::MAX_NODES; ++i) wrong += driver->GetLinkDest(i) != nodes[i];
	EXPECT_EQ(wrong, 0u);
	EXPECT_EQ(driver->GetNodeCapacity(), KOVAEaseDriver::MAX_NODES);
	EXPECT_EQ(driver->GetLink(count - 1).mDest, KOVAEaseDriverLink::NO_NODE);
	EXPECT_EQ(WeakRefs(nodes[count - 1]), 0u);
	// A slot freed by relinking takes the node left out; a node named again shares its slot.
	driver->LinkToValue(0, nodes[count - 1], FloatNode::Id(0), 1.0f, USEaseCurve::LINEAR);
	driver->LinkToValue(count - 1, nodes[1], FloatNode::Id(1), 1.0f, USEaseCurve::LINEAR);
	EXPECT_EQ(driver->GetLinkDest(0), nodes[count - 1]);
	EXPECT_EQ(driver->GetLink(count - 1).mDest, driver->GetLink(1).mDest);
	EXPECT_EQ(WeakRefs(nodes[0]), 0u);
	EXPECT_EQ(WeakRefs(nodes[1]), 1u);
	driver->ResizeLinks(0);

	// The setLink reference states the limit, from the same constant.
	std::ifstream page(KOVA_SOURCE_DIR "/docs/api/KOVAEaseDriver.md");
	std::stringstream text;
	text << page.rdbuf();
	std::smatch match;
	std::string content = text.str();
	ASSERT_TRUE(std::regex_search(content, match, std::regex("at most ([0-9,]+) different nodes"))) << "no limit in the reference";
	std::string number = match[1];
	number.erase(std::remove(number.begin(), number.end(), ','), number.end());
	EXPECT_EQ(std::stoul(number), KOVAEaseDriver::MAX_NODES);
}

// Random relinking against a model of the nodes each link names: the links name the nodes the
// model says (none once a node died), every live node a link names is held by exactly one
// weak reference (its links share one slot) and every other by none, through freed, reused
// and grown slots, dead nodes and new nodes made where dead ones were.
TEST(EaseDriverTest, RandomRelinkingKeepsOneSlotPerNamedNode) {
	for (uint32_t seed = 1; seed <= 20; ++seed) {
		SCOPED_TRACE(seed);
		DriverRig rig;
		std::mt19937 random(seed);
		auto below = [&](uint32_t n) { return (uint32_t)(random() % n); };
		std::vector<FloatNode*> pool(24, nullptr);  // owned here: one strong reference each
		for (FloatNode*& node : pool) {
			node = new FloatNode();
			node->AddRef();
		}
		std::vector<std::pair<FloatNode*, FloatNode*>> model;  // each link's destination and source
		KOVAEaseDriver* driver = rig.Bare();
		for (int op = 0; op < 600; ++op) {
			uint32_t kind = below(20);
			if (kind == 0) {
				uint32_t count = below(48);
				driver->ResizeLinks(count);
				model.assign(count, {nullptr, nullptr});
			} else if (kind == 1) {
				// A node dies; a new one takes its place (often at its address).
				FloatNode*& node = pool[below((uint32_t)pool.size())];
				for (auto& link : model) {
					if (link.first == node) link.first = nullptr;
					if (link.second == node) link.second = nullptr;
				}
				node->DropRef();
				node = new FloatNode();
				node->AddRef();
			} else if (!model.empty()) {
				uint32_t index = below((uint32_t)model.size());
				FloatNode* dest = pool[below((uint32_t)pool.size())];
				if (kind < 12) {
					driver->LinkToValue(index, dest, FloatNode::Id(0), 1.0f, USEaseCurve::LINEAR);
					model[index] = {dest, nullptr};
				} else {
					FloatNode* source = pool[below((uint32_t)pool.size())];
					driver->LinkToSourceAttr(index, dest, FloatNode::Id(0), source, FloatNode::Id(1), USEaseCurve::LINEAR);
					model[index] = {dest, source};
				}
			}
			ASSERT_EQ(driver->GetLinkCount(), model.size());
			for (uint32_t i = 0; i < model.size(); ++i) {
				ASSERT_EQ(driver->GetLinkDest(i), model[i].first) << "op " << op << " link " << i;
				ASSERT_EQ(driver->GetLinkSource(i), model[i].second) << "op " << op << " link " << i;
			}
			for (FloatNode* node : pool) {
				bool named = false;
				for (auto& link : model) named = named || link.first == node || link.second == node;
				ASSERT_EQ(WeakRefs(node), named ? 1u : 0u) << "op " << op;
			}
		}
		driver->ResizeLinks(0);
		for (FloatNode* node : pool) node->DropRef();
	}
}

TEST(EaseDriverTest, LinkBuildersSkipZeroDeltas) {
	DriverRig rig;
	FloatNode* node = rig.Node();
	node->mAttrs[1] = 4.0f;
	KOVAEaseDriver* driver = rig.Driver(node, 1.0f, USEaseCurve::LINEAR, KOVATimer::NORMAL, 0, 1);
	KOVALuaState state(rig.L());
	int top = lua_gettop(state);

	// Positions top+1.. hold 0, "x" (not a number: the default), nothing (the default).
	state.PushFloat(0.0f);
	state.PushString("x");
	EXPECT_EQ(driver->LinksFromDeltas(state, top + 1, node, 3, {{FloatNode::Id(0), 0.0}, {FloatNode::Id(1), 0.0}, {FloatNode::Id(2), 0.0}}), 0u);
	EXPECT_EQ(driver->GetLinkCount(), 1u);  // untouched

	EXPECT_EQ(driver->LinksFromDeltas(state, top + 1, node, 3, {{FloatNode::Id(0), 0.0}, {FloatNode::Id(1), 2.0}, {FloatNode::Id(2), 5.0}}), 2u);
	ASSERT_EQ(driver->GetLinkCount(), 2u);
	EXPECT_EQ(driver->GetLink(0).mDestAttrID, FloatNode::Id(1));
	EXPECT_EQ(driver->GetLink(0).mTarget, 2.0f);
	EXPECT_EQ(driver->GetLink(1).mDestAttrID, FloatNode::Id(2));
	EXPECT_EQ(driver->GetLink(1).mTarget, 5.0f);
	EXPECT_EQ(driver->GetLink(1).mMode, 3u);

	// Targets: delta = target - current; the current value of attribute 1 is 4.
	lua_settop(state, top);
	state.PushFloat(4.0f);
	state.PushFloat(9.0f);
	EXPECT_EQ(driver->LinksFromTargets(state, top + 1, node, 7, {{FloatNode::Id(1), 4.0, 0.0}, {FloatNode::Id(2), 1.0, 0.0}}), 1u);
	EXPECT_EQ(driver->GetLink(0).mTarget, 8.0f);
	lua_settop(state, top);

	// Indices beyond the links are ignored.
	driver->LinkToValue(5, node, FloatNode::Id(0), 1.0f, 3);
	driver->ResizeLinks(0);
	driver->LinkToValue(0, node, FloatNode::Id(0), 1.0f, 3);
	EXPECT_EQ(driver->GetLinkCount(), 0u);
}

TEST(EaseDriverTest, MoveAndSeekAttr) {
	TimersRig rig;
	rig.Exec(R"(
		n = KOVAScriptNode.new()
		n:reserveAttrs(2)
		n:setAttr(1, 3)
		move = n:moveAttr(0, 10, 1, KOVAEaseType.LINEAR)
		seek = n:seekAttr(1, 7, 2, KOVAEaseType.LINEAR)
		assert(move:getClassName() == "KOVAEaseDriver" and move:isActive())
		assert(seek:getClassName() == "KOVAEaseDriver")
	)");
	rig.Step(0.5f);
	rig.Step(0.5f);
	EXPECT_FLOAT_EQ(rig.Number("n:getAttr(0)"), 5.0f);
	EXPECT_FLOAT_EQ(rig.Number("n:getAttr(1)"), 4.0f);
	rig.Step(0.5f);
	rig.Step(0.5f);
	rig.Step(0.5f);
	EXPECT_FLOAT_EQ(rig.Number("n:getAttr(0)"), 10.0f);
	EXPECT_FLOAT_EQ(rig.Number("n:getAttr(1)"), 7.0f);
	EXPECT_FALSE(rig.Bool("move:isActive()"));

	// A length of 0 or less applies the change at once and returns nothing.
	rig.Exec(R"(
		assert(select("#", n:moveAttr(0, 2, 0)) == 0)
		assert(select("#", n:seekAttr(1, -1, -5)) == 0)
	)");
	EXPECT_FLOAT_EQ(rig.Number("n:getAttr(0)"), 12.0f);
	EXPECT_FLOAT_EQ(rig.Number("n:getAttr(1)"), -1.0f);

	// A missing attribute is reported and gives nothing.
	testing::internal::CaptureStdout();
	rig.Exec(R"(
		assert(select("#", n:moveAttr(0x3FFFFFFF, 1, 1)) == 0)
		assert(select("#", n:seekAttr(9, 1, 1)) == 0)
	)");
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("No such attribute"), std::string::npos) << out;
	EXPECT_EQ(TestLua::ErrorCount(), 0u);
}
