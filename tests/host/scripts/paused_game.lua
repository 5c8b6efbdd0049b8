-- paused_game.lua: a game that pauses its simulation's timer behind an alert. The test's case
-- goes on while the game is paused (its waits count frames), answers the alert, and the game
-- steps again once the alert resumes its timer.
local T = require("kovatest")

local steps = 0
local game = KOVACoroutine.new()
game:run(function()
	while true do
		steps = steps + 1
		coroutine.yield()
	end
end)

local answer
local function pauseBehindAlert()
	KOVASim.pauseTimer(true)
	KOVADialogIOS.showDialog("Paused", "Go on?", "Yes", nil, "No", false, function(result)
		answer = result
		KOVASim.pauseTimer(false)
	end)
end

-- Regression: a case stopped with the game's timer, so nothing could answer the alert.
T.case("answer the pause alert", function()
	T.wait(2)
	pauseBehindAlert()
	T.wait(1)
	local paused = steps
	T.wait(10, "frames while the game is paused")
	T.check(steps == paused, "the game stepped while paused: " .. (steps - paused))
	T.press(KOVAKeyboard.KEY_RETURN)
	T.wait(function() return answer ~= nil end, "the answer")
	T.check(answer == KOVADialogIOS.DIALOG_RESULT_POSITIVE, tostring(answer))
	T.wait(3)
	T.check(steps > paused, "the game steps again once its timer resumes")
end)

T.done()
