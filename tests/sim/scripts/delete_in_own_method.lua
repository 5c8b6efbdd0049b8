-- delete_in_own_method.lua: kova.deleteLuaData refuses an object one of whose methods is
-- still running (a child's stop listener deleting its parent while the parent clears), from
-- every arrangement of threads a script can make, and deletes it once the method returned.
local T = require("kovatest")
local check = T.check

-- A parent held by Lua alone with one child whose stop listener calls kova.deleteLuaData on
-- the parent while the parent's clear() runs. Returns whether the parent survived the call.
local function deleteWhileClearing(call)
	local parent, child = KOVAAction.new(), KOVAAction.new()
	-- A sibling after the child: clear goes on to it once the listener returned.
	parent:addChild(child)
	parent:addChild(KOVAAction.new())
	local stops = 0
	child:setListener(KOVAAction.EVENT_STOP, function()
		stops = stops + 1
		kova.deleteLuaData(parent)
	end)
	call(function() parent:clear() end)
	check(stops == 1, "the child stopped once")
	-- The parent is whole: it answers its methods and takes a child.
	check(parent:getClassName() == "KOVAAction" and parent:addChild(KOVAAction.new()) == parent,
		"the parent lives on")
	-- Now that no method of its runs, it is deleted.
	local count = KOVASim.getLuaObjectCount()
	kova.deleteLuaData(parent)
	check(KOVASim.getLuaObjectCount() == count - 1, "deleted once its method returned")
end

local arrangements = {
	{ "on the calling thread", function(f) f() end },
	{ "in a coroutine", function(f)
		local co = coroutine.create(f)
		local ok, err = coroutine.resume(co)
		check(ok, err)
	end },
	{ "in a wrapped coroutine", function(f) coroutine.wrap(f)() end },
	{ "two coroutines deep", function(f)
		coroutine.wrap(function()
			local ok, err = coroutine.resume(coroutine.create(f))
			check(ok, err)
		end)()
	end },
	{ "inside a protected call", function(f) check(pcall(f)) end },
	{ "in an engine coroutine", function(f)
		local co, done = KOVACoroutine.new(), false
		co:run(function() f() done = true end)
		co:start()
		T.wait(function() return done end, "the engine coroutine")
	end },
}

-- At load time the script runs on the main state, outside any engine coroutine.
deleteWhileClearing(arrangements[1][2])
deleteWhileClearing(arrangements[2][2])

T.case("every arrangement of threads", function()
	for _, row in ipairs(arrangements) do
		local ok, err = pcall(deleteWhileClearing, row[2])
		check(ok, row[1] .. ": " .. tostring(err))
	end
end)

T.case("an object handed to a coroutine or a protected call is deleted there", function()
	for _, row in ipairs({
		{ "resume", function(o) coroutine.resume(coroutine.create(kova.deleteLuaData), o) end },
		{ "wrap", function(o) coroutine.wrap(function(x) kova.deleteLuaData(x) end)(o) end },
		{ "pcall", function(o) pcall(kova.deleteLuaData, o) end },
	}) do
		local victim = KOVAAction.new()
		local count = KOVASim.getLuaObjectCount()
		row[2](victim)
		check(KOVASim.getLuaObjectCount() == count - 1, row[1] .. ": deleted")
	end
end)

T.done()
