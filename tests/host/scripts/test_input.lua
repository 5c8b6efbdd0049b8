-- test_input.lua: kovatest's input calls reach the sensors and the keyboard's text field the
-- way the host's device events do: in the next simulation step, in posting order.
local T = require("kovatest")

local touch = KOVAInputMgr.device.touch
local keyboard = KOVAInputMgr.device.keyboard
T.check(keyboard ~= nil, "the desktop's keyboard sensor")

local seen = {}
touch:setCallback(function(eventType, idx, x, y, tapCount)
	seen[#seen + 1] = string.format("touch %d %d %g %g", eventType, idx, x, y)
end)
keyboard:setCallback(function(key, down)
	seen[#seen + 1] = string.format("key %d %s", key, tostring(down))
end)

-- Misuse is refused with the reason.
for _, row in ipairs({
	{ function() T.touch(1, 2, true, 0) end, "touch ids start at 1" },
	{ function() T.key("ab") end, "a key is one character or a key code" },
	{ function() T.key(-1) end, "key code out of range" },
}) do
	local ok, err = pcall(row[1])
	T.check(not ok and tostring(err):find(row[2], 1, true), tostring(err))
end

T.case("touches, keys and text", function()
	T.touch(10, 20)
	T.key("A")
	T.check(#seen == 0, "nothing before the next step")
	T.wait(1)
	T.touch(12, 24)
	T.touch(12, 24, false)
	T.key(256, true) -- shift
	T.wait(1)
	local D, M, U = KOVATouchSensor.TOUCH_DOWN, KOVATouchSensor.TOUCH_MOVE, KOVATouchSensor.TOUCH_UP
	local expected = {
		string.format("touch %d 0 10 20", D), "key 97 true",
		string.format("touch %d 0 12 24", M), string.format("touch %d 0 12 24", U), "key 256 true",
	}
	T.check(table.concat(seen, "|") == table.concat(expected, "|"), table.concat(seen, "|"))
	T.check(keyboard:keyIsDown("a") and keyboard:keyIsDown(256), "keys held")

	-- key says who got the event: a release the game never hears (no press before it, or a
	-- second one) and a second press are nobody's, not the game's.
	for _, row in ipairs({
		{ "z", false, "nobody" }, { "z", true, "game" }, { "z", true, "nobody" },
		{ "z", false, "game" }, { "z", false, "nobody" },
	}) do
		local who = T.key(row[1], row[2])
		T.check(who == row[3], string.format("%s %s: %s", row[1], tostring(row[2]), who))
	end
	T.wait(1)
	T.check(table.concat(seen, "|", 6) == "key 122 true|key 122 false", table.concat(seen, "|", 6))

	-- Text goes to the keyboard's text field when one is shown, as typing does.
	T.check(T.text("lost") == false, "no field: nothing takes the text")
	KOVAKeyboardIOS.showKeyboard("ab")
	T.wait(1)
	T.check(T.text("cé") == true, "the field takes the text")
	T.check(KOVAKeyboardIOS.getText() == "abcé", tostring(KOVAKeyboardIOS.getText()))
	-- Longer than one window text event: typed in pieces of whole characters.
	local long = string.rep("é", 40)
	T.check(T.text(long) == true, "a long text")
	T.check(KOVAKeyboardIOS.getText() == "abcé" .. long, tostring(KOVAKeyboardIOS.getText()))
end)

T.done()
