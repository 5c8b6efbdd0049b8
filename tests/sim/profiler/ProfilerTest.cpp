// ProfilerTest.cpp: the profiler's enable count and context slots, report locking, and the
// scope tree's frames, statistics, ordering and idle removal.
#include <support/TestContext.h>
#include <core/registry/KOVAGlobals.h>
#include <sim/profiler/KOVAProfiler.h>
#include <sim/profiler/KOVAScopeTree.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Visit {
	std::string name;
	uint32_t depth;
};

// Visitor for Traverse; data must point to a vector of Visit. It appends, so a caller that reuses
// the vector clears it first, and it returns 0 to let the walk go on.
int Record(KOVAScopeStat& record, void* data) {
	static_cast<std::vector<Visit>*>(data)->push_back({record.mName.GetText(), record.mDepth});
	return 0;
}

// One frame: each listed scope (child of the root) entered once with its duration.
void Frame(KOVAScopeTree& tree, const std::vector<std::pair<const char*, uint32_t>>& scopes) {
	tree.BeginFrame();
	for (const auto& s : scopes) {
		// AffirmScope returns the existing child or makes one, so repeated frames gather samples
		// in the same record. Affirming alone does not count as entering: scopes not entered in a
		// frame grow idle.
		KOVAScopeStat& record = tree.AffirmScope(tree.GetRoot(), USHashedString(s.first));
		KOVAScopeTree::EnterScope(record);
		KOVAScopeTree::AddDuration(record, s.second);
	}
	tree.EndFrame();
}

} // namespace

TEST(ProfilerTest, EnableCountNeverGoesBelowZero) {
	TestContext ctx(TestSubsystems::CORE_SIM);
	KOVAProfiler& profiler = KOVAProfiler::Get();
	EXPECT_EQ(profiler.ContextCount(), 0u) << "off after start-up";
	profiler.Enable(true);
	profiler.Enable(true);
	profiler.Enable(false);
	profiler.Enable(false);
	// One disable more than there were enables. If the count fell to -1 here, the single
	// Enable(true) below would only bring it back to 0 and profiling would stay off.
	profiler.Enable(false);
	EXPECT_EQ(profiler.GetEnableCount(), 0);
	EXPECT_EQ(profiler.ContextCount(), 0u);
	profiler.Enable(true);
	EXPECT_TRUE(profiler.IsEnabled());
	EXPECT_EQ(profiler.ContextCount(), 1u) << "the main context";
}

TEST(ProfilerTest, ReportsAreLentOnlyWhenRecorded) {
	TestContext ctx(TestSubsystems::CORE_SIM);
	KOVAProfiler& profiler = KOVAProfiler::Get();
	// A context can be added while profiling is off. It still gets index 1, since index 0 belongs
	// to the main context, which is counted only once profiling is enabled.
	KOVAProfilerContext* worker = profiler.AddContext("worker");
	ASSERT_NE(worker, nullptr);
	EXPECT_EQ(profiler.LockReport(0), nullptr) << "profiling off";

	profiler.Enable(true);
	EXPECT_EQ(profiler.ContextCount(), 2u);
	EXPECT_EQ(profiler.LockReport(0), nullptr) << "main records nothing";
	EXPECT_EQ(profiler.LockReport(1), nullptr) << "nor does the worker yet";
	EXPECT_EQ(profiler.LockReport(2), nullptr) << "no third context";
	// Unlocking an index without a context must do nothing; the locks on index 1 below still have
	// to work.
	profiler.UnlockReport(2);

	worker->SetRecording(true);
	EXPECT_EQ(profiler.LockReport(1), nullptr) << "recording, but the frame is empty";
	// Stands in for a recorded scope: LockReport lends a report only if the context is recording
	// and its current frame has entries.
	worker->GetCurrentFrame().mEntryCount = 1;
	KOVAScopeTree* report = profiler.LockReport(1);
	ASSERT_NE(report, nullptr);
	EXPECT_STREQ(report->GetName().GetText(), "worker");
	EXPECT_TRUE(worker->IsReportInUse());
	// Each successful LockReport needs its UnlockReport; until then the report counts as in use.
	profiler.UnlockReport(1);
	EXPECT_FALSE(worker->IsReportInUse());
	// The report lock was released: it can be taken again.
	ASSERT_NE(profiler.LockReport(1), nullptr);
	profiler.UnlockReport(1);

	// Main and worker take two slots and these six fill the rest. The shared name does not merge
	// them: each call uses up a slot.
	for (int i = 0; i < 6; ++i) EXPECT_NE(profiler.AddContext("more"), nullptr);
	EXPECT_EQ(profiler.AddContext("ninth"), nullptr) << "eight slots";
}

