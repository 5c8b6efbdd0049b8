-- streams_file.lua: file streams in their open modes, whole-file reads and failed opens.

local T = require("kovatest")
local pack = T.pack

local dir = os.tmpname()
os.remove(dir)
dir = dir .. "_kova_streams/"
KOVAFileSystem.affirmPath(dir)

assert(KOVAFileStream.APPEND == 0 and KOVAFileStream.READ == 1 and KOVAFileStream.READ_WRITE == 2)
assert(KOVAFileStream.READ_WRITE_AFFIRM == 3 and KOVAFileStream.READ_WRITE_NEW == 4 and KOVAFileStream.WRITE == 5)

local path = dir .. "sub/one.bin"
local f = KOVAFileStream.new()
assert(f:open(path, KOVAFileStream.READ_WRITE_NEW), "READ_WRITE_NEW creates the folders")
assert(f:write("hello file") == 10)
f:writeU32(0xDEADBEEF)
f:close()

assert(f:open(path), "READ is the default mode")
assert(f:getLength() == 14)
local bytes, count = f:read()
assert(bytes == "hello file\239\190\173\222" and count == 14, "read() returns the whole file")
assert(f:write("x") == 0, "READ cannot write")
f:seek(6)
assert(f:read(4) == "file")
f:close()

-- WRITE overwrites in place without emptying.
assert(f:open(path, KOVAFileStream.WRITE))
f:write("J")
f:close()
f:open(path)
assert(f:read(5) == "Jello")
f:close()

-- APPEND adds at the end.
assert(f:open(path, KOVAFileStream.APPEND))
f:write("!")
f:close()
f:open(path)
assert(f:getLength() == 15)
f:close()

-- A failed open still leaves the (closed) file stream current: nothing is read or written.
assert(f:open(dir .. "missing.bin") == false)
assert(f:getLength() == 0 and f:getCursor() == 4294967295)
local results = pack(f:read(4))
assert(results[1] == nil and results[2] == 0)
assert(f:write("abc") == 0)
assert(f:open(path, 99) == false, "an unknown mode fails")

-- Copying a file stream into a memory stream.
local m = KOVAMemStream.new()
m:open()
f:open(path)
assert(m:writeStream(f) == 15)
f:close()

KOVAFileSystem.deleteDirectory(dir, true)
assert(not KOVAFileSystem.checkPathExists(dir))
print("streams_file: ok")

T.done()
