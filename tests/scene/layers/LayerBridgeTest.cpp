// LayerBridgeTest.cpp: the layer bridge's weak links: set by init only with the right
// classes, scheduling the bridge, and emptied by the update after their object is collected.
// What it carries is drawn and read back in LayerDrawTest.
#include "SceneRig.h"
#include <core/registry/KOVAObjectBase.h>
#include <scene/layers/KOVALayer.h>
#include <scene/layers/KOVALayerBridge.h>

namespace {

void CollectGarbage() { ASSERT_EQ(TestLua::Run("collectgarbage('collect') collectgarbage('collect')"), 0); }

} // namespace

TEST(LayerBridgeTest, InitSetsLinksOnlyWithTheRightClasses) {
	SceneRig rig;
	rig.Exec(R"(
		bridge = KOVALayerBridge.new()
		watched = KOVATransform.new()
		src = KOVALayer.new()
		dst = KOVALayer.new()
		bridge:init(watched, src, KOVATransform.new())   -- third is not a layer
	)");
	KOVALayerBridge* bridge = SceneRig::Global<KOVALayerBridge>("bridge");
	ASSERT_NE(bridge, nullptr);
	EXPECT_EQ(bridge->GetTransform(), nullptr);
	EXPECT_EQ(bridge->GetSourceLayer(), nullptr);
	EXPECT_EQ(bridge->GetDestLayer(), nullptr);

	rig.Exec("bridge:init(watched, src, dst)");
	EXPECT_EQ(bridge->GetTransform(), SceneRig::Global<KOVATransformBase>("watched"));
	EXPECT_EQ(bridge->GetSourceLayer(), SceneRig::Global<KOVALayer>("src"));
	EXPECT_EQ(bridge->GetDestLayer(), SceneRig::Global<KOVALayer>("dst"));
	EXPECT_EQ(bridge->GetUpdateState(), KOVANode::STATE_SCHEDULED);

	// Each watched object's changes reach the bridge through a dependency link.
	SceneRig::Update();
	EXPECT_EQ(bridge->GetUpdateState(), KOVANode::STATE_IDLE);
	for (const char* name : {"watched", "src", "dst"}) {
		KOVANode* watched = SceneRig::Global<KOVANode>(name);
		bool linked = false;
		for (KOVANodeLink* link = watched->GetPushLinks(); link; link = link->mNextInSource) {
			linked = linked || (link->mDestNode == bridge && link->IsDependency());
		}
		EXPECT_TRUE(linked) << name;
	}
	rig.Exec("watched:setLoc(5, 0)");
	SceneRig::Update();

	// Layers without viewports or cameras show their world as it is: the bridge carries the
	// watched transform's matrix unchanged.
	EXPECT_EQ(bridge->ModelToWorldMatrix().m[USMetaAffine3D<float>::C3_R0], 5.0f);
}

TEST(LayerBridgeTest, LinkIsClearedAfterItsLayerIsCollected) {
	SceneRig rig;
	rig.Exec(R"(
		bridge = KOVALayerBridge.new()
		watched = KOVATransform.new()
		src = KOVALayer.new()
		dst = KOVALayer.new()
		bridge:init(watched, src, dst)
	)");
	KOVALayerBridge* bridge = SceneRig::Global<KOVALayerBridge>("bridge");
	KOVALayer* src = SceneRig::Global<KOVALayer>("src");
	SceneRig::Update();

	// An observer of our own on the source layer's canary: its count tells whether the
	// bridge still holds its weak reference.
	KOVAWeakPtr<KOVALayer> observer(src);
	KOVACanary* canary = src->GetCanary();
	ASSERT_NE(canary, nullptr);
	EXPECT_EQ(canary->mTotal, 2u) << "the bridge's weak reference and ours";

	rig.Exec("src = nil");
	CollectGarbage();
	// Read through const: a non-const read would release our own reference.
	EXPECT_EQ(static_cast<const KOVAWeakPtr<KOVALayer>&>(observer).Get(), nullptr) << "collected: weak links keep nothing alive";
	EXPECT_FALSE(canary->HasOwner());
	EXPECT_EQ(canary->mTotal, 2u) << "the bridge has not looked yet";

	// The destroyed layer's node link went with it; the bridge is scheduled by hand here.
	bridge->RequestUpdate();
	SceneRig::Update();
	EXPECT_EQ(canary->mTotal, 1u) << "the update released the source link";
	EXPECT_EQ(bridge->GetSourceLayer(), nullptr);
	EXPECT_NE(bridge->GetTransform(), nullptr) << "the link before it stays";
	EXPECT_NE(bridge->GetDestLayer(), nullptr) << "the link after it stays";

	// The bridge itself can go with its links in place.
	rig.Exec("bridge = nil watched = nil dst = nil");
	CollectGarbage();
}
