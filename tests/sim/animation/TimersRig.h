// TimersRig.h: a context for timer, curve and ease-driver tests: Lua chunks run in the main
// state, steps run the action passes and then the node queue (as a simulation step does),
// and a Lua helper `watch(timer)` logs every timer event into the global list `log`.
#pragma once
#include <support/TestContext.h>
#include <aku/AKU.h>
#include <core/registry/KOVAGlobals.h>
#include <core/lua/KOVALuaState.h>
#include <sim/actions/KOVAActionMgr.h>
#include <sim/nodes/KOVANode.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <gtest/gtest.h>

#include <string>

/// A node with four float attributes, all readable and writable.
class FloatNode : public KOVANode {
public:
	float mAttrs[4] = {};

	static uint32_t Id(uint32_t index) { return PackAttrID<FloatNode>(index); }
	bool AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) override {
		uint32_t index = UnpackAttrID<FloatNode>(attrID);
		if (index >= 4) return false;
		mAttrs[index] = attr.ApplyFloat(mAttrs[index], op, KOVAAttrRecord::ATTR_READ_WRITE);
		return true;
	}
};

struct TimersRig : TestContext {
	KOVAActionMgr* mActions;
	KOVANodeMgr* mNodes;

	TimersRig() : TestContext(TestSubsystems::CORE_SIM) {
		mActions = KOVAActionMgr::GetPtr();
		mNodes = KOVANodeMgr::GetPtr();
		Exec(R"(
			log = {}
			local function add(text) log[#log + 1] = text end
			function watch(timer)
				timer:setListener(KOVATimer.EVENT_TIMER_BEGIN_SPAN, function(t, n) add("begin" .. n) end)
				timer:setListener(KOVATimer.EVENT_TIMER_END_SPAN, function(t, n) add("end" .. n) end)
				timer:setListener(KOVATimer.EVENT_TIMER_LOOP, function(t) add("loop") end)
				timer:setListener(KOVATimer.EVENT_TIMER_KEYFRAME, function(t, i) add("key" .. i) end)
				timer:setListener(KOVAAction.EVENT_STOP, function(t) add("stop") end)
				return timer
			end
			function takeLog()
				local text = table.concat(log, " ")
				log = {}
				return text
			end
		)");
	}
	/// One simulation step's worth of actions and node updates.
	void Step(float step) {
		mActions->RunPasses(step);
		mNodes->RunQueue();
	}
	/// The events logged since the last call, space-separated.
	std::string Log() { return String("takeLog()"); }
};
