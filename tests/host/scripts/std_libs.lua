-- The host opens the standard libraries for every game.

local T = require("kovatest")

assert(type(string.format) == "function")
assert(type(table.insert) == "function")
assert(type(math.floor) == "function")
assert(type(io.open) == "function")
assert(type(os.time) == "function")

T.done()
