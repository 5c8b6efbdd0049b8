-- pack.lua: string.pack and string.unpack: byte orders, every item, counts, bounds and errors.

local function bytes(...) return string.char(...) end
local function pack(...) return { n = select("#", ...), ... } end
local function same(got, want, what)
	assert(got.n == want.n, what .. ": " .. got.n .. " values, expected " .. want.n)
	for i = 1, want.n do
		assert(got[i] == want[i], what .. ": value " .. i .. " is " .. tostring(got[i]) .. ", expected " .. tostring(want[i]))
	end
end

-- Packing: format, values, expected bytes.
local packs = {
	{ ">h", { 1 }, bytes(0, 1) },
	{ "<h", { 1 }, bytes(1, 0) },
	{ "h", { 1 }, bytes(1, 0) },  -- native order is little endian here
	{ "p", { "abc" }, "\3abc" },
	{ "z", { "ab" }, "ab\0" },
	{ "A", { "raw" }, "raw" },
	{ ">a", { "hi" }, bytes(0, 0, 0, 2) .. "hi" },
	{ "<P", { "hi" }, bytes(2, 0) .. "hi" },
	{ "b c", { 255, -1 }, bytes(255, 255) },
	{ "b", { 300 }, bytes(44) },  -- truncated to the low 8 bits
	{ ">H,I", { 65535, 4294967295 }, bytes(255, 255, 255, 255, 255, 255) },
	{ "<i", { -2 }, bytes(254, 255, 255, 255) },
	{ ">l", { 1 }, bytes(0, 0, 0, 1) },  -- "l" and "L" are four bytes
	{ ">L", { 16909060 }, bytes(1, 2, 3, 4) },
	{ ">f", { 1.5 }, bytes(0x3f, 0xc0, 0, 0) },
	{ ">d", { -2 }, bytes(0xc0, 0, 0, 0, 0, 0, 0, 0) },
	{ "<n", { 1 }, bytes(0, 0, 0, 0, 0, 0, 0xf0, 0x3f) },
	{ "b3", { 1, 2, 3 }, bytes(1, 2, 3) },
	{ "b0 b", { 7 }, bytes(7) },  -- a count of 0 skips the item and its value
	{ "<h>h=h", { 1, 1, 1 }, bytes(1, 0, 0, 1, 1, 0) },
	{ "b", { 0 / 0 }, bytes(0) },  -- NaN packs as 0
	{ ">h", { 1e300 }, bytes(255, 255) },  -- out of range saturates before truncation
}
for i, case in ipairs(packs) do
	local out = string.pack(case[1], unpack(case[2]))
	assert(out == case[3], "pack case " .. i .. " (" .. case[1] .. "): " .. lc.bstr(out, #out))
end

-- Unpacking: data, format, init, expected results (position first).
local unpacks = {
	{ bytes(1, 0, 2, 0), "h2", nil, { 5, 1, 2 } },
	{ bytes(1, 0), "hh", nil, { 3, 1 } },  -- the second item does not fit: not read
	{ "abc", "A2", nil, { 3, "ab" } },
	{ "abc", "A0", nil, { 1, "" } },
	{ "abc", "A", nil, { 2, "a" } },
	{ "abc", "A4", nil, { 1 } },
	{ "ab\0cd\0", "zz", nil, { 7, "ab", "cd" } },
	{ "ab", "z", nil, { 1 } },  -- no terminator: not read
	{ "\3abc", "p", nil, { 5, "abc" } },
	{ "\5abc", "p", nil, { 1 } },  -- length beyond the data
	{ bytes(0, 0, 0, 2) .. "hi", ">a", nil, { 7, "hi" } },
	{ bytes(255, 255, 255, 255) .. "hi", ">a", nil, { 1 } },  -- huge length prefix
	{ bytes(0, 2), ">P", nil, { 1 } },
	{ bytes(255, 255), "b c", nil, { 3, 255, -1 } },
	{ bytes(255, 255, 255, 255), "<i", nil, { 5, -1 } },
	{ bytes(255, 255, 255, 255), "<I", nil, { 5, 4294967295 } },
	{ bytes(0, 0, 0, 1, 255, 255, 255, 255), ">lL", nil, { 9, 1, 4294967295 } },
	{ bytes(0x3f, 0xc0, 0, 0), ">f", nil, { 5, 1.5 } },
	{ string.pack(">d<n", 0.25, -8), ">d<n", nil, { 17, 0.25, -8 } },
	{ "xyz", "A", 2, { 3, "y" } },
	{ "xyz", "A", 4, { 4 } },
	{ "xyz", "A", 10, { 10 } },
}
for i, case in ipairs(unpacks) do
	same(pack(string.unpack(case[1], case[2], case[3])), pack(unpack(case[4])), "unpack case " .. i)
end

-- Errors.
local function fails(pattern, f, ...)
	local ok, err = pcall(f, ...)
	assert(not ok, "expected an error matching " .. pattern)
	assert(tostring(err):find(pattern, 1, true), "unexpected error: " .. tostring(err))
end
fails("bad code `x'", string.pack, "x", 1)
fails("bad argument #1", string.pack, "x", 1)
fails("bad code `q'", string.unpack, "abc", "q")
fails("number expected", string.pack, "h", "no number")
fails("bad argument #3", string.pack, "hh", 1)
fails("initial position", string.unpack, "abc", "b", 0)
fails("count too large", string.pack, "b99999999999")
-- A count asking for more values than the stack can hold is an error, not a crash.
fails("too many values", string.unpack, string.rep("\0", 100000), "b100000")

require("kovatest").done()
