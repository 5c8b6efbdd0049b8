-- callbacks_let_go.lua: every simulation callback (action stop listeners, coroutine
-- functions, timer events, ease drivers' stops, script node updates, sensor callbacks, the
-- simulation's own listeners) deletes, clears, stops, detaches or rebinds the object whose
-- method or update calls it, and that object's parent, from inside the call. Run under the
-- sanitizer build, where a read of a freed object stops the run; here every case must also
-- leave objects that still answer.
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)

local T = require("kovatest")
local check = T.check

local function noop() end

-- What a callback does to a target action: each entry takes (target, other), where other is
-- an action the target may be moved under.
local mischief = {
	delete = function(x) kova.deleteLuaData(x) end,
	clear = function(x) x:clear() end,
	stop = function(x) x:stop() end,
	detach = function(x) x:detach() end,
	start = function(x) x:start() end,
	rebindListener = function(x) x:setListener(KOVAAction.EVENT_STOP, noop) end,
	moveUnder = function(x, other) x:attach(other) end,
	collect = function() collectgarbage("collect") end,
}
local mischiefNames = {}
for name in pairs(mischief) do mischiefNames[#mischiefNames + 1] = name end
table.sort(mischiefNames)

-- An object still answers when its class name reads back (a deleted one raises instead).
local function answers(x)
	local ok, name = pcall(function() return x:getClassName() end)
	return ok and name ~= nil
end

-- Drops what a case made and collects, so that finalizers run while the sanitizer watches.
local function settle()
	collectgarbage("collect")
	collectgarbage("collect")
end

-- A parent with a child, both held by Lua alone (when attached is false) or in the tree;
-- the child's stop listener applies mischief to `which` (the child or the parent); then
-- trigger(parent, child) stops the child. Returns the pair for later checks.
local function stopListenerRound(attached, which, how, trigger)
	local parent, child, other = KOVAAction.new(), KOVAAction.new(), KOVAAction.new()
	-- A sibling after the child: the parent's clear goes on to it after the listener.
	parent:addChild(child)
	parent:addChild(KOVAAction.new())
	if attached then parent:start() end
	local calls = 0
	child:setListener(KOVAAction.EVENT_STOP, function(stopped)
		calls = calls + 1
		if calls > 1 then return end
		mischief[how](which == "self" and stopped or parent, other)
	end)
	trigger(parent, child)
	return parent, child, other
end

local stopTriggers = {
	{ "parent:clear()", function(p) p:clear() end },
	{ "parent:stop()", function(p) p:stop() end },
	{ "child:stop()", function(_, c) c:stop() end },
	{ "child:detach()", function(_, c) c:detach() end },
	{ "child:attach(nil)", function(_, c) c:attach(nil) end },
}

T.case("an action's stop listener, from a method of the action or its parent", function()
	for _, trigger in ipairs(stopTriggers) do
		for _, attached in ipairs({ false, true }) do
			for _, which in ipairs({ "self", "parent" }) do
				for _, how in ipairs(mischiefNames) do
					local parent, child, other = stopListenerRound(attached, which, how, trigger[2])
					local label = string.format("%s, %s, %s %s", trigger[1], attached and "in the tree" or "held by Lua",
						how, which)
					if how ~= "delete" then
						check(answers(parent) and answers(child), label)
						parent:stop()
					end
					other:stop()
					parent, child, other = nil, nil, nil
				end
				settle()
			end
		end
	end
end)

T.case("an action's stop listener, from the tree's update", function()
	-- A plain child finishes at its first visit: the tree stops it during its walk.
	local rounds = {}
	for _, which in ipairs({ "self", "parent" }) do
		for _, how in ipairs(mischiefNames) do
			local parent, child, other = stopListenerRound(true, which, how, noop)
			rounds[#rounds + 1] = { parent, child, other }
			if how == "delete" and which == "parent" then rounds[#rounds][1] = nil end
		end
	end
	T.wait(3)
	for _, r in ipairs(rounds) do r[3]:stop() end
	rounds = nil
	settle()
end)

T.case("a coroutine's function", function()
	local rounds = {}
	for _, which in ipairs({ "self", "parent" }) do
		for _, how in ipairs(mischiefNames) do
			local parent, co, other = KOVAAction.new(), KOVACoroutine.new(), KOVAAction.new()
			co:run(function()
				coroutine.yield()
				mischief[how](which == "self" and co or parent, other)
				coroutine.yield()
				-- A new function in place of the running one.
				co:run(function() coroutine.yield() end)
				coroutine.yield()
			end)
			co:attach(parent)
			parent:start()
			rounds[#rounds + 1] = { parent, co, other }
		end
	end
	T.wait(5)
	for _, r in ipairs(rounds) do r[3]:stop() end
	rounds = nil
	settle()
end)

T.case("a timer's events", function()
	local curve = KOVAAnimCurve.new()
	curve:reserveKeys(3)
	curve:setKey(1, 0, 0)
	curve:setKey(2, 0.02, 1)
	curve:setKey(3, 0.04, 2)
	local events = {
		KOVATimer.EVENT_TIMER_KEYFRAME, KOVATimer.EVENT_TIMER_LOOP,
		KOVATimer.EVENT_TIMER_BEGIN_SPAN, KOVATimer.EVENT_TIMER_END_SPAN,
	}
	local timerMischief = {
		setCurve = function(x) if x.setCurve then x:setCurve(nil) end end,
		setSpan = function(x) if x.setSpan then x:setSpan(0, 0) end end,
		setTime = function(x) if x.setTime then x:setTime(0) end end,
		setMode = function(x) if x.setMode then x:setMode(KOVATimer.NORMAL) end end,
		rebindEvent = function(x) for _, e in ipairs(events) do x:setListener(e, nil) end end,
	}
	local rounds = {}
	for _, mode in ipairs({ KOVATimer.LOOP, KOVATimer.PING_PONG, KOVATimer.NORMAL }) do
		for _, event in ipairs(events) do
			for _, which in ipairs({ "self", "parent" }) do
				local names = {}
				for _, n in ipairs(mischiefNames) do names[#names + 1] = n end
				for n in pairs(timerMischief) do names[#names + 1] = n end
				table.sort(names)
				for _, how in ipairs(names) do
					local parent, timer, other = KOVAAction.new(), KOVATimer.new(), KOVAAction.new()
					timer:setSpan(0.05)
					timer:setMode(mode)
					timer:setCurve(curve)
					local done = false
					timer:setListener(event, function(t)
						if done then return end
						done = true
						local target = which == "self" and t or parent
						local f = mischief[how] or timerMischief[how]
						f(target, other)
					end)
					timer:attach(parent)
					parent:start()
					rounds[#rounds + 1] = { parent, timer, other }
				end
			end
		end
	end
	T.wait(10)
	for _, r in ipairs(rounds) do r[3]:stop() end
	rounds = nil
	settle()
end)

T.case("an ease driver's stop", function()
	local rounds = {}
	for _, which in ipairs({ "self", "target" }) do
		for _, how in ipairs({ "delete", "stop", "rebindListener", "collect" }) do
			local node = KOVAScriptNode.new()
			node:reserveAttrs(1)
			local driver = node:seekAttr(0, 1, 0.02)
			local other = KOVAAction.new()
			driver:setListener(KOVAAction.EVENT_STOP, function(d)
				if how == "delete" then
					kova.deleteLuaData(which == "self" and d or node)
				elseif how == "stop" then
					d:stop()
				elseif how == "rebindListener" then
					d:setListener(KOVAAction.EVENT_STOP, nil)
				else
					node = nil
					collectgarbage("collect")
				end
			end)
			rounds[#rounds + 1] = { driver, other }
		end
	end
	T.wait(5)
	rounds = nil
	settle()
end)

T.case("a script node's update", function()
	local function makePair(how, which)
		local source, node = KOVAScriptNode.new(), KOVAScriptNode.new()
		source:reserveAttrs(1)
		node:reserveAttrs(1)
		node:setAttrLink(0, source, 0)
		local calls = 0
		node:setCallback(function(n)
			calls = calls + 1
			if calls > 1 then return end
			local target = which == "self" and n or source
			if how == "delete" then kova.deleteLuaData(target)
			elseif how == "unlink" then n:clearAttrLink(0) n:clearNodeLink(source)
			elseif how == "relink" then
				local another = KOVAScriptNode.new()
				another:reserveAttrs(1)
				n:setAttrLink(0, another, 0)
				n:setNodeLink(source)
			elseif how == "rebind" then n:setCallback(noop)
			elseif how == "schedule" then target:scheduleUpdate() target:forceUpdate()
			elseif how == "collect" then source = nil collectgarbage("collect")
			end
		end)
		return source, node
	end
	local hows = { "delete", "unlink", "relink", "rebind", "schedule", "collect" }
	-- From its own method: forceUpdate.
	for _, which in ipairs({ "self", "source" }) do
		for _, how in ipairs(hows) do
			local source, node = makePair(how, which)
			node:forceUpdate()
			check(answers(node), how .. " " .. which .. ": the node answers after forceUpdate")
			source, node = nil, nil
		end
	end
	settle()
	-- From the node queue's update, once its source changed.
	local kept = {}
	for _, which in ipairs({ "self", "source" }) do
		for _, how in ipairs(hows) do
			local source, node = makePair(how, which)
			source:setAttr(0, 1)
			kept[#kept + 1] = node
		end
	end
	T.wait(2)
	kept = nil
	settle()
end)

T.case("sensor callbacks", function()
	local touch = KOVAInputMgr.device.touch
	local keyboard = KOVAInputMgr.device.keyboard
	local hows = {
		function(s) kova.deleteLuaData(s) end,
		function() kova.deleteLuaData(KOVAInputMgr.device) end,
		function(s) s:setCallback(nil) end,
		function(s) s:setCallback(noop) end,
		function() collectgarbage("collect") end,
	}
	for _, how in ipairs(hows) do
		local calls = 0
		touch:setCallback(function() calls = calls + 1 how(touch) end)
		keyboard:setCallback(function() calls = calls + 1 how(keyboard) end)
		T.touch(10, 10)
		T.touch(10, 10, false)
		T.key("a")
		T.key("a", false)
		T.wait(2)
		check(calls > 0, "the callbacks ran")
	end
	touch:setCallback(nil)
	keyboard:setCallback(nil)
	check(answers(touch) and answers(keyboard), "the sensors answer")
end)

T.case("the simulation's listeners", function()
	for _, how in ipairs({ "rebind", "clear", "again" }) do
		local calls = 0
		KOVASim.setListener(KOVASim.EVENT_PAUSE, function()
			calls = calls + 1
			if how == "rebind" then KOVASim.setListener(KOVASim.EVENT_PAUSE, noop)
			elseif how == "clear" then KOVASim.setListener(KOVASim.EVENT_PAUSE, nil)
			elseif calls == 1 then KOVASim.pauseTimer(false) KOVASim.pauseTimer(true) end
			kova.deleteLuaData(KOVASim)
		end)
		KOVASim.pauseTimer(true)
		KOVASim.pauseTimer(false)
	end
	KOVASim.setListener(KOVASim.EVENT_PAUSE, nil)
end)

T.done()
