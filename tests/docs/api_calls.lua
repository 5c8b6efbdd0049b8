-- api_calls.lua: calls every described function with arguments of the types its description
-- gives (the table KOVA_API_CALLS names, written by `apidoc.lua calls`), once with the
-- required parameters and once with all of them, under the type checks, and fails on each
-- call that logs the parameter-type message: a description whose types disagree with the
-- binding's check. Runs in a scratch folder (the shell wrapper's): string arguments are "a".

local T = require("kovatest")

local callsFile = os.getenv("KOVA_API_CALLS")
local logFile = os.getenv("KOVA_API_CALLS_LOG")
T.check(callsFile and logFile, "KOVA_API_CALLS and KOVA_API_CALLS_LOG are set")
local spec = dofile(callsFile)

-- Functions a blind call must not make: they end or block the run, leave the process, reach
-- the network or the user's desktop, change the log this check reads, or loop on their
-- arguments. Each name is the class and the function as the descriptions give them.
local UNSAFE = {
	["KOVALogMgr.openFile"] = "redirects the log this check reads",
	["KOVALogMgr.closeFile"] = "redirects the log this check reads",
	["KOVALogMgr.setTypeCheckLuaParams"] = "turns the checks off",
	["KOVALogMgr.log"] = "writes the text given into the log",
	["KOVALogMgr.setLogLevel"] = "a level of 1 would hide the message",
	["KOVASim.exit"] = "ends the run",
	["KOVASim.crash"] = "ends the run",
	["KOVASim.enterFullscreenMode"] = "changes the window",
	["KOVAAppIOS.sendMail"] = "opens the desktop's mail program",
	["KOVASafariIOS.openURL"] = "opens the desktop's browser",
	["KOVASafariIOS.openURLWithParams"] = "opens the desktop's browser",
	["kovatest.done"] = "ends the test",
	["kovatest.finish"] = "ends the test",
	["kovatest.wait"] = "yields; only inside a case",
	["kovatest.check"] = "raises on a false condition by design",
	["kovatest.near"] = "raises on a false condition by design",
	["kovatest.results"] = "raises on a difference by design",
	["kova.debugCall"] = "calls its argument",
	["KOVAHttpTaskCurl.httpGet"] = "reaches the network",
	["KOVAHttpTaskCurl.httpPost"] = "reaches the network",
	["KOVAHttpTaskCurl.performSync"] = "reaches the network",
	["KOVAHttpTaskCurl.performAsync"] = "reaches the network",
	["curl.easy.perform"] = "reaches the network",
	["KOVATaskThread.stop"] = "joins a thread",
}

-- Overloads whose described call logs the parameter-type message in the engine as it is, and
-- whose descriptions say so: class.function#overload (the order of the Lua: lines).
local KNOWN = {
	["KOVAProp.setBounds#2"] = "without six numbers the bounds go back to the measured ones, and the check logs",
	["KOVACameraFitter2D.setBounds#2"] = "without four numbers bounds mode goes off, and the check logs",
}

local log = assert(io.open(logFile, "r"), "the log file is open")
local function newLog()
	local text = log:read("*a") or ""
	return text
end

local objects = {}
local function global(name)
	local v = _G
	for part in name:gmatch("[^%.]+") do
		if type(v) ~= "table" and type(v) ~= "userdata" then return nil end
		v = v[part]
	end
	return v
end

-- An object standing for a class or type: made by the first published class that can.
local function OBJ(name)
	if objects[name] ~= nil then
		if not objects[name] then error("no object of " .. name, 0) end
		return objects[name]
	end
	local made = false
	for _, cname in ipairs(spec.makers[name] or {}) do
		local class = global(cname)
		local ok, obj = pcall(function() return class.new() end)
		if ok and obj ~= nil then
			made = obj
			break
		end
	end
	objects[name] = made
	if not made then error("no object of " .. name .. " can be made by a blind call", 0) end
	return made
end

local reached, skipped, needObjects, failures = 0, 0, 0, {}
local reachedNames = {}
local skippedNames = {}

KOVALogMgr.openFile(logFile)
KOVALogMgr.setTypeCheckLuaParams(true)
newLog()

for _, c in ipairs(spec.calls) do
	local key = c.class .. "." .. c.name
	if UNSAFE[key] or KNOWN[key .. "#" .. c.sig] then
		skipped = skipped + 1
		skippedNames[key] = true
	else
		local receiver, fn
		if c.method then
			local made, object = pcall(OBJ, c.class)
			receiver = made and object or nil
			fn = receiver and receiver[c.name]
		else
			receiver = global(c.class)
			fn = receiver and receiver[c.name]
		end
		local argsOk, args = pcall(function() return { c.args(OBJ) } end)
		local fullOk, full = pcall(function() return { c.full(OBJ) } end)
		if c.method and receiver == nil then
			needObjects = needObjects + 1
		elseif type(fn) ~= "function" or not argsOk or not fullOk then
			needObjects = needObjects + 1
		else
			newLog()
			for _, list in ipairs({ args, full }) do
				if c.method then
					pcall(fn, receiver, unpack(list, 1, table.maxn(list)))
				else
					pcall(fn, unpack(list, 1, table.maxn(list)))
				end
				local text = newLog()
				if text:find("Param type mismatch", 1, true) then
					failures[#failures + 1] = string.format("%s (%s, %d argument(s)): %s", key, c.where,
						table.maxn(list), text:match("Param type mismatch[^\n]*"))
				end
			end
			if not reachedNames[key] then
				reachedNames[key] = true
				reached = reached + 1
			end
		end
	end
end

print(string.format("api calls: %d function(s) reached by a call, %d call(s) left out (unsafe or known to log), %d needing objects a blind call cannot make",
	reached, skipped, needObjects))
for _, f in ipairs(failures) do print("parameter-type message: " .. f) end
T.check(#failures == 0, #failures .. " call(s) with the described types logged the parameter-type message")
T.done()
