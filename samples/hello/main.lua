-- hello: a minimal game. It glides a transform across the screen with an eased move,
-- counts loops of a timer, and reports what the host told the engine.
print("hello from kova")
print(string.format("screen %dx%d at %d dpi",
	KOVAEnvironment.horizontalResolution or 0, KOVAEnvironment.verticalResolution or 0,
	KOVAEnvironment.screenDpi or 0))

local mover = KOVATransform.new()
mover:seekLoc(100, 50, 0, 0.5, KOVAEaseType.SMOOTH)

local loops = 0
local timer = KOVATimer.new()
timer:setSpan(0.25)
timer:setMode(KOVATimer.LOOP)
timer:setListener(KOVATimer.EVENT_TIMER_LOOP, function()
	loops = loops + 1
	local x, y = mover:getLoc()
	print(string.format("loop %d at %.2fs: mover at (%.1f, %.1f)", loops, KOVASim.getElapsedTime(), x, y))
end)
timer:start()

KOVASim.setListener(KOVASim.EVENT_FINALIZE, function()
	print(string.format("goodbye after %d timer loops", loops))
end)
