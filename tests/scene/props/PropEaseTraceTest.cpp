// PropEaseTraceTest.cpp: ease drivers of every kind moving props (location, rotation, scale,
// pivot, colour, the prop's own index; value and source links; linear and eased curves; the
// play modes; two drivers on one attribute; a linked attribute; a parent) and a keyframe
// animation, recorded frame by frame (the node queue each action pass leaves, in order, then
// every prop's attributes to the last bit and the timer events in order) and compared with a
// trace recorded from the general attribute path. Any short cut on the timers' and drivers'
// path must leave this trace exactly as it is.
#include "PropRig.h"
#include <sim/actions/KOVAActionMgr.h>
#include <sim/nodes/KOVANodeMgr.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* kScene = R"lua(
	local E = KOVAEaseType
	names, nodes, props = {}, {}, {}
	local function node(name, n)
		if n then
			names[#names + 1] = name
			nodes[#nodes + 1] = n
		end
		return n
	end
	local function prop(name, x, y)
		local p = node(name, KOVAProp.new())
		p:setLoc(x, y)
		props[#props + 1] = {name, p}
		return p
	end
	events = {}
	local function watch(name, timer)
		local function log(event)
			return function(t, ...)
				local args = {...}
				for k, v in ipairs(args) do args[k] = string.format("%a", v) end
				events[#events + 1] = name .. ":" .. event .. "(" .. table.concat(args, ",") .. ")"
			end
		end
		timer:setListener(KOVATimer.EVENT_TIMER_BEGIN_SPAN, log("begin"))
		timer:setListener(KOVATimer.EVENT_TIMER_END_SPAN, log("end"))
		timer:setListener(KOVATimer.EVENT_TIMER_LOOP, log("loop"))
		timer:setListener(KOVATimer.EVENT_TIMER_KEYFRAME, log("key"))
		timer:setListener(KOVAAction.EVENT_STOP, log("stop"))
	end
	local function driver(name, dest, links, length, mode)
		local d = node(name, KOVAEaseDriver.new())
		d:reserveLinks(#links)
		for i, link in ipairs(links) do d:setLink(i, dest, unpack(link)) end
		d:setSpan(length)
		d:setMode(mode)
		d:start()
		return d
	end

	local a = prop("a", 1, 2)
	node("a.loc", a:moveLoc(10, -5, 0, 1.5, E.LINEAR))
	local b = prop("b", 0, 0)
	node("b.rot", b:moveRot(0, 0, 90, 1.0, E.SMOOTH))
	node("b.scl", b:moveScl(0.5, 2, 0, 2, E.EASE_IN))
	local c = prop("c", 3, 3)
	node("c.loc", c:seekLoc(-4, 7, 0, 1.25, E.BOUNCE))
	node("c.piv", c:seekPiv(2, 2, 0, 0.75, E.SPRING))
	local d = prop("d", 0, 0)
	node("d.col", d:seekColor(0.2, 0.9, 0.4, 0.5, 1.0, E.SOFT_SMOOTH))
	-- Pushes red past 1: the colour clamps every addition.
	node("d.col2", d:moveColor(0.5, -0.25, 0, 0, 0.5, E.LINEAR))
	local e = prop("e", 0, 0)
	e:setParent(a)
	node("e.loop", e:moveLoc(4, 4, 0, 0.75, E.SHARP_SMOOTH)):setMode(KOVATimer.LOOP)
	node("e.pp", e:moveRot(0, 0, 45, 0.5, E.WOBBLE)):setMode(KOVATimer.PING_PONG)
	local f = prop("f", -2, 1)
	driver("f.src", f, {
		{KOVAProp.ATTR_X_LOC, a, KOVAProp.ATTR_X_LOC, E.LINEAR},
		{KOVAProp.ATTR_Y_LOC, a, KOVAProp.ATTR_WORLD_Y_LOC, E.SOFT_EASE_IN},
	}, 1.0, KOVATimer.CONTINUE)
	local g = prop("g", 0, 0)
	node("g.rot", g:moveAttr(KOVAProp.ATTR_Z_ROT, 30, 1.0, E.SHARP_EASE_OUT))
	node("g.rot2", g:moveAttr(KOVAProp.ATTR_Z_ROT, -10, 0.5, E.FLAT))
	node("g.index", g:moveAttr(KOVAProp.ATTR_INDEX, 3, 1.0, E.LINEAR))
	local h = prop("h", 0, 0)
	local i = prop("i", 0, 0)
	-- The link's value replaces what the driver adds to x at each update; the link's
	-- source, made later, is queued ahead of h.
	h:setAttrLink(KOVAProp.ATTR_X_LOC, i, KOVAProp.ATTR_WORLD_X_SCL)
	node("h.loc", h:moveLoc(5, 5, 0, 1.0, E.EASE_OUT))
	driver("i.rev", i, {{KOVAProp.ATTR_X_SCL, 2, E.SOFT_EASE_OUT}, {KOVAProp.ATTR_Z_PIV, -1, E.SHARP_EASE_IN}},
		1.0, KOVATimer.REVERSE)
	driver("i.crev", i, {{KOVAProp.ATTR_Y_SCL, 0.5, E.BOUNCE_PAST}}, 0.6, KOVATimer.CONTINUE_REVERSE)
	driver("i.lrev", i, {{KOVAProp.ATTR_X_ROT, 20, E.SOFT_EASE_IN}}, 0.7, KOVATimer.LOOP_REVERSE)
		:throttle(1.5)
	-- A keyframe animation (a relative link on a curve that appends its cycles, an absolute
	-- one) with the curve's keys raising events.
	local j = prop("j", 1, 1)
	local curve = KOVAAnimCurve.new()
	curve:reserveKeys(3)
	curve:setKey(1, 0, 0, E.LINEAR)
	curve:setKey(2, 0.5, 4, E.SMOOTH)
	curve:setKey(3, 1, 6, E.LINEAR)
	curve:setWrapMode(KOVAAnimCurve.APPEND)
	local anim = node("j.anim", KOVAAnim.new())
	anim:reserveLinks(2)
	anim:setLink(1, curve, j, KOVAProp.ATTR_X_LOC, true)
	anim:setLink(2, curve, j, KOVAProp.ATTR_Y_ROT, false)
	anim:setSpan(1.4)
	anim:setMode(KOVATimer.LOOP)
	anim:setCurve(curve)
	anim:start()
	for n = 1, #names do
		if nodes[n].setSpan then watch(names[n], nodes[n]) end
	end

	function record()
		local lines = {}
		local out
		local function add(...)
			for _, v in ipairs({...}) do out[#out + 1] = string.format("%a", v) end
		end
		for _, entry in ipairs(props) do
			local p = entry[2]
			out = {entry[1]}
			add(p:getLoc())
			add(p:getRot())
			add(p:getScl())
			add(p:getPiv())
			add(p:getWorldLoc())
			for _, attr in ipairs({KOVAProp.ATTR_R_COL, KOVAProp.ATTR_G_COL, KOVAProp.ATTR_B_COL,
			                       KOVAProp.ATTR_A_COL, KOVAProp.ATTR_INDEX}) do
				add(p:getAttr(attr))
			end
			lines[#lines + 1] = table.concat(out, " ")
		end
		lines[#lines + 1] = "events " .. table.concat(events, " ")
		events = {}
		return table.concat(lines, "\n")
	end
)lua";

struct PropEaseTraceTest : PropRig, testing::Test {
	std::vector<std::pair<KOVANode*, std::string>> mNames;

	std::string NameOf(KOVANode* node) const {
		for (const auto& entry : mNames) {
			if (entry.first == node) return entry.second;
		}
		return "?";
	}
	/// The queue in order, each node with its state.
	std::string Queue() const {
		std::ostringstream out;
		for (KOVANode* n = KOVANodeMgr::Get().GetHead(); n; n = n->GetQueueNext()) {
			out << " " << NameOf(n) << ":" << n->GetUpdateState();
		}
		return out.str();
	}
	/// The whole trace: for each frame, the queue after the action pass and the props after
	/// the node update.
	std::vector<std::string> Record(int frames, float step) {
		Exec(kScene);
		int count = (int)Number("#nodes");
		for (int i = 1; i <= count; ++i) {
			std::string index = std::to_string(i);
			mNames.emplace_back(Object<KOVANode>("nodes[" + index + "]"), String("names[" + index + "]"));
		}
		std::vector<std::string> lines;
		for (int frame = 0; frame < frames; ++frame) {
			KOVAActionMgr::Get().RunPasses(step);
			lines.push_back("frame " + std::to_string(frame) + " queue" + Queue());
			KOVANodeMgr::Get().RunQueue();
			std::istringstream props(String("record()"));
			for (std::string line; std::getline(props, line);) {
				if (!line.empty()) lines.push_back(line);
			}
		}
		return lines;
	}
};

} // namespace

TEST_F(PropEaseTraceTest, EaseDrivenPropsFollowTheRecordedTraceExactly) {
	std::vector<std::string> actual = Record(16, 0.2f);

	std::ifstream file(KOVA_TEST_DATA_DIR "/props/ease_trace.txt");
	ASSERT_TRUE(file) << "missing trace file";
	std::vector<std::string> expected;
	for (std::string line; std::getline(file, line);) expected.push_back(line);

	bool same = actual == expected;
	if (!same) {
		// The trace of this run, to compare with (or, after an intended change, replace) the file.
		std::ofstream out("ease_trace.actual.txt");
		for (const std::string& line : actual) out << line << "\n";
	}
	ASSERT_EQ(actual.size(), expected.size());
	for (size_t i = 0; i < actual.size(); ++i) {
		ASSERT_EQ(actual[i], expected[i]) << "line " << i + 1;
	}
	EXPECT_TRUE(same);
}
