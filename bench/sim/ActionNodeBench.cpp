// ActionNodeBench.cpp: the per-step cost of the action tree and the node update queue.
// RunPasses over 10,000 leaf actions and over a deep chain (time per action per step, and
// heap allocations per step, which should be 0); RequestUpdate + RunQueue over 10,000 nodes
// in chains of depth 1, 10 and 100.
#include <aku/AKU.h>
#include <sim/actions/KOVAAction.h>
#include <sim/actions/KOVAActionMgr.h>
#include <sim/nodes/KOVANode.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

// Counts every operator new in the process, so a benchmark can report allocations per step.
// The replacements pair malloc with free; the compiler's pairing check cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<uint64_t> sAllocations{0};

void* operator new(size_t size) {
	sAllocations.fetch_add(1, std::memory_order_relaxed);
	if (void* block = std::malloc(size ? size : 1)) return block;
	throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }

namespace {

/// An action with work that never runs out and an empty tick.
class BusyAction : public KOVAAction {
public:
	bool IsFinished() override { return false; }
};

/// A node with one read-write float attribute.
class FloatNode : public KOVANode {
public:
	float mValue = 0.0f;
	static uint32_t Id() { return PackAttrID<FloatNode>(0); }
	bool AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) override {
		if (UnpackAttrID<FloatNode>(attrID) != 0) return false;
		mValue = attr.ApplyFloat(mValue, op, KOVAAttrRecord::ATTR_READ_WRITE);
		return true;
	}
};

void ReportPerAction(benchmark::State& state, uint64_t actions, uint64_t allocations) {
	state.SetItemsProcessed((int64_t)(state.iterations() * actions));
	state.counters["per_action"] = benchmark::Counter((double)actions,
		benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	state.counters["allocs_per_step"] = (double)allocations / (double)state.iterations();
}

void BM_RunPassesLeaves(benchmark::State& state) {
	AKUNewContext();
	KOVAActionMgr& mgr = KOVAActionMgr::Get();
	KOVAAction* root = mgr.GetRootAction();
	const int count = (int)state.range(0);
	for (int i = 0; i < count; ++i) (new BusyAction())->SetParentAction(root);
	mgr.RunPasses(0.0f);  // first updates
	uint64_t before = sAllocations.load();
	for (auto _ : state) mgr.RunPasses(1.0f / 60.0f);
	ReportPerAction(state, (uint64_t)count, sAllocations.load() - before);
	AKUShutdown();
}
BENCHMARK(BM_RunPassesLeaves)->Arg(10000);

void BM_RunPassesDeep(benchmark::State& state) {
	AKUNewContext();
	KOVAActionMgr& mgr = KOVAActionMgr::Get();
	KOVAAction* parent = mgr.GetRootAction();
	const int depth = (int)state.range(0);
	for (int i = 0; i < depth; ++i) {
		KOVAAction* child = new BusyAction();
		child->SetParentAction(parent);
		parent = child;
	}
	mgr.RunPasses(0.0f);
	uint64_t before = sAllocations.load();
	for (auto _ : state) mgr.RunPasses(1.0f / 60.0f);
	ReportPerAction(state, (uint64_t)depth, sAllocations.load() - before);
	AKUShutdown();
}
BENCHMARK(BM_RunPassesDeep)->Arg(1000);

void BM_NodeQueueChains(benchmark::State& state) {
	AKUNewContext();
	KOVANodeMgr& mgr = KOVANodeMgr::Get();
	const int depth = (int)state.range(0);
	const int total = 10000;
	std::vector<FloatNode*> nodes;
	std::vector<FloatNode*> heads;
	for (int i = 0; i < total; ++i) {
		FloatNode* node = new FloatNode();
		node->AddRef();
		if (i % depth == 0) {
			heads.push_back(node);
		} else {
			node->LinkAttribute(FloatNode::Id(), nodes.back(), FloatNode::Id());
		}
		nodes.push_back(node);
	}
	mgr.RunQueue();
	uint64_t before = sAllocations.load();
	for (auto _ : state) {
		for (FloatNode* head : heads) {
			head->mValue += 1.0f;
			head->RequestUpdate();
		}
		mgr.RunQueue();
	}
	state.SetItemsProcessed((int64_t)(state.iterations() * total));
	state.counters["per_node"] = benchmark::Counter((double)total,
		benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	state.counters["allocs_per_step"] = (double)(sAllocations.load() - before) / (double)state.iterations();
	if (nodes.back()->mValue <= 0.0f) state.SkipWithError("values did not move along the chains");
	for (FloatNode* node : nodes) node->DropRef();
	AKUShutdown();
}
BENCHMARK(BM_NodeQueueChains)->Arg(1)->Arg(10)->Arg(100);

} // namespace
