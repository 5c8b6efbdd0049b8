-- web_late_answers.lua: what a page's large answers cost the game's frames. First, answers in
-- time: strings of 1, 8 and 16 Mi characters (ASCII, and 16 Mi of two- and three-byte UTF-8
-- characters) asked five times each, on a plain page and on one whose security policy forbids
-- eval: the longest call (wall time: runJavaScript waits at most a second, and a call should
-- take no longer) and its main thread's CPU time, how many answered, and whether a result past
-- the limit is refused with the page answering on. Then late answers: the page is asked for 0,
-- 16, 100 and 300 MB strings it gives only after runJavaScript's one-second wait; for the
-- seconds that follow each, reported: the worst frame (wall time, which a busy machine pads),
-- the worst main-thread CPU time of a frame (what the answer costs the game), how soon the page
-- answers again, and the game's resident memory at its peak. Run:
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

local function page(html)
	local web = W.new()
	local loaded = false
	web:setListener(W.WEB_VIEW_DID_FINISH_LOAD, function() loaded = true end)
	web:initWebView(0, 0, 200, 200, false)
	web:loadHTML(html)
	T.wait(function() socket.sleep(0.005) return loaded end, "the page")
	T.wait(function() socket.sleep(0.005) return web:runJavaScript("1") == "1" end, "the page's answer")
	return web
end

local function inTime()
	print(string.format("%-7s %-7s %6s %12s %12s %9s %s", "page", "char", "Mi", "longest ms", "its cpu ms", "answered",
		"past the limit"))
	for _, html in ipairs({ "<title>plain</title>",
		[[<meta http-equiv="Content-Security-Policy" content="script-src 'none'"><title>strict</title>]] }) do
		local web = page(html)
		for _, case in ipairs({ { "x", 1 }, { "x", 8 }, { "x", 16 }, { "\\u00e9", 16 }, { "\\u4e2d", 16 } }) do
			local longest, itsCpu, answered = 0, 0, 0
			for _ = 1, 5 do
				local wall, cpu = socket.gettime(), threadSeconds()
				local answer = web:runJavaScript("'" .. case[1] .. "'.repeat(" .. case[2] * 1024 * 1024 .. ")")
				wall, cpu = socket.gettime() - wall, threadSeconds() - cpu
				if wall > longest then longest, itsCpu = wall, cpu end
				if answer then answered = answered + 1 end
				-- A call given up on leaves its answer to come: the page answers again first.
				T.wait(function() socket.sleep(0.005) return web:runJavaScript("1") == "1" end, "the page's answer")
			end
			local over = web:runJavaScript("'x'.repeat(" .. (16 * 1024 * 1024 + 1) .. ")")
			T.wait(function() socket.sleep(0.005) return web:runJavaScript("1") == "1" end, "the page's answer")
			print(string.format("%-7s %-7s %6d %12.0f %12.0f %7d/5 %s", html:match("<title>(%a+)"), case[1], case[2],
				longest * 1000, itsCpu * 1000, answered, over == nil and "refused" or "given"))
		end
		web:closeWebView()
	end
end

local function late()
	local web = page("<title>late</title>")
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
end

-- One after the other: cases run side by side.
T.case("large answers", function()
	inTime()
	late()
end)

T.done()
