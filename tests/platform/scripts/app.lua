-- The application singleton as scripts see it on the desktop.

local T = require("kovatest")
local app = KOVAAppIOS

local constants = { APP_OPENED_FROM_URL = 0, SESSION_START = 1, SESSION_END = 2, RPCCALL_FROM_HOST = 3,
	DOMAIN_DOCUMENTS = 9, DOMAIN_APP_SUPPORT = 14, DOMAIN_CACHES = 13, NETWORK_TYPE_NONE = 0,
	NETWORK_TYPE_WIFI = 1, NETWORK_TYPE_OTHER = 2 }
for name, value in pairs(constants) do
	T.check(app[name] == value, name)
end
T.check(app.getClassName() == "KOVAAppIOS")

-- The harness says there is a network.
T.check(app.getNetworkState() == app.NETWORK_TYPE_WIFI)

-- UTC time with fractions, close to the system's.
local now = app.getUTCTime()
T.check(type(now) == "number" and math.abs(now - os.time()) < 5, tostring(now))

-- Directory kinds: 0 and unknown kinds give "", the others the application's folders,
-- which exist once asked for.
T.check(app.getDirectoryInDomain() == "" and app.getDirectoryInDomain(0) == "" and app.getDirectoryInDomain(5) == "")
T.check(app.getDirectoryInDomain(app.DOMAIN_DOCUMENTS) == KOVAEnvironment.documentDirectory)
T.check(app.getDirectoryInDomain(app.DOMAIN_CACHES) == KOVAEnvironment.cacheDirectory)
local support = app.getDirectoryInDomain(app.DOMAIN_APP_SUPPORT)
T.check(support:match("/kova/scripts/Application Support$"), support)
local probe = io.open(KOVAEnvironment.cacheDirectory .. "/probe.txt", "w")
T.check(probe ~= nil, "the caches folder exists")
probe:close()
os.remove(KOVAEnvironment.cacheDirectory .. "/probe.txt")

-- Listeners: ids 0 to 3; others (and the default, 4) change nothing; the singleton takes
-- its functions with a dot.
app.setListener(app.RPCCALL_FROM_HOST, function() return "x" end)
app.setListener(4, function() error("never called") end)
app.setListener(nil, function() error("never called") end)

-- Without a picker the desktop picks nothing: the callback never runs.
app.takeCamera(function() error("no picture on this desktop") end, 1, 10, 20, 0, 0)
T.case("no picture arrives", function()
	T.wait(3)
end)

T.done()
