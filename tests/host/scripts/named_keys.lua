-- named_keys.lua: the keys without a character (arrows, Home/End, Page Up/Down, Insert, Delete,
-- Escape, F1-F12) reach the keyboard sensor under the codes kova.lua publishes as KOVAKeyboard.
local T = require("kovatest")
local keyboard = KOVAInputMgr.device.keyboard

T.case("named keys", function()
	local K = KOVAKeyboard
	T.check(type(K) == "table", "KOVAKeyboard")
	local names = { "LEFT", "RIGHT", "UP", "DOWN", "HOME", "END", "PAGE_UP", "PAGE_DOWN", "INSERT", "DELETE",
		"ESCAPE", "F1", "F12", "RETURN", "SHIFT" }
	local codes = {}
	for _, name in ipairs(names) do
		local code = K["KEY_" .. name]
		T.check(type(code) == "number" and code < 259 and not codes[code], "KEY_" .. name)
		codes[code] = name
		T.key(code)
	end
	T.check(K.KEY_SHIFT == KOVAKeyboardSensor.SHIFT and K.KEY_RETURN == 13 and K.KEY_ESCAPE == 27, "the sensor's own codes")
	T.wait(1)
	for code, name in pairs(codes) do
		T.check(keyboard:keyDown(code), name .. " went down")
		T.key(code, false)
	end
	T.wait(1)
	for code, name in pairs(codes) do
		T.check(keyboard:keyUp(code), name .. " went up")
	end
	local ok, err = pcall(T.key, 259)
	T.check(not ok and tostring(err):find("key code out of range", 1, true), tostring(err))
end)


T.done()
