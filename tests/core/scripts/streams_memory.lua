-- streams_memory.lua: the stream methods every script stream shares, exercised on a memory
-- stream: typed reads and writes, short reads, formats, write sizes, seeking and copies.

local T = require("kovatest")
local pack = T.pack

local check = T.results

local function memWith(bytes)
	local m = KOVAMemStream.new()
	assert(m:open())
	if bytes then
		assert(m:write(bytes) == #bytes)
		m:seek(0)
	end
	return m
end

-- Constants.
assert(KOVAMemStream.SEEK_SET == 0 and KOVAMemStream.SEEK_CUR == 1 and KOVAMemStream.SEEK_END == 2)
assert(KOVAMemStream.DEFAULT_CHUNK_SIZE == 2048)

-- A closed stream: nils and zero counts; write, getCursor and getLength give nothing.
do
	local m = KOVAMemStream.new()
	check(pack(m:readU8(2)), pack(nil, nil, 0), "readU8 on a closed stream")
	check(pack(m:read()), pack(nil, 0), "read on a closed stream")
	check(pack(m:write("abc")), pack(), "write on a closed stream")
	check(pack(m:write32(1)), pack(0), "write32 on a closed stream")
	check(pack(m:getCursor()), pack(), "getCursor on a closed stream")
	check(pack(m:getLength()), pack(), "getLength on a closed stream")
	check(pack(m:readFormat("u8,u16")), pack(nil, nil, 0), "readFormat on a closed stream")
	check(pack(m:writeFormat("u8", 1)), pack(0), "writeFormat on a closed stream")
	assert(m:open(0, 0) == false, "chunk size 0 fails")
	-- Regression (found by the API sweep): room the heap cannot give used to write through
	-- null chunks; now the reserve is refused (logged) and the stream stays usable.
	assert(m:open(0xFFFFFFFF, 1), "a refused reserve still opens")
	check(pack(m:getLength()), pack(0), "nothing reserved")
	assert(m:open())
	check(pack(m:getString()), pack(), "getString of an empty stream")
end

-- Hostile sizes: each used to commit gigabytes (a 4 GiB reserve, a 4 GiB chunk, a 16 GiB
-- chunk table). Each is refused with a log line and the stream stays usable.
do
	for _, args in ipairs({ { -1 }, { 0, 1e308 }, { 2 ^ 31, 1 }, { 0 / 0, -5 } }) do
		local m = KOVAMemStream.new()
		assert(m:open(args[1], args[2]), "a refused size still opens the stream")
		m:write("abc")
		m:seek(0)
		check(pack(m:read()), pack("abc", 3), "usable after a refused size")
	end
end

-- Round trips of every width, little-endian, with out-of-range values converted as the state
-- wrapper's getters do.
do
	local m = memWith()
	local cases = {
		{ "write8", "read8", { -128, 127, -1 } },
		{ "writeU8", "readU8", { 0, 255, 7 } },
		{ "write16", "read16", { -32768, 32767 } },
		{ "writeU16", "readU16", { 65535, 1 } },
		{ "write32", "read32", { -2147483648, 2147483647 } },
		{ "writeU32", "readU32", { 4294967295, 0 } },
		{ "writeFloat", "readFloat", { 1.5, -0.25 } },
		{ "writeDouble", "readDouble", { math.pi, -1e300 } },
	}
	for _, case in ipairs(cases) do
		local writer, reader, values = case[1], case[2], case[3]
		m:seek(0)
		local written = m[writer](m, unpack(values))
		m:seek(0)
		local results = pack(m[reader](m, #values))
		assert(results[#values + 1] == written, reader .. " count")
		for i, v in ipairs(values) do assert(results[i] == v, reader .. " value " .. i) end
	end
	-- Little-endian layout and conversions.
	m:close(); m:open()
	m:write32(0x01020304)
	m:writeU8(256 + 5, -1, "x")  -- wraps to 5; -1 -> 255; a non-number becomes 0
	m:writeU16(-1)
	check(pack(m:getString()), pack("\4\3\2\1\5\255\0\255\255"), "byte layout")
end

-- Short reads: the values that fit, then nils, and the bytes actually read.
do
	local m = memWith("\1\2")
	check(pack(m:readU8(3)), pack(1, 2, nil, 2), "readU8(3) with 2 bytes left")
	m = memWith("\1\2\3")
	check(pack(m:read32()), pack(nil, 3), "read32 with 3 bytes left")
	assert(m:getCursor() == 3, "a short read still moves the cursor")
	m = memWith("\9")
	check(pack(m:readFormat("u8,u8")), pack(9, nil, 1), "readFormat with 1 byte left")
	-- A huge or negative count is capped instead of flooding the Lua stack.
	m = memWith("\1")
	local results = pack(m:readU8(1e9))
	assert(results.n == 4097 and results[1] == 1 and results[2] == nil and results[4097] == 1, "count capped")
	check(pack(m:readU8(-5)), pack(0), "negative count reads nothing")
end

-- Formats: any separators, bare widths are signed, unknown characters skipped.
do
	local m = memWith()
	assert(m:writeFormat("u8, s16, u32, f, d", 200, -2, 4000000000, 0.5, 2.25) == 1 + 2 + 4 + 4 + 8)
	m:seek(0)
	check(pack(m:readFormat("u8 s16 u32 f d")), pack(200, -2, 4000000000, 0.5, 2.25, 19), "format round trip")
	m:seek(0)
	check(pack(m:readFormat("8")), pack(-56, 1), "a bare width is signed")
	check(pack(m:readFormat("")), pack(0), "an empty format")
	check(pack(m:readFormat("xyz")), pack(0), "a format without tokens")
	-- "1" at the very end: the skipped character is never read past the terminator.
	m:seek(0)
	check(pack(m:readFormat("u1")), pack(0xFEC8, 2), "a truncated width token")
	-- Missing values are written as 0.
	m:close(); m:open()
	assert(m:writeFormat("u8,u8", 7) == 2)
	check(pack(m:getString()), pack("\7\0"), "missing format value")
	-- A format with a huge number of tokens is capped like counts.
	m:seek(0)
	local results = pack(m:readFormat(string.rep("u8,", 10000)))
	assert(results.n == 4097, "format tokens capped")
end

-- write: the string's length, or less when a size is given; numbers are converted by Lua.
do
	local m = memWith()
	assert(m:write("abc") == 3)
	assert(m:write("abc", 2) == 2)
	assert(m:write("abc", 10) == 3)
	-- A number passes only with type checks off (the check wants a string).
	assert(select("#", m:write(12)) == 0, "checked: a number is refused")
	KOVALogMgr.setTypeCheckLuaParams(false)
	assert(m:write(12) == 2, "unchecked: Lua converts the number")
	KOVALogMgr.setTypeCheckLuaParams(true)
	check(pack(m:getString()), pack("abcababc12"), "write sizes")
end

-- read: the default size is the length, so read() reads from the cursor to the end.
do
	local m = memWith("hello world")
	m:seek(6)
	check(pack(m:read()), pack("world", 5), "read to the end")
	check(pack(m:read()), pack(nil, 0), "read at the end")
	m:seek(0)
	check(pack(m:read(0)), pack(nil, 0), "read of size 0")
	check(pack(m:read(2)), pack("he", 2), "read of a size")
	-- A size far beyond the data reads what is there without allocating the size.
	check(pack(m:read(4000000000)), pack("llo world", 9), "read with a huge size")
end

-- Seeking: never past the length; negative offsets count as 0.
do
	local m = memWith("12345")
	m:seek(2)
	m:seek(10, KOVAMemStream.SEEK_SET)
	assert(m:getCursor() == 2, "seek past the length leaves the cursor")
	m:seek(-3, KOVAMemStream.SEEK_SET)
	assert(m:getCursor() == 0, "a negative offset from the start goes to 0")
	m:seek(1, KOVAMemStream.SEEK_CUR)
	m:seek(1, KOVAMemStream.SEEK_CUR)
	assert(m:getCursor() == 2)
	m:seek(0, KOVAMemStream.SEEK_END)
	assert(m:getCursor() == 5)
	-- getString reads from the start and leaves the cursor alone.
	m:seek(3)
	assert(m:getString() == "12345" and m:getCursor() == 3)
end

-- writeStream: everything the source yields, or up to a size.
do
	local source = memWith("abcdefgh")
	local target = memWith()
	assert(target:writeStream(source, 3) == 3)
	assert(target:writeStream(source, 0) == 0)
	assert(target:writeStream(source) == 5)
	assert(target:getString() == "abcdefgh")
	assert(target:writeStream(KOVAMemStream.new()) == 0, "a closed source copies nothing")
	-- A stream copied onto itself ends.
	source:seek(0)
	assert(source:writeStream(source) >= 0)
	-- A userdata of another class: the mismatch is reported, nothing is returned.
	assert(select("#", target:writeStream(KOVADataBuffer.new())) == 0)
end

-- Wrong self: the method prologue refuses.
assert(select("#", KOVAMemStream.new().read8(KOVADataBuffer.new())) == 0)

print("streams_memory: ok")

T.done()
