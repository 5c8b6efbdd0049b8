-- sc_text_texture_api.lua: the system text texture: a texture class whose string setter
-- changes nothing.
local T = require("kovatest")

local texture = KOVASCTextTexture.new()
T.check(texture:getClassName() == "KOVASCTextTexture", "class name")
T.check(type(texture.load) == "function" and type(texture.setFilter) == "function", "the texture's methods")
texture:sayHello()
texture:setString("Hello", "Helvetica", 12)
texture:setString()
T.results(T.pack(texture:getSize()), T.pack(0, 0), "still empty")

local image = KOVAImage.new()
image:init(8, 4)
texture:load(image)
texture:setString("other text", "Arial", 40)
T.results(T.pack(texture:getSize()), T.pack(8, 4), "size of what it was loaded with")

T.done()
