-- serializer_roundtrip.lua: scripts written by KOVASerializer and loaded back: the empty
-- table's text, cycles, strings that must not break (or inject into) the script, numbers,
-- left-out values and keys, engine objects reached twice and singleton roots.

local T = require("kovatest")
local function load(script)
	local chunk, err = loadstring(script, "=serialized")
	assert(chunk, "the script loads: " .. tostring(err) .. "\n" .. script)
	return chunk()
end

local function count(text, pattern)
	local n = 0
	for _ in text:gmatch(pattern) do n = n + 1 end
	return n
end

-- The empty table, character for character.
do
	local script = KOVASerializer.serializeToString({})
	assert(script == table.concat({
		"--KOVA\n",
		"serializer = ... or KOVADeserializer.new ()\n",
		"\n",
		"local function init ( objects )\n\n",
		"\t--Initializing Tables\n",
		"\tlocal table\n\n",
		"\ttable = objects [ 0x00000001 ]\n",
		"\n",
		"end\n\n",
		"--Declaring Objects\n",
		"local objects = {\n\n",
		"\t--Declaring Tables\n",
		"\t[ 0x00000001 ] = {},\n",
		"\n",
		"}\n\n",
		"init ( objects )\n",
		"\n",
		"--Returning Tables\n",
		"return objects [ 0x00000001 ]\n",
	}), script)
	local t = load(script)
	assert(type(t) == "table" and next(t) == nil)
end

-- A table that contains itself.
do
	local t = { name = "loop" }
	t.self = t
	local script = KOVASerializer.serializeToString(t)
	assert(count(script, "%] = {},") == 1, "declared once")
	assert(script:find('table [ "self" ] = objects [ 0x00000001 ]', 1, true))
	local r = load(script)
	assert(r.self == r and r.name == "loop")
end

-- Strings survive whatever they hold, as values and as keys, and cannot inject code.
do
	local nasty = {
		'say "hi"', "back\\slash", "two\nlines\r\n", "]] and [[", "tab\tzero\0end",
		"\1\2\31\127\128\255", "digits after escapes: \0001", "",
		'" .. (function() injected = true end)() .. "',
		'"] = 1 injected = true --',
	}
	local t = {}
	for i, s in ipairs(nasty) do
		t[i] = s
		t[s .. "#key"] = i
	end
	injected = nil
	local r = load(KOVASerializer.serializeToString(t))
	assert(injected == nil, "no code from the data ran")
	for i, s in ipairs(nasty) do
		assert(r[i] == s, "value " .. i)
		assert(r[s .. "#key"] == i, "key " .. i)
	end
end

-- Numbers keep every bit; infinities and NaN come back.
do
	local values = { 0.1, 1 / 3, 2 ^ 53 + 2, -1e-310, 1e308, 123456789012345678, -0.0, 1 / 0, -1 / 0, 0 / 0 }
	local t = {}
	for i, v in ipairs(values) do t[i] = v end
	t[0.5] = "half"
	t[1 / 0] = "infinite key"
	local r = load(KOVASerializer.serializeToString(t))
	for i, v in ipairs(values) do
		if v ~= v then
			assert(r[i] ~= r[i], "NaN")
		else
			assert(r[i] == v and 1 / r[i] == 1 / v, "number " .. i .. " " .. tostring(r[i]))
		end
	end
	assert(r[0.5] == "half" and r[1 / 0] == "infinite key")
end

-- Functions and threads are left out; keys that are neither numbers nor strings are left
-- out (and reported) instead of breaking the script.
do
	local r = load(KOVASerializer.serializeToString({ f = print, g = function() end, co = coroutine.create(print) }))
	assert(next(r) == nil, "a table of functions comes back empty")
	r = load(KOVASerializer.serializeToString({ [true] = 1, [{}] = 2, [print] = 3, kept = 4, flag = false }))
	assert(r.kept == 4 and r.flag == false and r[true] == nil)
	local n = 0
	for _ in pairs(r) do n = n + 1 end
	assert(n == 2)
end

-- An engine object reached twice is declared and initialised once; its fields come back.
do
	local buffer = KOVADataBuffer.new()
	buffer.label = "shared"
	local script = KOVASerializer.serializeToString({ a = buffer, b = buffer, list = { buffer } })
	assert(count(script, "registerObjectID") == 1, "declared once")
	assert(count(script, "serializer:initObject") == 1, "initialised once")
	assert(script:find("\t--KOVADataBuffer\n", 1, true))
	local r = load(script)
	assert(r.a == r.b and r.list[1] == r.a and r.a ~= buffer)
	assert(r.a:getClassName() == "KOVADataBuffer" and r.a.label == "shared")
	r.a:setString("works")
	assert(r.a:getString() == "works")
end

-- A singleton root is returned by its global name and never registered.
do
	local script = KOVASerializer.serializeToString(KOVAMath)
	assert(script:find("return KOVAMath\n", 1, true))
	assert(not script:find("registerObjectID", 1, true))
	assert(script:find("\t\tKOVAMath,\n\t\tnil,\n", 1, true))
	assert(load(script) == KOVAMath)
end

-- A serializer accumulates roots; the second export writes no object initialisation.
do
	local s = KOVASerializer.new()
	local shared = { 1, 2, 3 }
	s:serialize({ shared = shared })
	s:serialize(shared)
	s:serialize(KOVAFoo.new())
	s:serialize(42)  -- not a table or object: nothing
	local first = s:exportToString()
	local a, b, c = load(first)
	assert(a.shared == b and b[3] == 3 and c:getClassName() == "KOVAFoo")
	local second = s:exportToString()
	assert(not second:find("initObject", 1, true))
	-- Ids count per serializer: the first value is always 1.
	assert(first:find("[ 0x00000001 ] = {},", 1, true))
end

-- Files: exportToFile and serializeToFile, read back with the Lua loader.
do
	local dir = os.tmpname()
	os.remove(dir)
	dir = dir .. "_kova_serializer/"
	KOVASerializer.serializeToFile(dir .. "one.lua", { answer = 42 })
	assert(dofile(dir .. "one.lua").answer == 42)
	local s = KOVASerializer.new()
	s:serialize({ "x" })
	s:exportToFile(dir .. "two.lua")
	assert(dofile(dir .. "two.lua")[1] == "x")
	assert(select("#", KOVASerializer.serializeToString(5)) == 0)
	KOVASerializer.serializeToFile(dir .. "three.lua", "not a table")
	assert(not KOVAFileSystem.checkFileExists(dir .. "three.lua"))
	KOVAFileSystem.deleteDirectory(dir, true)
end

-- A script's getClassName names the class, but only a plain identifier is written.
do
	local foo = KOVAFoo.new()
	foo.getClassName = function() return "KOVAFoo.new() injected = true --" end
	local script = KOVASerializer.serializeToString({ foo })
	injected = nil
	local r = load(script)
	assert(injected == nil and r[1]:getClassName() == "KOVAFoo", "written with the native name")
end

print("serializer_roundtrip: ok")

T.done()
