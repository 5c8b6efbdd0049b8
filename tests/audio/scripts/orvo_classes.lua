-- orvo_classes.lua: the audio classes as scripts see them: the engine before and after
-- "initialize", sample buffers, sounds made from them, eased volumes and the sampler's answers
-- without a prepared microphone. Stepping cases run in coroutines, one step per frame.
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)

local function check(cond, message)
	if not cond then error(message, 2) end
end
local function near(a, b, tolerance)
	return math.abs(a - b) <= (tolerance or 1e-4)
end
local function count(...) return select("#", ...) end
local step = KOVASim.getStep()

check(KOVAOrvoSystem.RECORDABLE == 256, "RECORDABLE")
check(KOVAOrvoSystem.getClassName() == "KOVAOrvoSystem", "system class")
check(KOVAOrvoSound.ATTR_VOLUME % 0x10000 == 0 and KOVAOrvoSound.ATTR_VOLUME > 0, "ATTR_VOLUME")

-- Before "initialize" there is no engine.
check(count(KOVAOrvoSystem.getSampleRate()) == 0, "no rate before initialize")
check(count(KOVAOrvoSystem.getVolume()) == 0, "no volume before initialize")
local early = KOVAOrvoSampleBuffer.new()
early:prepareBuffer(1, 4, 100)
local empty = KOVAOrvoSound.new()
empty:load(early)
check(count(empty:isPlaying()) == 0, "a sound loads nothing before initialize")

-- The first initialize wins.
KOVAOrvoSystem.initialize(44100, 1024)
KOVAOrvoSystem.initialize(22050, 512)
check(KOVAOrvoSystem.getSampleRate() == 44100, "first rate kept")
KOVAOrvoSystem.setSampleRate(8000)
check(KOVAOrvoSystem.getSampleRate() == 44100, "setSampleRate changes nothing")
KOVAOrvoSystem.setVolume(2)
check(KOVAOrvoSystem.getVolume() == 1, "master volume clamped")
KOVAOrvoSystem.setVolume(0)   -- keep the dummy device quiet

-- Sample buffers.
local buffer = KOVAOrvoSampleBuffer.new()
check(count(buffer:getInfo()) == 5 and #buffer:getData() == 0, "empty buffer")
buffer:prepareBuffer(2, 10, 10)
local bits, channels, frames, rate, length = buffer:getInfo()
check(bits == 32 and channels == 2 and frames == 10 and rate == 10 and length == 1.0, "prepared info")
local data = buffer:getData()
check(#data == 20, "20 zeros")
for i = 1, 20 do check(data[i] == 0, "zero " .. i) end
local thirty = {}
for i = 1, 30 do thirty[i] = i end
buffer:setData(thirty, 1)
data = buffer:getData()
check(#data == 20 and data[1] == 1 and data[20] == 20, "setData writes 20 of 30")
buffer:setData({0.5, "x", 0.25}, 19)
data = buffer:getData()
check(data[18] == 18 and data[19] == 0.5 and data[20] == 0, "setData from an index; non-numbers give 0")
-- Start indices at the edges of the number range: before the first sample, past the last,
-- or not a number at all (NaN reads as the default, 1).
for _, start in ipairs({ -2 ^ 63, -2 ^ 53 - 1, 2 ^ 53 + 1, 2 ^ 63, math.huge, -math.huge }) do
	buffer:setData(thirty, start)
	buffer:setRawData(string.char(0xFF, 0x7F), 2, start)
end
check(buffer:getData()[1] == 1 and buffer:getData()[20] == 0, "starts out of range write nothing")
buffer:setData({ 7 }, 0 / 0)
check(buffer:getData()[1] == 7, "NaN start is the first sample")
buffer:setData({ 1 }, 1)
buffer:setRawData(string.char(0x00, 0x40, 0x01, 0x80), 4, 1)
data = buffer:getData()
check(near(data[1], 0.50001526, 1e-7) and data[2] == -1.0, "setRawData converts")
buffer:setRawData(string.char(0xFF, 0x7F), 0, 3)
check(buffer:getData()[3] == 3, "setRawData needs a byte length")
buffer:setRawData(string.char(0xFF, 0x7F), 400, 20)   -- more than the string holds: only what it has
data = buffer:getData()
check(data[20] == 1.0 and #data == 20, "setRawData bounded by the bytes given and the buffer")
buffer:load("no such file.wav")   -- prints "error creating sample buffer" and keeps the samples
check(select(3, buffer:getInfo()) == 10, "failed load keeps the buffer")

-- A sound made from a sample buffer holds the buffer.
local sound = KOVAOrvoSound.new()
check(count(sound:isPlaying()) == 0, "nothing loaded yet")
sound:load(buffer)
check(sound:isPlaying() == false and sound:isPaused() == false and sound:isLooping() == false, "fresh sound")
check(sound:getLength() == 1.0 and sound:getVolume() == 1 and sound:getPosition() == 0, "sound from buffer")
buffer = nil
collectgarbage()
collectgarbage()
sound:setLooping(true)
sound:play()
check(sound:isPlaying() and sound:isLooping(), "playing the held buffer")
sound:pause()
check(sound:isPaused(), "paused")
sound:stop()
check(not sound:isPlaying() and not sound:isPaused() and sound:getPosition() == 0, "stopped")
sound:setPosition(0.5)
check(sound:getPosition() == 0.5, "position")
sound:setLoopPoints(0.2, 0.6)

-- Volumes: set, attribute, eased moves.
sound:setVolume(0.2)
check(near(sound:getVolume(), 0.2), "setVolume")
sound:setVolume(3)
check(sound:getVolume() == 1, "sound volume clamped")
check(sound:moveVolume(-0.5, 0) == nil and near(sound:getVolume(), 0.5), "moveVolume at once")
check(sound:seekVolume(0.2, 0) == nil and near(sound:getVolume(), 0.2), "seekVolume at once")
check(near(sound:getAttr(KOVAOrvoSound.ATTR_VOLUME), 0.2), "volume attribute")
sound:setAttr(KOVAOrvoSound.ATTR_VOLUME, 7)
check(sound:getVolume() == 1, "attribute writes are clamped")
sound:setVolume(0.2)

local pending = 0
local function case(fn)
	pending = pending + 1
	KOVACoroutine.new():run(function()
		fn()
		pending = pending - 1
		-- The test is complete once every stepping case has finished (the run ends then).
		if pending == 0 then
			done = true
			require("kovatest").done()
		end
	end)
end

case(function()
	local driver = sound:seekVolume(0.5, 3 * step, KOVAEaseType.LINEAR)
	check(driver and driver:getClassName() == "KOVAEaseDriver", "seekVolume returns its driver")
	for _ = 1, 5 do coroutine.yield() end
	check(near(sound:getVolume(), 0.5), "sought to 0.5: " .. sound:getVolume())
	sound:moveVolume(-0.25, 2 * step)
	for _ = 1, 4 do coroutine.yield() end
	check(near(sound:getVolume(), 0.25), "moved by -0.25: " .. sound:getVolume())
	-- Loading again replaces the sound: the new one starts at volume 1, stopped.
	sound:load(42)
	check(count(sound:getVolume()) == 0, "a bad load leaves the sound empty")
end)

-- The sampler answers without a prepared microphone.
local sampler = KOVAAudioSampler.new()
check(sampler:read() == nil, "nothing captured")

-- A case that never finished fails the run when the simulation shuts down.
KOVASim.setListener(KOVASim.EVENT_FINALIZE, function()
	check(done, "every stepping case finished")
end)

