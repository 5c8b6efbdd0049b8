-- layer_bridge_api.lua: the layer bridge from Lua: its class, init's argument checks and
-- the transform methods it carries.
local T = require("kovatest")

local bridge = KOVALayerBridge.new()
T.check(bridge:getClassName() == "KOVALayerBridge", "class name")
T.check(type(bridge.setLoc) == "function" and type(bridge.init) == "function", "transform methods and init")

local layerA, layerB, watched = KOVALayer.new(), KOVALayer.new(), KOVATransform.new()
-- Wrong classes and missing arguments change nothing and raise nothing.
bridge:init(watched, layerA, watched)
bridge:init(watched, layerA)
bridge:init()
bridge:init(watched, layerA, layerB)
bridge:init(watched, layerA, layerB)   -- the same three again
bridge:forceUpdate()

-- Its own transform methods work as a transform's do.
bridge:setLoc(1, 2)
bridge:forceUpdate()
local x, y = bridge:getLoc()
T.check(x == 1 and y == 2, "location")

T.done()
