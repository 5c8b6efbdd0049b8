-- end_of_round.lua: a game's end of round, played through the host's input path as a player
-- would: a name typed into the text field (the game's key controls hear none of it), Return,
-- then "Play again?" answered from the keyboard. A key the game holds when an overlay takes
-- the keys comes up for it; the Returns that close the field and answer the alert never reach it.
local T = require("kovatest")
local K = KOVAKeyboard
local keyboard = KOVAInputMgr.device.keyboard
local touch = KOVAInputMgr.device.touch

local heard = {}
keyboard:setCallback(function(key, down)
	heard[#heard + 1] = key .. (down and "+" or "-")
end)
touch:setCallback(function(kind)
	heard[#heard + 1] = "touch " .. kind
end)
local function heardSoFar()
	local all = table.concat(heard, " ")
	heard = {}
	return all
end

local name, answer
local function askAgain()
	answer = nil
	KOVADialogIOS.showDialog("Game over", "Play again?", "Yes", nil, "No", false, function(result)
		answer = result
	end)
end
KOVAKeyboardIOS.setListener(KOVAKeyboardIOS.EVENT_RETURN, function()
	name = KOVAKeyboardIOS.getText()
	askAgain()
	return true
end)

T.case("name, return, play again", function()
	-- A game control held when the field opens comes up for the game; its real release is
	-- the field's.
	T.check(T.key("d") == "game", "no overlay: the game's key")
	T.wait(1)
	T.check(keyboard:keyIsDown("d"), "d held")
	KOVAKeyboardIOS.showKeyboard("")
	T.wait(2)
	T.check(keyboard:keyIsUp("d"), "d released for the game when the field took the keys")
	T.check(T.key("d", false) == "field", "the real release goes to the field")
	T.check(heardSoFar() == "100+ 100-", "one pair for d")

	-- The name: letters, a correction, Return. None of it reaches the keyboard sensor.
	T.check(T.text("Adx") == true, "the field takes text")
	T.press("x")
	T.press(K.KEY_BACKSPACE)
	T.text("a")
	T.press(K.KEY_RETURN)
	T.wait(function() return name ~= nil end, "the field's return")
	T.check(name == "Ada", tostring(name))

	-- The alert has every key, text and click while it shows.
	T.check(T.text("y") == false, "an alert takes no text into the field")
	T.check(T.key("q") == "alert", "an alert takes the keys")
	T.key("q", false)
	T.tap(5, 5)
	T.press(K.KEY_RETURN)
	T.wait(function() return answer ~= nil end, "the answer")
	T.check(answer == KOVADialogIOS.DIALOG_RESULT_POSITIVE, tostring(answer))
	T.wait(1)
	T.check(heardSoFar() == "", "the game heard nothing while overlays were up")

	-- Next round: an arrow and the mouse button held when the alert opens are released for the
	-- game (the touch cancelled); No is chosen with the arrows and Return.
	touch:setAcceptCancel(true)
	T.key(K.KEY_LEFT)
	T.touch(100, 100)
	T.wait(1)
	T.check(touch:isDown(), "the mouse button held")
	askAgain()
	T.wait(1)
	T.check(keyboard:keyUp(K.KEY_LEFT) and keyboard:keyIsUp(K.KEY_LEFT), "left released when the alert opened")
	T.check(not touch:hasTouches(), "the touch cancelled when the alert opened")
	T.key(K.KEY_LEFT, false)
	T.touch(100, 100, false)
	T.press(K.KEY_RIGHT)
	T.press(K.KEY_RETURN)
	T.wait(function() return answer ~= nil end, "the second answer")
	T.check(answer == KOVADialogIOS.DIALOG_RESULT_NEGATIVE, tostring(answer))
	T.wait(1)
	local expected = K.KEY_LEFT .. "+ touch " .. KOVATouchSensor.TOUCH_DOWN .. " " .. K.KEY_LEFT .. "- touch "
		.. KOVATouchSensor.TOUCH_CANCEL
	local got = heardSoFar()
	T.check(got == expected, got)
end)

T.done()
