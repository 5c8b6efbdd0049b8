-- filesystem.lua: the KOVAFileSystem class functions over a temporary folder tree, and the
-- working directory they restore.

local T = require("kovatest")
local FS = KOVAFileSystem
assert(FS.getClassName() == "KOVAFileSystem" and FS.new == nil)

local root = os.tmpname()
os.remove(root)
root = root .. "_kova_fs/"
local start = FS.getWorkingDirectory()

local function write(path, text)
	local f = assert(io.open(path, "wb"))
	f:write(text)
	f:close()
end

local function sorted(t)
	table.sort(t)
	return table.concat(t, ",")
end

assert(FS.affirmPath(root .. "a/b/c") == nil, "affirmPath returns nothing")
assert(FS.checkPathExists(root .. "a/b/c"))
write(root .. "a/one.txt", "1")
write(root .. "a/b/two.txt", "22")

assert(FS.checkFileExists(root .. "a/one.txt") and not FS.checkFileExists(root .. "a"))
assert(FS.checkPathExists(root .. "a") and not FS.checkPathExists(root .. "a/one.txt"))
assert(FS.checkFileExists(42) == false, "a non-string path is the empty path")

-- Listings; "." and ".." never appear; a missing folder gives nothing and changes nothing.
assert(sorted(FS.listDirectories(root .. "a")) == "b")
assert(sorted(FS.listFiles(root .. "a")) == "one.txt")
assert(select("#", FS.listFiles(root .. "missing")) == 0)
assert(FS.getWorkingDirectory() == start, "listing restores the working directory")
assert(FS.setWorkingDirectory(root .. "a"))
assert(sorted(FS.listFiles()) == "one.txt", "no argument lists the working directory")
assert(FS.getRelativePath(root .. "a/b/two.txt") == "b/two.txt")
assert(FS.getAbsoluteFilePath("b/two.txt") == root .. "a/b/two.txt")
assert(FS.getAbsoluteDirectoryPath("b") == root .. "a/b/")
assert(FS.setWorkingDirectory(start))
assert(FS.setWorkingDirectory(root .. "nowhere") == false)

-- Copy a tree; rename; delete.
assert(FS.copy(root .. "a", root .. "copy"))
assert(FS.checkFileExists(root .. "copy/b/two.txt") and FS.getWorkingDirectory() == start)
assert(FS.copy(root .. "missing", root .. "x") == false)
assert(FS.rename(root .. "copy/one.txt", root .. "copy/renamed.txt"))
assert(FS.checkFileExists(root .. "copy/renamed.txt"))
assert(FS.deleteFile(root .. "copy/renamed.txt") and FS.deleteFile(root .. "copy/renamed.txt"),
	"deleting a missing file succeeds")
assert(FS.deleteDirectory(root .. "copy") == false, "a non-empty folder needs recursive")
assert(FS.checkFileExists(root .. "copy/b/two.txt"), "and nothing was deleted")
assert(FS.deleteDirectory(root .. "copy", true) and not FS.checkPathExists(root .. "copy"))
assert(FS.deleteDirectory(root .. "copy"), "deleting a missing folder succeeds")

-- Mounting an archive: its entries are listed; a path alone removes the mount.
local data = os.getenv("KOVA_TEST_DATA")
assert(FS.mountVirtualDirectory(root .. "zip/", data .. "/files/sample.zip"))
assert(FS.checkFileExists(root .. "zip/readme.txt"))
assert(sorted(FS.listDirectories(root .. "zip/")) == "dir/", "archive folders keep their slash")
assert(sorted(FS.listFiles(root .. "zip/")) == "big.txt,readme.txt")
assert(FS.mountVirtualDirectory(root .. "zip/"))
assert(not FS.checkFileExists(root .. "zip/readme.txt"))

assert(FS.deleteDirectory(root, true))
print("filesystem: ok")

T.done()
