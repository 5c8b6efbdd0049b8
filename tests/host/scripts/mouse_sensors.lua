-- mouse_sensors.lua: the desktop mouse as a game sees it. Before, only the left button reached
-- the game, as the "touch" sensor: no position without a button down, no right or middle button,
-- no wheel. Now the pointer, the three buttons and the wheel have sensors of their own on the
-- touch sensor's device, after the phone's and the keyboard's; the touch sensor keeps the left
-- button; an alert takes the mouse as it takes touches.
local T = require("kovatest")

local device = KOVAInputMgr.device
local pointer, wheel = device.pointer, device.wheel
local left, right, middle = device.mouseLeft, device.mouseRight, device.mouseMiddle
for name, class in pairs({ pointer = KOVAPointerSensor, mouseLeft = KOVAButtonSensor, mouseRight = KOVAButtonSensor,
	mouseMiddle = KOVAButtonSensor, wheel = KOVAWheelSensor }) do
	T.check(device[name] ~= nil and device[name]:getClass() == class, name)
end
T.check(device.touch:getClass() == KOVATouchSensor and device.keyboard:getClass() == KOVAKeyboardSensor,
	"the phone's sensors and the keyboard stay")

local seen = {}
local function log(line) seen[#seen + 1] = line end
local function take()
	local all = table.concat(seen, " | ")
	seen = {}
	return all
end
pointer:setCallback(function(x, y) log(string.format("pointer %d,%d", x, y)) end)
for name, button in pairs({ left = left, right = right, middle = middle }) do
	button:setCallback(function(down) log(name .. (down and " down" or " up")) end)
end
wheel:setCallback(function(delta) log(string.format("wheel %g", delta)) end)
device.touch:setCallback(function(eventType, idx, x, y)
	log(string.format("touch %d %g,%g", eventType, x, y))
end)

-- Misuse is refused with the reason.
for _, row in ipairs({
	{ function() T.mouse(1, 2, "side") end, "the button is \"left\", \"right\" or \"middle\"" },
	{ function() T.wheel("up") end, "a number of notches" },
	{ function() T.wheel(0 / 0) end, "a finite number of notches" },
}) do
	local ok, err = pcall(row[1])
	T.check(not ok and tostring(err):find(row[2], 1, true), tostring(err))
end

T.case("pointer, buttons and wheel", function()
	-- The pointer moves without a button: no touch.
	T.check(T.mouse(30, 40) == "game", "a move is the game's")
	T.check(T.mouse(30, 40) == "nobody", "a move to where the pointer is tells nothing")
	T.wait(1)
	T.check(take() == "pointer 30,40", "pointer")
	T.results(T.pack(pointer:getLoc()), T.pack(30, 40), "getLoc")

	-- A right click where the pointer is not: the pointer moves there first.
	T.click(50, 60, "right")
	T.check(take() == "pointer 50,60 | right down | right up", "right click")
	T.check(right:isUp() and not right:isDown(), "right up")
	T.click(50, 60, "middle")
	T.check(take() == "middle down | middle up", "middle click")

	-- The left button is touch 1 and "mouseLeft" both, the pointer following a drag.
	T.check(T.mouse(50, 60, "left") == "game", "left down")
	T.mouse(52, 64)
	T.check(T.mouse(52, 64, "left", false) == "game", "left up")
	T.check(T.mouse(52, 64, "left", false) == "nobody", "a second release")
	T.wait(1)
	local D, M, U = KOVATouchSensor.TOUCH_DOWN, KOVATouchSensor.TOUCH_MOVE, KOVATouchSensor.TOUCH_UP
	local expected = string.format("left down | touch %d 50,60 | pointer 52,64 | touch %d 52,64 | left up | touch %d 52,64", D, M, U)
	T.check(take() == expected, "drag")
	T.check(left:down() and left:up() and not left:isDown(), "down and up within the frame")

	-- Two wheel events in one step: the delta is the last, the value their sum.
	local before = wheel:getValue()
	T.check(T.wheel(1) == "game" and T.wheel(2) == "game", "the wheel is the game's")
	T.check(T.wheel(0) == "nobody", "a still wheel")
	T.wait(1)
	T.check(take() == "wheel 1 | wheel 2", "wheel")
	T.check(wheel:getDelta() == 2 and wheel:getValue() == before + 3, "delta and value")
	T.wheel(-0.5)
	T.wait(1)
	T.check(T.near(wheel:getDelta(), -0.5) and T.near(wheel:getValue(), before + 2.5), "a smooth wheel's fraction")
	T.wait(1)
	T.check(wheel:getDelta() == 0, "the delta lasts one step")
	take()

	-- An alert takes the mouse: the right button held when it opens goes up for the game, the
	-- mouse's events while it shows are the alert's, and the real release later is nobody's.
	T.mouse(10, 10, "right")
	T.wait(1)
	T.check(take() == "pointer 10,10 | right down", "right held")
	local answered
	KOVADialogIOS.showDialog("Pause", "Quit the level?", "Yes", nil, "No", false, function(result) answered = result end)
	T.wait(1)
	T.check(take() == "right up" and right:isUp(), "released for the game")
	T.check(T.mouse(20, 20) == "alert" and T.wheel(1) == "alert", "moves and wheel are the alert's")
	T.check(T.mouse(20, 20, "right", false) == "alert", "so is the release")
	T.check(T.key(KOVAKeyboard.KEY_RETURN) == "alert", "the alert answered")
	T.wait(1)
	T.check(answered == KOVADialogIOS.DIALOG_RESULT_POSITIVE, tostring(answered))
	T.check(T.key(KOVAKeyboard.KEY_RETURN, false) == "nobody", "the answer's release")
	T.check(T.mouse(20, 20, "right", false) == "nobody", "no release without a press")
	T.wait(1)
	T.check(take() == "", take())
end)

T.done()
