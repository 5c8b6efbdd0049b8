-- The log manager's file: openFile redirects numbered messages, closeFile ends it.

local T = require("kovatest")
local path = os.tmpname()
KOVALogMgr.openFile(path)
KOVAFoo.new().instanceHello(5)     -- a type mismatch: message 8 goes to the file
KOVALogMgr.closeFile()
local text = io.open(path):read("*a")
os.remove(path)
assert(text:find("^" .. string.rep("-", 64) .. "\n"), text)
assert(text:find("Param type mismatch at position 1: expected a 'userdata' but got a 'number'", 1, true), text)
assert(text:find("stack traceback:", 1, true), text)

-- A custom message registers at level 3 and can be removed again.
KOVALogMgr.registerLogMessage(100, "custom %d")
KOVALogMgr.registerLogMessage(100, "")

-- Levels: at 1, warnings are not printed (nothing to check from Lua but that it runs).
KOVALogMgr.setLogLevel(KOVALogMgr.LOG_ERROR)
KOVALogMgr.setLogLevel(KOVALogMgr.LOG_STATUS)

T.done()
