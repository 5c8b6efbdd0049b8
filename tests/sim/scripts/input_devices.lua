-- input_devices.lua: the host's input configuration as scripts see it, the sensor classes'
-- constants, refused "new", and sensor queries before any input has arrived.

local T = require("kovatest")

assert(KOVAInputMgr.configuration == "iPhone", "configuration name")
local device = KOVAInputMgr.device
assert(device and device:getClassName() == "KOVAInputDevice", "device 0 is published by name")

local expected = {
	compass = "KOVACompassSensor", level = "KOVAMotionSensor",
	location = "KOVALocationSensor", touch = "KOVATouchSensor",
}
for name, class in pairs(expected) do
	assert(device[name] and device[name]:getClassName() == class, name .. " is a " .. class)
end

-- Only the engine makes devices and sensors.
for _, class in ipairs({ KOVAInputDevice, KOVATouchSensor, KOVACompassSensor, KOVAMotionSensor,
		KOVALocationSensor, KOVAButtonSensor, KOVAKeyboardSensor, KOVAJoystickSensor,
		KOVAPointerSensor, KOVAWheelSensor, KOVAOsSensor }) do
	assert(select("#", class.new()) == 0, class.getClassName() .. ".new must return nothing")
end

local constants = {
	{ KOVATouchSensor, { TOUCH_DOWN = 0, TOUCH_MOVE = 1, TOUCH_UP = 2, TOUCH_CANCEL = 3 } },
	{ KOVAKeyboardSensor, { SHIFT = 256, CONTROL = 257, ALT = 258 } },
	{ KOVAOsSensor, { START = 0, PAUSE = 1, RESUME = 2, STOP = 3, RESIZE = 4 } },
}
for _, entry in ipairs(constants) do
	for name, value in pairs(entry[2]) do
		assert(entry[1][name] == value, entry[1].getClassName() .. "." .. name)
	end
end

-- No input yet: everything reads as zero and the touch sensor has no active touch.
local touch = device.touch
assert(touch:hasTouches() == false)
assert(select("#", touch:getActiveTouches()) == 0)
assert(select("#", touch:down()) == 0, "no default slot without an active touch")
assert(select("#", touch:getTouch(16)) == 0, "slot 16 is past the last")
local x, y, taps = touch:getTouch()
assert(x == 0 and y == 0 and taps == 0)
local lx, ly, lz = device.level:getLevel()
assert(lx == 0 and ly == 0 and lz == 0)
assert(select("#", device.location:getLocation()) == 6)
assert(device.compass:getHeading() == 0)

-- A wrong self is refused with a logged message, not an error.
assert(select("#", touch.hasTouches(42)) == 0)

-- Setting and clearing callbacks. No input is posted in the frames that follow, so a
-- callback that runs fails the script.
for name in pairs(expected) do
	device[name]:setCallback(function() error(name .. " called back without input") end)
end
touch:setAcceptCancel(true)
touch:setTapMargin(20)
touch:setTapTime(0.3)
device.compass:setCallback(nil)

T.done()
