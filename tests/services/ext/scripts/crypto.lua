-- crypto.lua: digests, HMACs and random bytes of the crypto module.

local function fails(pattern, f, ...)
	local ok, err = pcall(f, ...)
	assert(not ok, "expected an error matching " .. pattern)
	assert(tostring(err):find(pattern, 1, true), "unexpected error: " .. tostring(err))
end
local fox = "The quick brown fox jumps over the lazy dog"

assert(crypto._VERSION == "LuaCrypto 0.2.0")
assert(crypto._DESCRIPTION == "LuaCrypto is a Lua wrapper for OpenSSL")

-- One-shot digests: type, data, expected hex.
local digests = {
	{ "md5", "", "d41d8cd98f00b204e9800998ecf8427e" },
	{ "sha1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d" },
	{ "sha256", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
	{ "SHA1", fox, "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12" },
}
for _, case in ipairs(digests) do
	assert(crypto.evp.digest(case[1], case[2]) == case[3], case[1] .. " of " .. case[2])
end
local raw = crypto.evp.digest("sha1", "abc", true)
assert(#raw == 20 and raw:byte(1) == 0xa9 and raw:byte(20) == 0x9d)

-- Digest objects: parts, repeated digests, reset and clone.
local d = crypto.evp.new("sha1")
assert(d:update("a") == d)
d:update("bc")
assert(d:digest() == crypto.evp.digest("sha1", "abc"))
assert(d:digest() == crypto.evp.digest("sha1", "abc"), "digest leaves the object as it was")
assert(d:digest("de") == crypto.evp.digest("sha1", "abcde"))
local copy = d:clone()
copy:update("f")
assert(copy:digest() == crypto.evp.digest("sha1", "abcdef"))
assert(d:digest() == crypto.evp.digest("sha1", "abcde"), "the clone is independent")
assert(#d:digest(nil, true) == 20)
d:reset()
assert(d:digest() == crypto.evp.digest("sha1", ""))
assert(tostring(d):match("^crypto%.evp 0x%x+$") and d:tostring() == tostring(d))

-- Unknown digests, and digests OpenSSL knows but cannot start (md4 lives in the legacy provider).
fails("invalid digest type", crypto.evp.digest, "nosuch", "x")
fails("invalid digest type", crypto.evp.new, "nosuch")
fails("invalid digest type", crypto.hmac.new, "nosuch", "key")
fails("invalid digest type", crypto.evp.new, "md4")

-- The metatables stay hidden.
local hidden = "LuaCrypto: you're not allowed to get this metatable"
assert(getmetatable(d) == hidden)
assert(getmetatable(crypto.hmac.new("md5", "k")) == hidden)

-- HMAC: type, data, key, expected hex.
local macs = {
	{ "md5", fox, "key", "80070713463e7749b90c2dc24911e275" },
	{ "sha1", fox, "key", "de7c9b85b8b78aa6bc8a7a36f70a90701c9db4d9" },
	{ "sha256", fox, "key", "f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8" },
	{ "md5", "", "", "74e6f7298a9c2d168935f58c001bad88" },
}
for _, case in ipairs(macs) do
	assert(crypto.hmac.digest(case[1], case[2], case[3]) == case[4], "hmac " .. case[1])
	local h = crypto.hmac.new(case[1], case[3])
	assert(h:update(case[2]) == h)
	assert(h:digest() == case[4], "hmac object " .. case[1])
end
assert(#crypto.hmac.digest("sha256", fox, "key", true) == 32)

-- An HMAC object finishes once: further use needs a reset, which keeps key and type.
local h = crypto.hmac.new("sha1", "key")
h:update("The quick brown fox ")
local c = h:clone()
assert(h:digest("jumps over the lazy dog") == macs[2][4])
fails("reset it before further use", h.digest, h)
fails("reset it before further use", h.update, h, "more")
h:reset()
assert(h:digest(fox) == macs[2][4])
assert(c:digest("jumps over the lazy dog") == macs[2][4], "the clone kept its own state")
assert(tostring(h):match("^crypto%.hmac 0x%x+$"))

-- Random bytes.
assert(#crypto.rand.bytes(16) == 16 and #crypto.rand.bytes(1000) == 1000)
assert(crypto.rand.bytes(0) == "")
assert(#crypto.rand.pseudo_bytes(300) == 300)
assert(crypto.rand.bytes(32) ~= crypto.rand.bytes(32))
for _, bad in ipairs({ -1, 1.5, 0 / 0, 2 ^ 40 }) do
	fails("byte count", crypto.rand.bytes, bad)
end
fails("number expected", crypto.rand.bytes, "many")
assert(crypto.rand.status() == true)
crypto.rand.add("some entropy")
crypto.rand.seed("more", 1)
crypto.rand.cleanup()

local file = os.tmpname()
local written = crypto.rand.write(file)
assert(type(written) == "number" and written > 0, "write: " .. tostring(written))
assert(crypto.rand.load(file) == written)
os.remove(file)
local none, err = crypto.rand.load("/nonexistent/folder/seed")
assert(none == nil or none == -1, "loading a missing file fails")

require("kovatest").done()
