-- The environment as the desktop host fills it, and its values and change event.

local T = require("kovatest")
local env = KOVAEnvironment

-- Constants.
local constants = { EVENT_VALUE_CHANGED = 0, CONNECTION_TYPE_NONE = 0, CONNECTION_TYPE_WIFI = 1,
	CONNECTION_TYPE_WWAN = 2, OS_BRAND_ANDROID = 0, OS_BRAND_IOS = 1, OS_BRAND_OSX = 2, OS_BRAND_LINUX = 3,
	OS_BRAND_WINDOWS = 4, OS_BRAND_UNAVAILABLE = 5 }
for name, value in pairs(constants) do
	T.check(env[name] == value, name)
end
T.check(env.getClassName() == "KOVAEnvironment")

-- The keys the host set, with their types (the test harness names the network "wifi").
local keys = { horizontalResolution = "number", verticalResolution = "number", screenDpi = "number",
	connectionType = "number", cacheDirectory = "string", documentDirectory = "string",
	iosRetinaDisplay = "boolean", osBrand = "string", osVersion = "string", resourceDirectory = "string",
	devModel = "string" }
for key, kind in pairs(keys) do
	T.check(type(env[key]) == kind, key .. " is " .. type(env[key]))
end
T.check(env.connectionType == env.CONNECTION_TYPE_WIFI and env.osBrand == "Linux" and env.iosRetinaDisplay == false)
-- A test script is a game of its own folder: no description, so no names.
T.check(env.appDisplayName == nil and env.appID == nil and env.appVersion == nil)
T.check(env.resourceDirectory:match("/tests/platform/scripts$"), env.resourceDirectory)
T.check(env.documentDirectory:match("/kova/scripts/Documents$"), env.documentDirectory)
T.check(env.cacheDirectory:match("/kova/scripts$"), env.cacheDirectory)
T.check(env.drevikId == nil or env.drevikId:match("^%x+$") and #env.drevikId == 64, "a keyed hash, in hex")

-- GUIDs and the hardware address.
local guid = env.generateGUID()
T.check(guid:match("^%x%x%x%x%x%x%x%x%-%x%x%x%x%-4%x%x%x%-[89ab]%x%x%x%-%x%x%x%x%x%x%x%x%x%x%x%x$"), guid)
T.check(guid ~= env.generateGUID() and guid == guid:lower(), "new and lower case")
local mac = env.getMACAddress()
T.check(#mac == 12 and mac:match("^[0-9A-F]+$"), mac)

-- setValue and the change event: every set calls the listener, nil removes the key.
local changes = {}
env.setListener(env.EVENT_VALUE_CHANGED, function(key, value) changes[#changes + 1] = key .. "=" .. tostring(value) end)
env.setValue("level", 10)
env.setValue("level", 10)
T.check(env.level == 10 and table.concat(changes, ",") == "level=10,level=10", table.concat(changes, ","))
env.setValue("level", nil)
T.check(env.level == nil and changes[3] == "level=nil", "nil removes the key")
env.setValue(5, "x")
env:setValue("colon", 1)   -- the method form's first argument is the class itself: not a key
T.check(#changes == 3 and env.colon == nil, "keys must be strings")
env:setListener(env.EVENT_VALUE_CHANGED, function(key) changes[#changes + 1] = "colon:" .. key end)
env.setValue("form", true)
T.check(changes[4] == "colon:form", "setListener takes the colon form too")

env.setListener(env.EVENT_VALUE_CHANGED, nil)

-- A key named like a function replaces it.
env.setValue("generateGUID", "gone")
T.check(env.generateGUID == "gone", "functions live in the same table")

T.done()
