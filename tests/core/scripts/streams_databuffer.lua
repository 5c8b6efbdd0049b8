-- streams_databuffer.lua: a stream over a data buffer's bytes, and what the buffer's own
-- methods do while the stream holds it (reads work, changes are refused; nothing hangs).

local T = require("kovatest")
local buffer = KOVADataBuffer.new()
buffer:setString("0123456789")
local s = KOVADataBufferStream.new()
assert(s:open(buffer) == true)
assert(s:getLength() == 10)
local bytes, count = s:read()
assert(bytes == "0123456789" and count == 10)
s:seek(0)
assert(s:write("abcdefghijklmnop") == 10, "writes never grow the buffer")
assert(s:getLength() == 10)

-- While the stream is open: reads share it, changes are refused and leave the bytes alone.
assert(buffer:getString() == "abcdefghij")
assert(buffer:getSize() == 10)
buffer:setString("changed")
buffer:clear()
buffer:base64Encode()
assert(buffer:deflate() == false)
assert(buffer:load("/nonexistent") == false)
assert(buffer:getString() == "abcdefghij", "changes refused while the stream holds the buffer")
assert(KOVADataBuffer.toCppHeader(buffer, "held") ~= nil)

-- A second stream on the same buffer shares the pin.
local s2 = KOVADataBufferStream.new()
assert(s2:open(buffer))
assert(s2:read(3) == "abc")
s2:close()
buffer:setString("still held")
assert(buffer:getString() == "abcdefghij", "one stream still holds it")

s:close()
buffer:setString("free")
assert(buffer:getString() == "free", "changes work again after close")

-- Opening on something else: nothing.
assert(select("#", s:open(KOVAMemStream.new())) == 0)
assert(select("#", s:getLength()) == 0)

-- An open stream that is only collected releases the buffer.
do
	local t = KOVADataBufferStream.new()
	t:open(buffer)
end
collectgarbage("collect")
collectgarbage("collect")
buffer:setString("after collection")
assert(buffer:getString() == "after collection")
print("streams_databuffer: ok")

T.done()
