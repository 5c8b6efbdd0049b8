-- A fully started context: the engine module, the published classes, the singletons.

local T = require("kovatest")

assert(type(kova) == "table" and package.loaded.kova == kova)
for _, name in ipairs({ "debugCall", "deleteLuaData", "dump", "dumpStack", "traceback" }) do
	assert(type(kova[name]) == "function", name)
end

for _, name in ipairs({ "KOVAFoo", "KOVAButtonSensor", "KOVATouchSensor", "KOVAInputDevice" }) do
	assert(type(_G[name]) == "table", name)
	assert(_G[name].getClassName() == name, name)
	assert(type(_G[name].new) == "function" and type(_G[name].extend) == "function", name)
end
for _, name in ipairs({ "KOVAEnvironment", "KOVAFooMgr", "KOVAGfxDevice", "KOVAInputMgr", "KOVALogMgr", "KOVASim",
                        "KOVAXmlParser", "KOVACp" }) do
	assert(type(_G[name]) == "userdata", name)
	assert(_G[name].getClassName() == name, name)
	assert(_G[name].new == nil, name)
end
assert(KOVANode == nil and KOVAParticleEmitter == nil)

-- Engine-made classes refuse "new" (message 6) and return nothing.
assert(select("#", KOVATouchSensor.new()) == 0)

-- The host filled the environment; its values live in the class table.
assert(KOVAEnvironment.horizontalResolution == 320 and KOVAEnvironment.verticalResolution == 480)
assert(KOVAEnvironment.screenDpi == 96)
assert(KOVAEnvironment.EVENT_VALUE_CHANGED == 0 and KOVAGfxDevice.EVENT_RESIZE == 0)

-- Log manager constants.
assert(KOVALogMgr.LOG_NONE == 0 and KOVALogMgr.LOG_STATUS == 3)
assert(KOVALogMgr.KOVA_BadCast_DS == 0 and KOVALogMgr.KOVATexture_NonPowerOfTwo_SDD == 21)
assert(KOVALogMgr.isDebugBuild() == false)

T.done()