TEST(ProfilerTest, ScopeTreeStatisticsAndOrder) {
	KOVAScopeTree tree("main");
	KOVAScopeStat& root = tree.GetRoot();
	// Two frames: "draw" costs more than "step" on average.
	Frame(tree, {{"step", 100}, {"draw", 300}});
	Frame(tree, {{"step", 200}, {"draw", 500}});

	std::vector<Visit> visits;
	tree.Traverse(Record, &visits);
	ASSERT_EQ(visits.size(), 3u);
	EXPECT_EQ(visits[0].name, "_root");
	EXPECT_EQ(visits[1].name, "step") << "ordered by the averages before this walk: all 0, order kept";
	EXPECT_EQ(visits[1].depth, 1u);

	KOVAScopeStat* draw = root.FindChild(USHashedString("draw"));
	KOVAScopeStat* step = root.FindChild(USHashedString("step"));
	// Index 0 is the newest sample and older ones move up, so the 300 of the first frame is now at
	// index 1.
	EXPECT_EQ(draw->mSamples[0], 500u);
	EXPECT_EQ(draw->mSamples[1], 300u);
	EXPECT_EQ(draw->mMinimum, 300u);
	EXPECT_EQ(draw->mMaximum, 500u);
	// (300 + 500) / 2 = 400, times 0.01 gives 4.0; for step, (100 + 200) / 2 = 150 gives 1.5. Only
	// the two samples taken so far count, not the empty rest of the array.
	EXPECT_FLOAT_EQ(draw->mAverage, 4.0f) << "0.01 of the mean of the samples";
	EXPECT_FLOAT_EQ(step->mAverage, 1.5f);
	// 200 + 500 from the last frame only; the 400 of the first frame is not carried over. The
	// shares below use the same durations.
	EXPECT_EQ(root.mDuration, 700u) << "durations add to the parent";
	EXPECT_FLOAT_EQ(draw->mShareOfParent, 500.0f / 700.0f);
	EXPECT_FLOAT_EQ(step->mShareOfRoot, 200.0f / 700.0f);

	// The next frame's walk orders by those averages: largest first.
	Frame(tree, {{"step", 200}, {"draw", 500}});
	visits.clear();
	tree.Traverse(Record, &visits);
	ASSERT_EQ(visits.size(), 3u);
	EXPECT_EQ(visits[1].name, "draw");
	EXPECT_EQ(visits[2].name, "step");
	// The walk relinks the child list itself, so the new order stays in the tree and is not just
	// the order of the visits.
	EXPECT_EQ(root.mFirstChild, draw);
	EXPECT_EQ(root.mLastChild, step);
	const float drawAverage = draw->mAverage;

	// The statistics are computed once per frame: a second walk changes no average.
	tree.Traverse(Record, &visits);
	EXPECT_FLOAT_EQ(draw->mAverage, drawAverage);

	// A visitor can stop the walk.
	int seen = 0;
	// The counter travels through data because a lambda with captures could not become a plain
	// function pointer. Of the three scopes, the last is never reached.
	tree.Traverse([](KOVAScopeStat&, void* data) { return ++*static_cast<int*>(data) == 2 ? KOVAScopeTree::STOP : 0; }, &seen);
	EXPECT_EQ(seen, 2);
}

TEST(ProfilerTest, IdleScopesLeaveAfterThirtyTwoFrames) {
	KOVAScopeTree tree("main", 1);
	KOVAScopeStat& root = tree.GetRoot();
	Frame(tree, {{"once", 10}, {"child", 5}});
	// This reference is good only while the scope is in the tree. Do not use it after the removal
	// below, when the record has been pooled or deleted.
	KOVAScopeStat& once = *root.FindChild(USHashedString("once"));
	tree.AffirmScope(once, USHashedString("grandchild"));
	EXPECT_EQ(once.mFirstChild->mDepth, 2u);

	// The first frame entered "once", so these 31 frames bring its idle count to 31, and the next
	// one reaches 32 and removes it. No Traverse is needed for that.
	for (int i = 0; i < 31; ++i) Frame(tree, {{"child", 5}});
	EXPECT_NE(root.FindChild(USHashedString("once")), nullptr) << "idle 31 frames";
	Frame(tree, {{"child", 5}});
	EXPECT_EQ(root.FindChild(USHashedString("once")), nullptr) << "idle 32 frames";
	EXPECT_EQ(root.mChildCount, 1u);
	// Two records leave, "once" and its grandchild, but the pool was created with a size of 1.
	EXPECT_EQ(tree.GetPoolCount(), 1u) << "the pool keeps its size; the rest is deleted";

	// Samples shift only for entered scopes; unentered ones keep theirs.
	KOVAScopeStat& child = *root.FindChild(USHashedString("child"));
	// "child" was entered in 1 + 31 + 1 = 33 frames, enough to fill index 31.
	EXPECT_EQ(child.mSamples[31], 5u);
	// An empty frame: "child" is not entered, so no zero is pushed into its samples and only its
	// idle count grows.
	tree.BeginFrame();
	tree.EndFrame();
	EXPECT_EQ(child.mSamples[0], 5u);
	EXPECT_EQ(child.mIdleFrames, 1u);
}
