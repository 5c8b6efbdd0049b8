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

-- getHash and getHashBase64 finish an open digest first, as getHashHex does (they once read
-- its zero bytes).
local abc = KOVADataBuffer.hexDecode(digests[1][2])
for _, get in ipairs({ "getHash", "getHashBase64" }) do
	h:openSHA256()
	h:write("abc")
	local want = get == "getHash" and abc or KOVADataBuffer.base64Encode(abc)
	assert(h[get](h) == want, get .. " of an open digest")
	assert(select("#", h:write("more")) == 0, get .. " closed the writer")
end

-- Whirlpool and the SHA-2 family's long digests have the right sizes.
for name, size in pairs({ openWhirlpool = 64, openSHA384 = 48, openSHA512 = 64 }) do
	h[name](h)
	h:close()
	assert(#h:getHash() == size, name)
end
print("streams_hash: ok")

T.done()
