-- charset.lua: the lc table: UTF-8, GBK and wide (UCS-2, low byte first) conversions.

local function w(...)
	local out = {}
	for _, unit in ipairs({ ... }) do out[#out + 1] = string.char(unit % 256, math.floor(unit / 256)) end
	return table.concat(out)
end
local function hex(s) return lc.bstr(s, #s) end

-- function, input, expected output (nil: no results at all).
local cases = {
	{ "u82w", "A", w(0x41) },
	{ "u82w", "\228\184\173\230\150\135", w(0x4E2D, 0x6587) },
	{ "u82w", "\240\159\152\128", w(0xF600) },  -- U+1F600 cut to 16 bits
	{ "u82w", "\228\184", w(0xE4, 0xB8) },  -- cut short: the bytes stand for themselves
	{ "u82w", "\128a", w(0x80, 0x61) },  -- stray continuation byte
	{ "u82w", "\255\254", w(0xFF, 0xFE) },
	{ "u82w", "a\0b", w(0x61, 0, 0x62) },
	{ "u82w", "", nil },
	{ "w2u8", w(0x4E2D, 0x6587), "\228\184\173\230\150\135" },
	{ "w2u8", w(0x41, 0xE9, 0x20AC), "A\195\169\226\130\172" },
	{ "w2u8", w(0x41) .. "\66", "A" },  -- the odd last byte is no unit
	{ "gbk2w", "\176\161", w(0x554A) },
	{ "gbk2w", "\161\161", w(0x3000) },
	{ "gbk2w", "\128", w(0x20AC) },
	{ "gbk2w", "a\0\176\161", w(0x61) },  -- ends at the first zero byte
	{ "gbk2w", "\161\64", w(0) },  -- row 0xA1 starts at trail 0xA1
	{ "gbk2w", "\129\64", w(0x4E02) },
	{ "gbk2w", "\255\65B", w(0, 0x42) },  -- 0xFF takes its next byte and gives 0
	{ "gbk2w", "a\176", w(0x61, 0) },  -- a lead byte at the end
	{ "w2gbk", w(0x00FF), "\0\0" },
	{ "w2gbk", w(0x554A, 0x41, 0x20AC), "\176\161A\128" },
	{ "w2gbk", w(0x41, 0, 0x42), "A" },  -- ends at the first zero unit
	{ "u82gbk", "\228\184\173\230\150\135", "\214\208\206\196" },
	{ "gbk2u8", "\214\208\206\196", "\228\184\173\230\150\135" },
	{ "gbk2u8", "\161\164\161\170", "\194\183\226\128\148" },  -- code page 936's own choices
	{ "u82gbk", "\0", nil },
}
for i, case in ipairs(cases) do
	local name, input, expected = case[1], case[2], case[3]
	local results = { n = select("#", lc[name](input)), lc[name](input) }
	if expected == nil then
		assert(results.n == 0, name .. " case " .. i .. ": expected no results")
	else
		assert(results[1] == expected, name .. " case " .. i .. ": " .. hex(tostring(results[1])))
		assert(results[2] == #expected, name .. " case " .. i .. ": length " .. tostring(results[2]))
	end
end

-- Values that are not strings give nothing; numbers count as strings.
assert(select("#", lc.u82w(nil)) == 0 and select("#", lc.w2gbk({})) == 0)
assert(lc.u82w(7) == w(0x37))

-- Every GBK character survives the round trip through UTF-8.
local all = {}
for lead = 0xB0, 0xB1 do
	for trail = 0xA1, 0xFE do all[#all + 1] = string.char(lead, trail) end
end
local text = table.concat(all)
assert(lc.u82gbk(lc.gbk2u8(text)) == text)

-- bstr: the first count bytes as hex, else the string itself.
assert(lc.bstr("AB", 2) == "0x41 0x42 ")
assert(lc.bstr("AB") == "AB")
assert(lc.bstr("AB", 9) == "0x41 0x42 ")
assert(lc.bstr("", 3) == "")

require("kovatest").done()
