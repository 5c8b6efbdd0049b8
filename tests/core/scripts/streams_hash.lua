-- streams_hash.lua: hash writers: digests, checksums, HMAC, and passing bytes on to a target.

local T = require("kovatest")
local h = KOVAHashWriter.new()
assert(select("#", h:getHashHex()) == 0, "nothing before an open")
assert(select("#", h:getChecksum()) == 0)

local digests = {
	{ "openSHA256", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
	{ "openSHA1", "a9993e364706816aba3e25717850c26c9cd0d89d" },
	{ "openMD5", "900150983cd24fb0d6963f7d28e17f72" },
	{ "openSHA224", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7" },
}
for _, case in ipairs(digests) do
	assert(h[case[1]](h) == true)
	assert(h:write("abc") == 3)
	h:close()
	assert(h:getHashHex() == case[2], case[1])
	assert(h:getHashHex() == case[2], case[1] .. " again")
end

-- Checksums as numbers; getHash gives raw bytes, getHashBase64 their base64.
h:openCRC32()
h:write("123456789")
h:close()
assert(h:getChecksum() == 0xCBF43926, "CRC-32 check value")
assert(h:getHash() == "\203\244\57\38")
assert(h:getHashBase64() == KOVADataBuffer.base64Encode("\203\244\57\38"))
h:openCRC32b()
h:write("123456789")
assert(h:getChecksum() == 0xCBF43926, "CRC-32 through zlib")
h:openAdler32()
h:write("Wikipedia")
assert(h:getChecksum() == 0x11E60398, "Adler-32")

-- HMAC (RFC 4231 test case 2).
h:openSHA256()
h:setHMACKey("Jefe")
h:write("what do ya want for nothing?")
assert(h:getHashHex() == "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843")

-- With a target the bytes pass through; closing the target finishes the hash writer.
local m = KOVAMemStream.new()
m:open()
h:openSHA256(m)
h:write("abc")
m:close()
assert(select("#", h:write("more")) == 0, "closed with its target")
assert(h:getHashHex() == digests[1][2])
m:open()
h:openMD5(m)
h:write("abc")
h:close()
assert(m:getString() == "abc")

-- Reading the result ends nothing (a read once closed the writer, and what was written after
-- it reached neither the digest nor the target): a read between writes gives the digest of
-- what was written so far, and the final digest is the one of all the bytes, for every
-- algorithm, plain and as HMAC. Expected values come from writers that were not read between.
local function digestOf(open, key, text)
	local w = KOVAHashWriter.new()
	w[open](w)
	if key then w:setHMACKey(key) end
	w:write(text)
	w:close()
	return w:getHash()
end
local opens = { "openAdler32", "openCRC32", "openCRC32b", "openMD5", "openSHA1", "openSHA224", "openSHA256",
	"openSHA384", "openSHA512", "openWhirlpool" }
for _, open in ipairs(opens) do
	-- No key, a key within the block, and one longer than any block (hashed first).
	for _, key in ipairs({ false, "key", string.rep("k", 200) }) do
		local what = open .. (key and (" HMAC, key of " .. #key) or "")
		local target = KOVAMemStream.new()
		target:open()
		assert(h[open](h, target))
		if key then h:setHMACKey(key) end
		assert(h:write("ab") == 2)
		local ab = digestOf(open, key, "ab")
		assert(h:getHash() == ab, what .. ": getHash so far")
		assert(h:getHashBase64() == KOVADataBuffer.base64Encode(ab), what .. ": getHashBase64 so far")
		assert(h:getHashHex() == KOVADataBuffer.hexEncode(ab), what .. ": getHashHex so far")
		assert(h:write("c") == 1, what .. ": a write after the reads")
		h:close()
		assert(target:getString() == "abc", what .. ": the target got every byte")
		assert(h:getHash() == digestOf(open, key, "abc"), what .. ": the digest of every byte")
	end
end
-- After close a read gives the finished result and writes are refused.
h:openSHA256()
h:write("abc")
assert(h:getHashHex() == digests[1][2])
h:close()
assert(select("#", h:write("more")) == 0, "closed")
assert(h:getHash() == KOVADataBuffer.hexDecode(digests[1][2]))

-- Whirlpool and the SHA-2 family's long digests have the right sizes.
for name, size in pairs({ openWhirlpool = 64, openSHA384 = 48, openSHA512 = 64 }) do
	h[name](h)
	h:close()
	assert(#h:getHash() == size, name)
end
print("streams_hash: ok")

T.done()
