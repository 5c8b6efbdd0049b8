-- sim_class.lua: the KOVASim class as scripts see it: constants, loop settings, conversions,
-- memory figures, listeners and the task classes. Fails by raising an error.

local T = require("kovatest")
local check = T.check
local function near(a, b, tolerance) return T.near(a, b, tolerance or 1e-9) end

-- Constants.
local constants = {
	EVENT_FINALIZE = 0, EVENT_PAUSE = 1, EVENT_RESUME = 2,
	SIM_LOOP_FORCE_STEP = 1, SIM_LOOP_ALLOW_BOOST = 2, SIM_LOOP_ALLOW_SPIN = 4,
	SIM_LOOP_NO_DEFICIT = 8, SIM_LOOP_NO_SURPLUS = 16, SIM_LOOP_RESET_CLOCK = 64,
	SIM_LOOP_ALLOW_SOAK = 128,
	LOOP_FLAGS_DEFAULT = 36, LOOP_FLAGS_FIXED = 25, LOOP_FLAGS_MULTISTEP = 20, LOOP_FLAGS_SOAK = 160,
	DEFAULT_STEPS_PER_SECOND = 60, DEFAULT_BOOST_THRESHOLD = 3, DEFAULT_LONG_DELAY_THRESHOLD = 10,
	DEFAULT_CPU_BUDGET = 2, DEFAULT_STEP_MULTIPLIER = 1,
}
for name, value in pairs(constants) do
	check(KOVASim[name] == value, name .. " is " .. tostring(KOVASim[name]))
end
check(KOVASim.getClassName() == "KOVASim", "class name")
check(KOVASim.getVersion() == "0.1.1", "version")

-- Loop flags are added and cleared by mask.
check(KOVASim.getLoopFlags() == 36, "default flags")
KOVASim.setLoopFlags(KOVASim.SIM_LOOP_FORCE_STEP)
check(KOVASim.getLoopFlags() == 37, "setLoopFlags adds")
KOVASim.clearLoopFlags(KOVASim.SIM_LOOP_ALLOW_SPIN)
check(KOVASim.getLoopFlags() == 33, "clearLoopFlags(mask)")
KOVASim.clearLoopFlags()
check(KOVASim.getLoopFlags() == 0, "clearLoopFlags() clears all")
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_DEFAULT)

-- Step and conversions; a step that is not above 0 is refused.
check(near(KOVASim.getStep(), 1 / 60), "default step")
for _, bad in ipairs({0, -0.5, 0 / 0, math.huge}) do
	KOVASim.setStep(bad)
	check(near(KOVASim.getStep(), 1 / 60), "setStep(" .. tostring(bad) .. ") refused")
end
KOVASim.setStep(0.02)
check(near(KOVASim.getStep(), 0.02), "setStep")
check(near(KOVASim.framesToTime(10), 0.2), "framesToTime")
check(near(KOVASim.timeToFrames(1), 50), "timeToFrames")
check(select("#", KOVASim.framesToTime("ten")) == 0, "framesToTime with a non-number returns nothing")
check(select("#", KOVASim.timeToFrames()) == 0, "timeToFrames without a number returns nothing")
KOVASim.setStep()
check(near(KOVASim.getStep(), 1 / 60), "setStep() restores 1/60")

-- Regression (found by the API sweep): a forced round's incremental steps end with the cycle
-- they complete, so a huge step count returns instead of collecting cycle after cycle.
KOVASim.forceGarbageCollection(1, 2 ^ 31 - 1)

-- Garbage-collection steps per frame.
check(KOVASim.getGCStepsPerFrame() == 100, "default GC steps")
KOVASim.setGCStepsPerFrame(0)
check(KOVASim.getGCStepsPerFrame() == 0, "GC off")
KOVASim.setGCStepsPerFrame(7)
check(KOVASim.getGCStepsPerFrame() == 7, "GC steps stored")

-- Memory figures by unit.
local bytes, kb, mb, other = KOVASim.getMemoryUsage(), KOVASim.getMemoryUsage("KB"),
	KOVASim.getMemoryUsage("m"), KOVASim.getMemoryUsage("x")
for _, key in ipairs({"lua", "_luagc_count", "texture", "total", "_sys_vs", "_sys_rss"}) do
	check(type(bytes[key]) == "number", "getMemoryUsage()." .. key)
end
check(bytes.texture == 0, "no textures yet")
check(bytes._luagc_count < 1024, "_luagc_count is the byte remainder")
check(near(bytes._sys_vs / kb._sys_vs, 1024, 1), "KB divides by 1024")
check(near(bytes._sys_vs / mb._sys_vs, 1048576, 1024), "m divides by 1048576")
check(near(bytes._sys_vs / other._sys_vs, 1, 0.01), "another unit divides by 1")

-- Timing readings.
check(type(KOVASim.getDeviceTime()) == "number", "device time")
check(KOVASim.getPerformance() >= 0, "frame rate")
check(KOVASim.getRenderPerformance() >= 0, "render rate")
check(KOVASim.getElapsedTime() >= 0 and KOVASim.getElapsedFrames() >= 0, "elapsed")

-- Listeners: both call forms, values that are not functions, removal.
local pauses, resumes = 0, 0
KOVASim.setListener(KOVASim.EVENT_PAUSE, function() pauses = pauses + 1 end)
KOVASim:setListener(KOVASim.EVENT_RESUME, function() resumes = resumes + 1 end)
KOVASim.pauseTimer(false)
check(pauses == 0 and resumes == 0, "resume while running does nothing")
KOVASim.pauseTimer(true)
check(pauses == 1, "pause event")
KOVASim.pauseTimer()
check(pauses == 2, "a second pause raises the event again")
KOVASim.pauseTimer(false)
check(resumes == 1, "resume event")
KOVASim.setListener(KOVASim.EVENT_PAUSE, 42)
KOVASim.pauseTimer(true)
check(pauses == 2, "a number is never called")
KOVASim.setListener(KOVASim.EVENT_RESUME, nil)
KOVASim.pauseTimer(false)
check(resumes == 1, "a removed listener is not called")

-- Task classes: the subscriber comes from the engine only.
local subscriber = KOVASim.getTaskSubscriber()
check(subscriber and subscriber:getClassName() == "KOVATaskSubscriber", "task subscriber")
check(KOVASim.getTaskSubscriber() == subscriber, "one subscriber")
check(select("#", KOVATaskSubscriber.new()) == 0, "KOVATaskSubscriber.new is refused")
check(KOVATaskQueue.new():getClassName() == "KOVATaskQueue", "task queue")
check(KOVATaskThread.new():getClassName() == "KOVATaskThread", "task thread")

-- The frames the host runs after this script step the simulation.
KOVASim.setListener(KOVASim.EVENT_FINALIZE, function()
	check(KOVASim.getElapsedTime() >= 0, "finalize sees a whole simulation")
end)

T.done()
