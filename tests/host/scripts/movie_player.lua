-- movie_player.lua: the movie player as a game uses it on the desktop: a movie in a mounted
-- archive plays to its end and reports it once; input goes to the movie while it shows;
-- stop reports nothing; a paused movie reports once after it is played again; a file that
-- cannot play and a web address end as played movies, reported once.
local T = require("kovatest")
local player = KOVAMoviePlayerIOS

local data = os.getenv("KOVA_TEST_DATA")
T.check(data, "KOVA_TEST_DATA names the test data")
T.check(KOVAFileSystem.mountVirtualDirectory("clips", data .. "/movies/clips.zip"), "the archive mounts")

local ends = 0
player.setListener(player.MOVIE_PLAYER_COMPLETED, function() ends = ends + 1 end)

-- Frames until the end was reported or limit frames went by.
local function framesToEnd(limit)
	local frames = 0
	while ends == 0 and frames < limit do
		T.wait(1)
		frames = frames + 1
	end
	return frames
end

T.case("movies play in turn", function()
	-- A second of movie from the archive: reported once, after about 60 frames.
	player.setControlStyle(player.CONTROL_NONE)
	player.init("clips/clip.webm")
	T.wait(2)
	T.check(ends == 0, "init alone plays nothing")
	player.play()
	T.check(T.key("a") == "alert", "the movie takes the keys")
	T.key("a", false)
	T.check(T.mouse(10, 10, "left") == "alert", "and the mouse")
	T.mouse(10, 10, "left", false)
	local frames = framesToEnd(120)
	T.check(ends == 1 and frames >= 58 and frames <= 66, "ended once after " .. frames .. " frames")
	T.wait(3)
	T.check(ends == 1, "reported once")
	T.check(T.key("a") == "game", "the game has its keys back")
	T.key("a", false)

	-- Stopped: nothing reported.
	ends = 0
	player.init(data .. "/movies/clip.mp4")
	player.play()
	T.wait(10)
	player.stop()
	T.wait(55)
	T.check(ends == 0, "stop reports nothing")

	-- Paused past its end, then played again: reported once.
	player.init("file://" .. data .. "/movies/clip.ogv")
	player.play()
	T.wait(20)
	player.pause()
	T.wait(45)
	T.check(ends == 0, "a paused movie does not end")
	player.play()
	frames = framesToEnd(120)
	T.check(ends == 1 and frames >= 38 and frames <= 46, "ended once after " .. frames .. " more frames")

	-- Escape ends a movie with controls, as its end does.
	ends = 0
	player.setControlStyle(player.CONTROL_DEFAULT)
	player.init("clips/clip.webm")
	player.play()
	T.wait(10)
	T.press(27)
	T.check(ends == 1, "escape ended it")

	-- What cannot play ends when played, once.
	for _, url in ipairs({ "clips/no-such-movie.mp4", "https://example.com/intro.mp4" }) do
		ends = 0
		player.init(url)
		T.wait(3)
		T.check(ends == 0, url .. ": not played yet")
		player.play()
		framesToEnd(5)
		T.wait(5)
		T.check(ends == 1, url .. ": ended once")
	end
end)

T.done()
