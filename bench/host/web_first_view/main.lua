-- web_first_view: the game's frames while its first web view starts and loads a help page of
-- the game's folder (bench/host/web_first_view.sh runs it with and without the view). After
-- WARM (60) frames the game makes the view and asks for the page in one frame (WEB_VIEW=0: it
-- makes none), then times SPAN (3) seconds of frames on the monotonic clock: a frame's time is
-- the gap between the starts of two frames, and each whole 60 Hz refresh a gap spans past its
-- first is a missed frame. Beside the clock, the main thread's own processor time (the
-- kernel's schedstat): what each frame cost the game, whatever else the machine was doing. It
-- prints one RESULT line (the worst frame, the missed frames, the worst frame's processor time
-- of the main thread, the frames whose processor time passed BUSY_MS, the whole span's, and when
-- the page finished loading, if it did) and ends itself.
local VIEW = os.getenv("WEB_VIEW") ~= "0"
local WARM = tonumber(os.getenv("WARM") or "60")
local SPAN = tonumber(os.getenv("SPAN") or "3")
local REFRESH = 1 / 60

-- The game: a square turning over a cleared layer, as a game keeps drawing under its help.
local viewport = KOVAViewport.new()
viewport:setSize(480, 320)
viewport:setScale(480, 320)
local layer = KOVALayer.new()
layer:setViewport(viewport)
layer:setClearColor(0.2, 0.3, 0.5, 1)
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer })
local square = KOVAGfxQuad2D.new()
square:setRect(-40, -40, 40, 40)
local prop = KOVAProp.new()
prop:setDeck(square)
layer:insertProp(prop)

local clock = KOVASim.getDeviceTime
local frame, last, from, finished, web = 0, nil, nil, nil, nil
local gaps = {}

-- The main thread's processor time in seconds (its task has the process's id), or nil.
local pid = (io.open("/proc/self/stat") or { read = function() return "" end }):read("*l"):match("^(%d+)")
local function busy()
	local file = pid and io.open("/proc/self/task/" .. pid .. "/schedstat")
	if not file then return nil end
	local ns = tonumber(file:read("*l"):match("^(%d+)"))
	file:close()
	return ns and ns / 1e9
end
local lastBusy, busiest, spent = nil, 0, 0
-- The frames whose main thread's processor time passed BUSY_MS (20), and, with WEB_FRAMES=1,
-- each told as it ends (its time from the view's start and its processor time).
local BUSY_MS = tonumber(os.getenv("BUSY_MS") or "20")
local TELL = os.getenv("WEB_FRAMES") == "1"
local overBusy = 0
KOVACoroutine.new():run(function()
	while true do
		local now, cpu = clock(), busy()
		frame = frame + 1
		prop:setRot(0, 0, frame)
		if from then
			gaps[#gaps + 1] = now - last
			if cpu and lastBusy then
				busiest = math.max(busiest, cpu - lastBusy)
				spent = spent + (cpu - lastBusy)
				if (cpu - lastBusy) * 1000 > BUSY_MS then
					overBusy = overBusy + 1
					if TELL then print(string.format("busy frame at %.3f s: %.1f ms", now - from, (cpu - lastBusy) * 1000)) end
				end
			end
		end
		last, lastBusy = now, cpu
		if frame == WARM then
			from = now
			if VIEW then
				web = KOVAWebViewIOS.new()
				web:setListener(KOVAWebViewIOS.WEB_VIEW_DID_FINISH_LOAD, function() finished = finished or clock() - from end)
				web:setListener(KOVAWebViewIOS.DID_FAIL_LOAD_WITH_ERROR, function(_, err)
					print("the page failed: " .. tostring(err.description))
				end)
				web:initWebView(20, 20, 440, 280, false)
				web:loadRequest("help.html")
			end
		end
		if from and now - from >= SPAN then
			local worst, missed = 0, 0
			for _, gap in ipairs(gaps) do
				worst = math.max(worst, gap)
				missed = missed + math.max(0, math.floor(gap / REFRESH + 0.5) - 1)
			end
			print(string.format("RESULT view=%s frames=%d worst_ms=%.1f missed=%d worst_cpu_ms=%.1f busy_frames=%d cpu_ms=%.0f finished_s=%s",
				VIEW and "yes" or "no", #gaps, worst * 1000, missed, busiest * 1000, overBusy, spent * 1000,
				finished and string.format("%.2f", finished) or "no"))
			os.exit(0)
		end
		coroutine.yield()
	end
end)
