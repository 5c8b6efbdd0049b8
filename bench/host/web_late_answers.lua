-- web_late_answers.lua: what a page's late, large answer costs the game's frames. The page is
-- asked for 0, 16, 100 and 300 MB strings it gives only after runJavaScript's one-second wait;
-- for the seconds that follow each, reported: the worst frame (wall time, which a busy machine
-- pads), the worst main-thread CPU time of a frame (what the answer costs the game), how soon
-- the page answers again, and the game's resident memory at its peak. Run:
--   SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy build/bin/kova --headless --test \
--     --frames 100000 bench/host/web_late_answers.lua
-- KOVA_BENCH_SIZES lists the sizes in MB ("0 16 100 300"), KOVA_BENCH_SECONDS the seconds
-- watched after each (8).
local T = require("kovatest")
local socket = require("socket")
local ffi = require("ffi")
local W = KOVAWebViewIOS

ffi.cdef([[
struct kova_bench_timespec { long seconds; long nanoseconds; };
int clock_gettime(int clock, struct kova_bench_timespec* time);
]])
local CLOCK_THREAD_CPUTIME_ID = 3
local now = ffi.new("struct kova_bench_timespec")
local function threadSeconds()
	ffi.C.clock_gettime(CLOCK_THREAD_CPUTIME_ID, now)
	return tonumber(now.seconds) + tonumber(now.nanoseconds) * 1e-9
end
local function residentMB()
	local statm = io.open("/proc/self/statm")
	local _, pages = statm:read("*n", "*n")
	statm:close()
	return pages * 4096 / 1048576
end

T.case("late answers", function()
	local web = W.new()
	local loaded = false
	web:setListener(W.WEB_VIEW_DID_FINISH_LOAD, function() loaded = true end)
	web:initWebView(0, 0, 200, 200, false)
	web:loadHTML("<title>late</title>")
	T.wait(function() socket.sleep(0.005) return loaded end, "the page")
	local watched = tonumber(os.getenv("KOVA_BENCH_SECONDS") or "8")
	print(string.format("%8s %12s %12s %12s %10s", "MB", "worst ms", "worst cpu ms", "answers s", "peak MB"))
	for mb in (os.getenv("KOVA_BENCH_SIZES") or "0 16 100 300"):gmatch("%d+") do
		-- Busy for 1.5 s, past the wait, then the string.
		local answer = web:runJavaScript("(function () { var t = Date.now(); while (Date.now() - t < 1500); "
			.. "return 'x'.repeat(" .. mb .. " * 1024 * 1024); })()")
		T.check(answer == nil, "the answer comes after the wait")
		local start = socket.gettime()
		local last, lastCpu = start, threadSeconds()
		local worst, worstCpu, answeredAfter, peak = 0, 0, nil, residentMB()
		while socket.gettime() - start < watched do
			coroutine.yield()
			local wall, cpu = socket.gettime(), threadSeconds()
			worst, worstCpu = math.max(worst, wall - last), math.max(worstCpu, cpu - lastCpu)
			peak = math.max(peak, residentMB())
			-- The page answers again once the late answer came (the call itself is not timed).
			if not answeredAfter and web:runJavaScript("1") == "1" then answeredAfter = socket.gettime() - start end
			last, lastCpu = socket.gettime(), threadSeconds()
		end
		print(string.format("%8s %12.1f %12.1f %12s %10.0f", mb, worst * 1000, worstCpu * 1000,
			answeredAfter and string.format("%.2f", answeredAfter) or "-", peak))
	end
	web:closeWebView()
end)

T.done()
