-- particle_preset.lua: the host publishes its particle preset before main.lua runs.
local T = require("kovatest")
T.check(type(ParticlePresets) == "table", "the preset table exists")
local preset = ParticlePresets.test
T.check(preset ~= nil and preset:getClassName() == "KOVAParticleCallbackPlugin", "the preset is a callback plugin")
T.check(preset:getSize() == 6, "it reads six plugin registers")
T.done()
