-- script_nodes.lua: KOVAScriptNode as scripts see it: reserved attributes, the callback run by
-- the node queue, links between script nodes (value, self and dependency links) and the
-- node methods. The stepped checks run in one case, one step per frame.
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)

local T = require("kovatest")
local check, wait = T.check, T.wait

check(KOVAScriptNode.EVENT_UPDATE == 0, "node constants")
check(KOVAScriptNode.getClassName() == "KOVAScriptNode", "class name")

-- Reserved attributes: floats, all 0; an index at or above the count is missing.
local n = KOVAScriptNode.new()
n:reserveAttrs(3)
check(n:getAttr(2) == 0, "reserved attributes start at 0")
check(select("#", n:getAttr(3)) == 0, "getAttr on a missing attribute returns nothing")
n:setAttr(3, 1)
n:setAttr(1, 8)
check(n:getAttr(1) == 8, "setAttr")
check(n:getAttr(0x00050001) == 8, "the class bits of an id are not looked at")
check(n:getAttr(0xC0000001) == 8, "nor are the access bits")
-- Refused counts change nothing.
n:reserveAttrs(-1)
n:reserveAttrs(1e9)
n:reserveAttrs(65537)
check(n:getAttr(1) == 8, "refused counts keep the attributes")
n:reserveAttrs(0)
check(select("#", n:getAttr(0)) == 0, "reserveAttrs(0) removes all attributes")
n:reserveAttrs(2)
check(n:getAttr(1) == 0, "reserveAttrs resets the values")

-- The callback runs from the node queue of the next step, with the node.
local calls, arg = 0, nil
n:setCallback(function(node)
	calls = calls + 1
	arg = node
end)
n:setAttr(0, 5)
check(calls == 0, "not called at once")

-- A value chain: src.1 -> dst.0; dst derives its attribute 1; sink.0 <- dst.1.
local src, dst, sink = KOVAScriptNode.new(), KOVAScriptNode.new(), KOVAScriptNode.new()
for _, node in ipairs({src, dst, sink}) do node:reserveAttrs(2) end
local order = {}
src:setCallback(function() order[#order + 1] = "src" end)
dst:setCallback(function(node)
	order[#order + 1] = "dst"
	node:setAttr(1, node:getAttr(0) * 2)
end)
sink:setCallback(function() order[#order + 1] = "sink" end)
dst:setAttrLink(0, src, 1)
sink:setAttrLink(0, dst, 1)
local linked, linkedID = dst:getAttrLink(0)
check(linked == src and linkedID == 0xC0000001, "getAttrLink: " .. tostring(linkedID))
check(select("#", src:getAttrLink(0)) == 0, "no link: nothing")

T.case("stepped checks", function()
	wait(1)
	check(calls == 1 and arg == n, "callback once, with the node")
	calls = 0

	order = {}
	src:setAttr(1, 21)
	wait(1)
	check(dst:getAttr(0) == 21 and dst:getAttr(1) == 42 and sink:getAttr(0) == 42, "values moved along the chain")
	check(table.concat(order, ",") == "src,dst,sink", "order: " .. table.concat(order, ","))

	-- forceUpdate runs the callback at once; scheduleUpdate in the next queue run.
	n:forceUpdate()
	check(calls == 1, "forceUpdate")
	n:scheduleUpdate()
	wait(1)
	check(calls == 2, "scheduleUpdate")

	-- A second source replaces the first; clearAttrLink removes the link.
	local other = KOVAScriptNode.new()
	other:reserveAttrs(2)
	other:setAttr(0, 3)
	dst:setAttrLink(0, other)
	check(dst:getAttrLink(0) == other, "second source")
	wait(1)
	check(dst:getAttr(0) == 3, "value from the second source")
	dst:clearAttrLink(0)
	check(select("#", dst:getAttrLink(0)) == 0, "link cleared")
	-- A missing source attribute drops the link; a source that is not a node does nothing.
	dst:setAttrLink(0, src, 1)
	dst:setAttrLink(0, src, 7)
	check(select("#", dst:getAttrLink(0)) == 0, "missing source attribute drops the link")
	dst:setAttrLink(0, src, 1)
	dst:setAttrLink(0, KOVAAction.new(), 1)
	check(dst:getAttrLink(0) == src, "a non-node source is ignored")

	-- A node linked to itself copies within itself.
	local selfish = KOVAScriptNode.new()
	selfish:reserveAttrs(2)
	selfish:setAttrLink(0, selfish, 1)
	selfish:setAttr(1, 9)
	wait(1)
	check(selfish:getAttr(0) == 9, "self-link")

	-- A dependency link: an update of the source schedules the dependant.
	local leader, follower = KOVAScriptNode.new(), KOVAScriptNode.new()
	local followed = 0
	follower:setCallback(function() followed = followed + 1 end)
	follower:setNodeLink(leader)
	leader:scheduleUpdate()
	wait(1)
	check(followed == 1, "dependant updated")
	follower:clearNodeLink(leader)
	leader:scheduleUpdate()
	wait(1)
	check(followed == 1, "dependency cleared")

end)

T.done()
