-- device_context.lua: the host made a real OpenGL ES 2 context before the engine probed it.
assert(KOVAGfxDevice.isProgrammable() == true, "a programmable context")
assert(KOVAGfxDevice.isFramebufferSupported() == true, "frame buffers")
assert(KOVAGfxDevice.getMaxTextureUnits() >= 1, "texture units")
local w, h = KOVAGfxDevice.getViewSize()
assert(w == 320 and h == 480, "view size " .. tostring(w) .. "x" .. tostring(h))
assert(KOVAGfxDevice.EVENT_RESIZE == 0)
KOVAGfxDevice.setPenColor(1, 0, 0, 1)
KOVAGfxDevice.setPenWidth(2)
KOVAGfxDevice.setPointSize(3)
print("device ok")

require("kovatest").done()
