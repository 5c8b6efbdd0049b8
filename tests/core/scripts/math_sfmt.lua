-- math_sfmt.lua: the math singleton's SFMT generator as scripts use it.

local T = require("kovatest")

assert(KOVAMath.getClassName() == "KOVAMath")
-- Unseeded, the state is all zeros: every draw is the lower bound.
assert(KOVAMath.randSFMT(3, 7) == 3)
assert(KOVAMath.randSFMT() == 0)

-- Reference words for seed 1234.
KOVAMath.seedSFMT(1234)
local words = {}
for i = 1, 5 do words[i] = KOVAMath.randSFMT(0, 4294967295) end
local expected = { 3440181298, 1564997079, 1510669302, 2930277156, 1452439940 }
for i = 1, 5 do assert(math.abs(words[i] - expected[i]) < 1e-3, "word " .. i .. ": " .. words[i]) end

-- Reseeding repeats the sequence; ranges hold.
local function draws(...)
	local t = {}
	for i = 1, 1000 do t[i] = KOVAMath.randSFMT(...) end
	return t
end
KOVAMath.seedSFMT(99)
local a = draws(5, 6)
KOVAMath.seedSFMT(99)
local b = draws(5, 6)
for i = 1, 1000 do
	assert(a[i] == b[i], "same seed, same draws")
	assert(a[i] >= 5 and a[i] <= 6)
end
for _, v in ipairs(draws(10)) do assert(v >= 0 and v <= 10) end
for _, v in ipairs(draws()) do assert(v >= 0 and v <= 1) end
-- More draws than one state holds (624 words) keep going.
KOVAMath.seedSFMT()
local distinct = {}
for i = 1, 2000 do distinct[KOVAMath.randSFMT()] = true end
local n = 0
for _ in pairs(distinct) do n = n + 1 end
assert(n > 1990, "the generator keeps producing new values")
print("math_sfmt: ok")

T.done()
