-- callbacks_let_go.lua: the environment's change listener, called from setValue, replaces or
-- clears itself, sets another value, or asks to delete the environment. Run under the
-- sanitizer build, where a read of a freed object stops the run.
local T = require("kovatest")
local check = T.check

local function noop() end

-- The environment's change listener, called from setValue.
do
	local env = KOVAEnvironment
	local calls = 0
	for _, how in ipairs({ "rebind", "clear", "again", "delete" }) do
		env.setListener(env.EVENT_VALUE_CHANGED, function()
			calls = calls + 1
			if how == "rebind" then env.setListener(env.EVENT_VALUE_CHANGED, noop)
			elseif how == "clear" then env.setListener(env.EVENT_VALUE_CHANGED, nil)
			elseif how == "again" then env.setListener(env.EVENT_VALUE_CHANGED, nil) env.setValue("other", 2)
			else kova.deleteLuaData(env) end
		end)
		env.setValue("key", how)
	end
	check(calls == 4, "each listener ran once")
	env.setListener(env.EVENT_VALUE_CHANGED, nil)
end

T.done()
