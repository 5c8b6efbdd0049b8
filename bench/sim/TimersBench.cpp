// TimersBench.cpp: the per-step cost of many ease drivers (their ticks plus the node
// updates they cause), of linking one driver to many nodes, and of sampling a long key curve.
#include <aku/AKU.h>
#include <core/math/USEaseCurve.h>
#include <sim/actions/KOVAActionMgr.h>
#include <sim/animation/KOVAAnimCurve.h>
#include <sim/animation/KOVAEaseDriver.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

class BenchNode : public KOVANode {
public:
	float mAttrs[3] = {};
	bool AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) override {
		uint32_t index = UnpackAttrID<BenchNode>(attrID);
		if (index >= 3) return false;
		mAttrs[index] = attr.ApplyFloat(mAttrs[index], op, KOVAAttrRecord::ATTR_READ_WRITE);
		return true;
	}
};

} // namespace

// state.range(0) drivers, each easing three attributes of its own node, looping forever.
static void BM_EaseDriversStep(benchmark::State& state) {
	AKUNewContext();
	KOVAActionMgr* actions = KOVAActionMgr::GetPtr();
	KOVANodeMgr* nodes = KOVANodeMgr::GetPtr();
	std::vector<KOVAObjectBase*> held;
	for (int64_t i = 0; i < state.range(0); ++i) {
		BenchNode* node = new BenchNode();
		node->AddRef();
		KOVAEaseDriver* driver = new KOVAEaseDriver();
		driver->AddRef();
		driver->ResizeLinks(3);
		for (uint32_t a = 0; a < 3; ++a) {
			driver->LinkToValue(a, node, KOVANode::PackAttrID<BenchNode>(a), 10.0f, USEaseCurve::SMOOTH);
		}
		driver->SetMode(KOVATimer::LOOP);
		driver->SetSpanLength(2.0f);
		driver->StartUnderRoot();
		held.push_back(node);
		held.push_back(driver);
	}
	actions->RunPasses(1.0f / 60.0f);  // first updates (step 0)
	nodes->RunQueue();
	for (auto _ : state) {
		actions->RunPasses(1.0f / 60.0f);
		nodes->RunQueue();
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
	for (KOVAObjectBase* object : held) object->DropRef();
	AKUShutdown();
}
BENCHMARK(BM_EaseDriversStep)->Arg(10000)->Unit(benchmark::kMillisecond);

// One driver's state.range(0) links relinked, each to another of state.range(0) distinct nodes
// (a slot freed and taken per link): the time per link stays flat as the count grows.
static void BM_EaseDriverRelink(benchmark::State& state) {
	AKUNewContext();
	uint32_t count = (uint32_t)state.range(0);
	std::vector<BenchNode*> nodes;
	for (uint32_t i = 0; i < count; ++i) {
		nodes.push_back(new BenchNode());
		nodes.back()->AddRef();
	}
	KOVAEaseDriver* driver = new KOVAEaseDriver();
	driver->AddRef();
	driver->ResizeLinks(count);
	uint32_t shift = 0;
	for (auto _ : state) {
		++shift;
		for (uint32_t i = 0; i < count; ++i) {
			driver->LinkToValue(i, nodes[(i + shift) % count], KOVANode::PackAttrID<BenchNode>(0), 1.0f, USEaseCurve::LINEAR);
		}
	}
	state.SetItemsProcessed(state.iterations() * count);
	driver->DropRef();
	for (BenchNode* node : nodes) node->DropRef();
	AKUShutdown();
}
BENCHMARK(BM_EaseDriverRelink)->Arg(1000)->Arg(8000)->Arg(64000)->Unit(benchmark::kMicrosecond);

// ValueAt on a curve of state.range(0) keys, times spread over (and beyond) the keys.
static void BM_CurveValueAt(benchmark::State& state) {
	AKUNewContext();
	KOVAAnimCurve* curve = new KOVAAnimCurve();
	curve->AddRef();
	uint32_t count = (uint32_t)state.range(0);
	curve->ReserveKeys(count);
	for (uint32_t i = 0; i < count; ++i) curve->SetKey(i, (float)i, (float)(i % 7), USEaseCurve::SMOOTH, 1.0f);
	curve->SetWrapMode(KOVAAnimCurveBase::WRAP);
	float t = 0.0f;
	float sum = 0.0f;
	for (auto _ : state) {
		sum += curve->ValueAt(t);
		t += 1.37f;
		if (t > 2.0f * count) t -= 2.0f * count;
	}
	benchmark::DoNotOptimize(sum);
	state.SetItemsProcessed(state.iterations());
	curve->DropRef();
	AKUShutdown();
}
BENCHMARK(BM_CurveValueAt)->Arg(1000);
