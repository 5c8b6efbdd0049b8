-- KOVAJsonParser: decoding and encoding tables, flags, the null sentinel, and what is refused.
local J = KOVAJsonParser
assert(J.getClassName() == "KOVAJsonParser" and J.new == nil)
assert(type(J.JSON_NULL) == "userdata" and J.JSON_INDENT == 4 and J.JSON_COMPACT == 32 and J.JSON_ENSURE_ASCII == 64)
assert(J.JSON_SORT_KEYS == 128 and J.JSON_PRESERVE_ORDER == 256 and J.JSON_ENCODE_ANY == 512)

local function count(...) return select("#", ...) end

-- Decoding.
local v = J.decode('{"a": 1, "b": [true, null, 2.5], "c": {"n": null, "s": "\\u00e9t\\u00e9"}, "d": -9007199254740993}')
assert(v.a == 1 and v.b[1] == true and v.b[2] == nil and v.b[3] == 2.5 and #v.c == 0)
assert(v.c.n == nil and next(v.c, next(v.c)) == nil and v.c.s == "\195\169t\195\169")
assert(v.d == -9007199254740992, "64-bit integers arrive as doubles")
assert(#J.decode("[1] trailing text") == 1 and J.decode("[1] trailing text")[1] == 1)
assert(J.decode("[[[]]]")[1][1] ~= nil and J.decode("[]") ~= nil)
for _, bad in ipairs({ "42", '"text"', "null", "", "[1,", "{a:1}", "[\"a\\u0000b\"]", "\255[]" }) do
	assert(count(J.decode(bad)) == 0, bad)
end
for _, notText in ipairs({ 42, true, {}, J.JSON_NULL }) do assert(count(J.decode(notText)) == 0) end
assert(count(J.decode()) == 0)
-- Nesting beyond jansson's limit is refused rather than converted.
assert(count(J.decode(string.rep("[", 2050) .. string.rep("]", 2050))) == 0)
assert(J.decode(string.rep("[", 2000) .. string.rep("]", 2000)) ~= nil)

-- Encoding: one case a row, compared as compact text with sorted keys.
local flags = J.JSON_COMPACT + J.JSON_SORT_KEYS
local cases = {
	{ {}, "{}" },
	{ { 1, 2, x = 3 }, "[1,2]" },
	{ { 1, nil, 3 }, "[1]" },
	{ { a = J.JSON_NULL, b = false }, '{"a":null,"b":false}' },
	{ { 2.0, 2.5, -0.0, 1e20, -2^63 }, "[2,2.5,0,1e20,-9223372036854775808]" },
	{ { b = 1, a = 2 }, '{"a":2,"b":1}' },
	{ { [1.5] = 1, [true] = 2, s = "x" }, '{"s":"x"}' },
	{ { f = print, co = coroutine.create(print), u = io.stdout, ok = 1 }, '{"ok":1}' },
	{ { 1, print, 3 }, "[1]" },
	{ { nested = { { deep = { "é" } } } }, '{"nested":[{"deep":["é"]}]}' },
	-- Non-finite numbers have no JSON form: the member is left out, the array stops.
	{ { inf = 1/0, ninf = -1/0, nan = 0/0, ok = true }, '{"ok":true}' },
	{ { 1, 0/0, 3 }, "[1]" },
	-- Text that is not UTF-8 is refused like any value without a JSON form.
	{ { bad = "\255", good = "ok" }, '{"good":"ok"}' },
	{ { "a\0b" }, '["a\\u0000b"]' },
}
for i, case in ipairs(cases) do
	local text = J.encode(case[1], flags)
	assert(text == case[2], i .. ": " .. tostring(text))
end
assert(J.encode({ a = 1 }) == '{"a": 1}')
assert(J.encode({ 1, { 2 } }, J.JSON_INDENT) == "[\n    1,\n    [\n        2\n    ]\n]")
assert(J.encode({ "é" }, J.JSON_ENSURE_ASCII + J.JSON_COMPACT) == '["\\u00E9"]')
for _, notTable in ipairs({ "[]", 1, true, J.JSON_NULL }) do assert(count(J.encode(notTable)) == 0) end
assert(count(J.encode()) == 0)

-- Tables that contain themselves are refused whole; a table met twice on separate branches is not.
local loop = { name = "loop" }
loop.self = loop
assert(count(J.encode(loop)) == 0)
local a, b = {}, {}
a[1], b[1] = b, a
assert(count(J.encode({ a })) == 0)
local shared = { 1 }
assert(J.encode({ shared, shared }, flags) == "[[1],[1]]")
-- So is nesting deeper than the limit.
local deep = {}
local cursor = deep
for _ = 1, 3000 do cursor[1] = {}; cursor = cursor[1] end
assert(count(J.encode(deep)) == 0)

-- Round trip.
local source = { list = { 1, 2.5, "three", true }, map = { key = "value" }, empty = {} }
local back = J.decode(J.encode(source))
assert(back.list[3] == "three" and back.list[2] == 2.5 and back.map.key == "value" and next(back.empty) == nil)

require("kovatest").done()
