-- streams_filters.lua: reader and writer filters (base64, raw deflate) over other script
-- streams, their failures, and what happens when the stream under a filter goes away.

local T = require("kovatest")
local pack = T.pack

local function mem(bytes)
	local m = KOVAMemStream.new()
	assert(m:open())
	if bytes then m:write(bytes); m:seek(0) end
	return m
end

local text = string.rep("the quick brown fox jumps over the lazy dog. ", 200)

assert(KOVAStreamReader.DEFAULT_WBITS == -15)
assert(KOVAStreamWriter.DEFAULT_LEVEL == 9 and KOVAStreamWriter.DEFAULT_WBITS == -15)

-- Writer then reader, for both encodings; close completes the encoding in the target.
for _, kind in ipairs({ "Base64", "Deflate" }) do
	local target = mem()
	local writer = KOVAStreamWriter.new()
	assert(writer["open" .. kind](writer, target) == true, kind .. " writer opens")
	assert(writer:write(text) == #text)
	writer:close()
	local encoded = target:getString()
	if kind == "Base64" then
		assert(encoded == KOVADataBuffer.base64Encode(text), "base64 text complete after close")
	else
		assert(KOVADataBuffer.inflate(encoded) == text, "deflate stream complete after close")
	end
	target:seek(0)
	local reader = KOVAStreamReader.new()
	assert(reader["open" .. kind](reader, target) == true, kind .. " reader opens")
	local decoded, count = reader:read(#text + 100)
	assert(decoded == text and count == #text, kind .. " round trip")
end

-- Typed writes through a filter: both values, 8 bytes.
do
	local target = mem()
	local writer = KOVAStreamWriter.new()
	writer:openDeflate(target)
	assert(writer:writeFormat("u32,u32", 1, 2) == 8)
	writer:close()
	assert(KOVADataBuffer.inflate(target:getString()) == "\1\0\0\0\2\0\0\0")
end

-- Refused opens.
do
	local reader = KOVAStreamReader.new()
	assert(reader:openDeflate(KOVAMemStream.new()) == false, "a never-opened source")
	assert(reader:openDeflate(mem("x"), 99) == false, "window bits zlib refuses")
	assert(select("#", reader:getLength()) == 0, "the reader has no stream after a refusal")
	assert(select("#", reader:openBase64(KOVADataBuffer.new())) == 0, "not a stream: no results")
	local writer = KOVAStreamWriter.new()
	assert(writer:openDeflate(mem(), 99) == false, "a level zlib refuses")
	assert(writer:openDeflate(mem(), 9, 99) == false, "window bits zlib refuses")
	assert(writer:openBase64(writer) == false, "a writer cannot write into itself")
end

-- The chained close: a filter whose inner stream was closed reads nothing (it is closed
-- with it) instead of reading through a freed filter.
do
	-- Bytes that do not compress, so the inflater keeps pulling from its source.
	local noise = {}
	for i = 1, 20000 do noise[i] = string.char(math.random(0, 255)) end
	noise = table.concat(noise)
	local r1 = KOVAStreamReader.new()
	local source = mem(KOVADataBuffer.base64Encode(KOVADataBuffer.deflate(noise)))
	assert(r1:openBase64(source))
	local r2 = KOVAStreamReader.new()
	assert(r2:openDeflate(r1))
	assert(r2:read(5) == noise:sub(1, 5))
	r1:close()
	-- More than the inflater holds already, so the reader would have to pull from its source.
	local bytes, count = r2:read(8000)
	assert(bytes == nil and count == 0, "reader over a closed reader reads nothing")
	assert(select("#", r2:getCursor()) == 0, "and has no stream")
	collectgarbage("collect")
	-- Reopening the inner stream closes the outer one too.
	assert(r1:openBase64(source))
	assert(r2:openDeflate(r1))
	assert(r1:openBase64(mem("AAAA")))
	assert(select("#", r2:getLength()) == 0, "reopening the source closes the reader on it")
end

-- Closing a writer's target first flushes the writer into it.
do
	local target = mem()
	local w1 = KOVAStreamWriter.new()
	local w2 = KOVAStreamWriter.new()
	assert(w1:openBase64(target))
	assert(w2:openDeflate(w1))
	w2:write(text)
	w1:close()  -- closes w2 first (its deflate tail goes into w1), then w1's padding into target
	assert(select("#", w2:getLength()) == 0)
	local encoded = target:getString()
	assert(KOVADataBuffer.inflate(KOVADataBuffer.base64Decode(encoded)) == text, "chain flushed in order")
	-- A memory stream closed under a writer: the writer is closed, nothing is written later.
	local w3 = KOVAStreamWriter.new()
	local m = mem()
	w3:openDeflate(m)
	w3:write("abc")
	m:close()
	assert(select("#", w3:write("more")) == 0)
end

-- Filters that the collector frees in any order leave nothing dangling.
do
	for i = 1, 20 do
		local m = mem(KOVADataBuffer.base64Encode("payload " .. i))
		local r = KOVAStreamReader.new()
		r:openBase64(m)
		local w = KOVAStreamWriter.new()
		w:openDeflate(mem())
		local outer = KOVAStreamReader.new()
		outer:openBase64(r)
	end
	collectgarbage("collect")
	collectgarbage("collect")
end

print("streams_filters: ok")

-- A corrupt deflate stream: one log line for the stream, however often reading meets the
-- fault again (here: a restart from the start after a backward seek), and one more for a
-- second stream. The data: a stored block of 5000 bytes, then a stored block whose length
-- and its complement disagree.
do
	local payload = string.rep("0123456789", 500)
	local corrupt = "\0\136\19\119\236" .. payload .. "\0\0\0\0\0"
	local path = os.tmpname()
	KOVALogMgr.openFile(path)
	local reader = KOVAStreamReader.new()
	assert(reader:openDeflate(mem(corrupt)))
	local first, count = reader:read(6000)
	assert(first == payload and count == 5000, "the bytes before the fault")
	reader:seek(0)
	assert(reader:read(6000) == payload, "read again from the start")
	assert(reader:openDeflate(mem(corrupt)))
	reader:read(6000)
	KOVALogMgr.closeFile()
	local log = io.open(path):read("*a")
	os.remove(path)
	local _, lines = log:gsub("USDecompressReader: corrupt compressed stream", "")
	assert(lines == 2, log)
end

T.done()
