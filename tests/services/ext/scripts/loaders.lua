-- loaders.lua: the host opens every extension module before the game's first script runs;
-- LuaSocket's modules load from the program itself, with nothing on disk.

assert(type(string.pack) == "function" and type(string.unpack) == "function")
assert(type(lc) == "table" and type(lc.u82w) == "function")
assert(type(curl) == "table" and curl._NAME == "luacurl")
assert(type(crypto) == "table" and type(crypto.evp) == "table" and type(crypto.hmac) == "table"
	and type(crypto.rand) == "table")
assert(type(luasql) == "table" and type(sqlite3) == "table")

-- LuaSocket: loaders are in place, nothing is loaded yet.
local modules = { "socket.core", "mime.core", "ltn12", "mime", "socket", "socket.ftp", "socket.headers",
	"socket.http", "socket.smtp", "socket.tp", "socket.url" }
for _, name in ipairs(modules) do
	assert(type(package.preload[name]) == "function", "no loader for " .. name)
	assert(package.loaded[name] == nil, name .. " loaded before it was required")
end

-- No search path can find them: only the program's own copies can load.
package.path = ""
package.cpath = ""
local http = require("socket.http")
assert(type(http.request) == "function")
for _, name in ipairs(modules) do
	assert(require(name), name)
end
local url = require("socket.url")
assert(url.parse("http://example.com:8080/a?b").port == "8080")
assert(require("mime").b64("hello") == "aGVsbG8=")

-- The C core works: a loopback connection through a listener on a free port.
local socket = require("socket")
local server = assert(socket.bind("127.0.0.1", 0))
local _, port = server:getsockname()
local client = assert(socket.connect("127.0.0.1", port))
local peer = assert(server:accept())
assert(client:send("ping\n"))
assert(peer:receive("*l") == "ping")
client:close()
peer:close()
server:close()

require("kovatest").done()
