-- databuffer_transforms.lua: the data buffer's class functions in their string and buffer
-- forms, file loads with inflation (a real .gz file), and the C header text.

local T = require("kovatest")
local pack = T.pack

local data = os.getenv("KOVA_TEST_DATA")
assert(data, "KOVA_TEST_DATA is set by the test host")

local raw = "Hello \"data\" buffer\0with a zero byte and\nlines"
local deflated = KOVADataBuffer.deflate(raw)

-- Each case: function, input, extra arguments, expected output. The string form returns the
-- output; the buffer form replaces the bytes with it.
local cases = {
	{ "base64Encode", "hello", {}, "aGVsbG8=" },
	{ "base64Decode", "aGVsbG8=", {}, "hello" },
	{ "base64Decode", "YQ==", {}, "a" },
	{ "hexEncode", "\0\1\171\255", {}, "0001abff" },
	{ "hexDecode", "0001ABff", {}, "\0\1\171\255" },
	{ "inflate", deflated, {}, raw },
	{ "deflate", raw, {}, deflated },
	{ "deflate", raw, { 1, 31 }, KOVADataBuffer.deflate(raw, 1, 31) },
	{ "inflate", KOVADataBuffer.deflate(raw, 6, 31), { 31 }, raw },
}
for i, case in ipairs(cases) do
	local name, input, extra, expected = case[1], case[2], case[3], case[4]
	local out = KOVADataBuffer[name](input, unpack(extra))
	assert(out == expected, name .. " string form, case " .. i .. ": " .. tostring(out))
	local buffer = KOVADataBuffer.new()
	buffer:setString(input)
	buffer[name](buffer, unpack(extra))
	assert(buffer:getString() == expected, name .. " buffer form, case " .. i)
end

-- Empty strings give no value at all; the buffer forms give nothing back (deflate and
-- inflate say whether they worked).
for _, name in ipairs({ "base64Encode", "base64Decode", "hexEncode", "hexDecode", "deflate", "inflate" }) do
	assert(select("#", KOVADataBuffer[name]("")) == 0, name .. " of an empty string")
end
do
	local buffer = KOVADataBuffer.new()
	assert(select("#", buffer:base64Encode("abc")) == 0)
	assert(buffer:getString() == "YWJj", "a string argument replaces the bytes first")
	assert(buffer:getSize() == 4)
	assert(select("#", KOVADataBuffer.base64Encode(KOVAMemStream.new())) == 0, "another class: nothing")
end

-- A failed inflate is a failure and keeps the bytes.
do
	local buffer = KOVADataBuffer.new()
	buffer:setString("not deflate data at all")
	assert(buffer:inflate() == false)
	assert(buffer:getString() == "not deflate data at all")
	buffer:setString(deflated:sub(1, #deflated - 3))
	assert(buffer:inflate() == false, "a truncated stream fails")
	assert(select("#", KOVADataBuffer.inflate("garbage")) == 0, "string form: nothing")
	assert(buffer:deflate(99) == false, "a level zlib refuses")
	assert(buffer:getSize() == #deflated - 3, "and the bytes stay")
end

-- Loading a real .gz file: by extension, forced, or kept as it is.
do
	local expected = "hello from a gzip file\nsecond line\n"
	local gz = data .. "/databuffer/hello.txt.gz"
	local buffer = KOVADataBuffer.new()
	assert(buffer:load(gz, KOVADataBuffer.INFLATE_ON_EXT, 31) == true)
	assert(buffer:getString() == expected, "inflated on extension")
	assert(buffer:load(gz) == true and buffer:getSize() == 55, "NO_INFLATE keeps the file bytes")
	assert(buffer:load(gz, KOVADataBuffer.FORCE_INFLATE, 31) and buffer:getString() == expected)
	assert(buffer:load(gz, KOVADataBuffer.INFLATE_ON_EXT) == false, "raw window bits do not fit gzip data")
	assert(buffer:getSize() == 55, "a failed inflate leaves the file's bytes")
	assert(buffer:load(data .. "/databuffer/missing.gz") == false)
	assert(buffer:getSize() == 55, "a missing file leaves the buffer alone")
	assert(buffer:load(data .. "/databuffer") == false, "a folder is not a file")
	assert(buffer:getSize() == 55)
end

-- Saving and the extension test (case-insensitive; ".gz" alone is no extension).
do
	local dir = os.tmpname()
	os.remove(dir)
	dir = dir .. "_kova_buffers/"
	local buffer = KOVADataBuffer.new()
	buffer:setString(KOVADataBuffer.deflate("upper case", 9, 31))
	assert(buffer:save(dir .. "sub/UPPER.GZ") == true, "save creates the folders")
	assert(buffer:load(dir .. "sub/UPPER.GZ", 2, 31) and buffer:getString() == "upper case")
	buffer:setString("plain")
	assert(buffer:save(dir .. ".gz"))
	local saved = KOVAFileSystem.getWorkingDirectory()
	assert(KOVAFileSystem.setWorkingDirectory(dir))
	assert(buffer:load(".gz", 2) == true and buffer:getString() == "plain", "the name .gz alone is not inflated")
	KOVAFileSystem.setWorkingDirectory(saved)
	assert(buffer:save(dir) == false, "a folder cannot be written")
	KOVAFileSystem.deleteDirectory(dir, true)
end

-- toCppHeader.
do
	local three = "\1\2\3"
	assert(KOVADataBuffer.toCppHeader(three, "abc", 2) ==
		"#ifndef _abc_H\n#define _abc_H\n\n#define abc_SIZE 0x00000003\n\nunsigned char abc [] = {\n" ..
		"\t0x01, 0x02,\n\t0x03,};\n\n#endif\n")
	assert(KOVADataBuffer.toCppHeader(three, "abc") ==
		"#ifndef _abc_H\n#define _abc_H\n\n#define abc_SIZE 0x00000003\n\nunsigned char abc [] = {\n" ..
		"\t0x01, 0x02, 0x03,\n};\n\n#endif\n")
	local buffer = KOVADataBuffer.new()
	assert(KOVADataBuffer.toCppHeader(buffer, "Empty") ==
		"#ifndef _Empty_H\n#define _Empty_H\n\n#define Empty_SIZE 0x00000000\n\nunsigned char Empty [] = {\n" ..
		"\t\n};\n\n#endif\n")
	buffer:setString(three)
	assert(KOVADataBuffer.toCppHeader(buffer, "abc", 2) == KOVADataBuffer.toCppHeader(three, "abc", 2))
	assert(select("#", KOVADataBuffer.toCppHeader(three, "")) == 0, "empty name")
	assert(select("#", KOVADataBuffer.toCppHeader(three, "abc", 0)) == 0, "0 columns refused")
	assert(buffer.toCppHeader == nil, "a class function only")
end

-- Only the engine makes data IO tasks.
assert(select("#", KOVADataIOTask.new()) == 0)

-- getString of an empty buffer.
assert(KOVADataBuffer.new():getString() == "" and KOVADataBuffer.new():getSize() == 0)
print("databuffer_transforms: ok")

T.done()
