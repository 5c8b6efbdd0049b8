-- compiled_calls.lua: the Lua half of the engine's compiled calls (KOVALuaCompiledCalls.cpp).
-- A method a game calls for every object of every frame runs as a Lua function that LuaJIT
-- compiles into the calling script's own trace: it settles the arguments as the method's C API
-- version reads them and calls the method's native entry through the FFI. The entry answers 0
-- when it did the work and anything else when it did not (self no live object of the class,
-- the short cuts off); the C API version then runs with the same arguments and reports as it
-- always did. Each wrapper has fixed parameters, so that LuaJIT compiles the wrapper itself
-- where its caller runs interpreted (a vararg method dispatches on its count to fixed ones).
--
-- Run once per Lua state with the ffi module; returns the wrapper makers and the switch that
-- puts the C API versions back into the interface tables while the JIT is off (an FFI call in
-- the interpreter costs several C calls).
local ffi = ...
local type, select, rawget, rawset, pairs = type, select, rawget, rawset, pairs
local dump, loadstring = string.dump, loadstring

-- The wrapper makers, by shape. A maker keeps no upvalue: each method gets a copy of its maker
-- (and so wrappers of its own bytecode), because LuaJIT keeps one trace per function's
-- bytecode where an interpreted caller enters it: wrappers of two methods sharing bytecode
-- would keep leaving each other's trace for the interpreter, where an FFI call is slow.
-- Each takes type and select, the entry, the C API version and the shape's values.
local shapes = {}

-- self and three numbers, each its default when it is not a number.
function shapes.set3(type, _, entry, fallback, dx, dy, dz)
	return function(self, x, y, z)
		if type(self) == "userdata"
			and entry(self, type(x) == "number" and x or dx, type(y) == "number" and y or dy,
				type(z) == "number" and z or dz) == 0 then
			return
		end
		return fallback(self, x, y, z)
	end
end

-- self and three numbers, the second defaulting to the first (a scale).
function shapes.set3xy(type, _, entry, fallback, dx, _, dz)
	return function(self, x, y, z)
		if type(self) == "userdata" then
			local fx = type(x) == "number" and x or dx
			if entry(self, fx, type(y) == "number" and y or fx, type(z) == "number" and z or dz) == 0 then return end
		end
		return fallback(self, x, y, z)
	end
end

-- self and four numbers, each its default when it is not a number.
function shapes.set4(type, _, entry, fallback, da, db, dc, dd)
	return function(self, a, b, c, d)
		if type(self) == "userdata"
			and entry(self, type(a) == "number" and a or da, type(b) == "number" and b or db,
				type(c) == "number" and c or dc, type(d) == "number" and d or dd) == 0 then
			return
		end
		return fallback(self, a, b, c, d)
	end
end

-- Three numbers of self, written by the entry into out (a float[3] of this wrapper's own).
function shapes.get3(type, _, entry, fallback, out)
	return function(self)
		if type(self) == "userdata" and entry(self, out) == 0 then return out[0], out[1], out[2] end
		return fallback(self)
	end
end

-- Every argument after self as a number (0 for any other value): one to four go to the entry
-- with their count, any other count to the C API version. The vararg dispatcher runs
-- interpreted where its caller does (LuaJIT starts no trace at a vararg function).
function shapes.numbers(type, select, entry, fallback)
	local function n0(v) return type(v) == "number" and v or 0 end
	local function w1(self, a)
		if type(self) == "userdata" and entry(self, 1, n0(a), 0, 0, 0) == 0 then return end
		return fallback(self, a)
	end
	local function w2(self, a, b)
		if type(self) == "userdata" and entry(self, 2, n0(a), n0(b), 0, 0) == 0 then return end
		return fallback(self, a, b)
	end
	local function w3(self, a, b, c)
		if type(self) == "userdata" and entry(self, 3, n0(a), n0(b), n0(c), 0) == 0 then return end
		return fallback(self, a, b, c)
	end
	local function w4(self, a, b, c, d)
		if type(self) == "userdata" and entry(self, 4, n0(a), n0(b), n0(c), n0(d)) == 0 then return end
		return fallback(self, a, b, c, d)
	end
	return function(self, ...)
		local n = select("#", ...)
		if n == 4 then return w4(self, ...) end
		if n == 2 then return w2(self, ...) end
		if n == 3 then return w3(self, ...) end
		if n == 1 then return w1(self, ...) end
		return fallback(self, ...)
	end
end

local wrappers, toC, toLua = {}, {}, {}
local names = {}
local tables = setmetatable({}, { __mode = "k" })
local on = false

local M = {}

-- The function for the interface table: the wrapper of the entry (made on first use, one per
-- entry and state) while the JIT is on, else the C API version. fallback: the C API version
-- the class registered under the name; the first one registered stands for every class.
function M.method(name, shape, signature, entry, fallback, ...)
	local wrapper = wrappers[entry]
	if not wrapper then
		local make = loadstring(dump(shapes[shape]))
		if shape == "get3" then
			wrapper = make(type, select, ffi.cast(signature, entry), fallback, ffi.new("float[3]"))
		else
			wrapper = make(type, select, ffi.cast(signature, entry), fallback, ...)
		end
		wrappers[entry] = wrapper
		toC[wrapper] = fallback
		toLua[fallback] = wrapper
		names[name] = true
	end
	return on and wrapper or toC[wrapper]
end

-- Whether the tracked tables hold the wrappers.
function M.on()
	return on
end

-- An interface table that holds wrappers or their C API versions, switched with the JIT.
function M.track(t)
	tables[t] = true
end

-- Puts the wrappers (jitOn) or the C API versions into every tracked interface table, where
-- the table still holds the other.
function M.switch(jitOn)
	if jitOn == on then return end
	on = jitOn
	local map = on and toLua or toC
	for t in pairs(tables) do
		for name in pairs(names) do
			local to = map[rawget(t, name)]
			if to then rawset(t, name, to) end
		end
	end
end

return M
