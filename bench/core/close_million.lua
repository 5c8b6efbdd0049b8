-- close_million.lua: objects with a Lua finalizer, all alive when the game (or plain LuaJIT)
-- closes: CLOSE_OBJECTS of them (a million), made as CLOSE_SHAPE says: "own" (a metatable
-- each, one finalizer in common), "closure" (a metatable and a finalizer each) or "shared"
-- (one metatable). Prints the processor time and the peak memory when the chunk ends, so that
-- what the close costs is the rest of the process's.
local count = tonumber(os.getenv("CLOSE_OBJECTS") or "") or 1000000
local shape = os.getenv("CLOSE_SHAPE") or "own"
local finalized = 0
local function finalize() finalized = finalized + 1 end
objects = {}
if shape == "own" then
	for i = 1, count do
		local object = newproxy(true)
		getmetatable(object).__gc = finalize
		objects[i] = object
	end
elseif shape == "closure" then
	for i = 1, count do
		local object = newproxy(true)
		getmetatable(object).__gc = function() finalized = finalized + i end
		objects[i] = object
	end
else
	local template = newproxy(true)
	getmetatable(template).__gc = finalize
	for i = 1, count do objects[i] = newproxy(template) end
end
local status = io.open("/proc/self/status"):read("*a")
print(string.format("chunk cpu %.3f peak %d", os.clock(), tonumber(status:match("VmHWM:%s*(%d+)"))))
