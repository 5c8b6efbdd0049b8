-- Sound: 64 looping sounds playing at once (four one-second tones, 44.1 kHz mono WAV, each
-- decoded once into a sample buffer that 16 sounds play), every sound's volume changed every
-- frame, nothing drawn. Run the host with --vsync on for the processor time a second of play:
-- besides the RESULT line it prints CPU, the process's user + system time (all threads, the
-- mixer's among them; /proc/self/stat) over the timed frames, per second of play.
dofile("../harness.lua")
PB.layer(0.1, 0.1, 0.15)
local N = 64
KOVAOrvoSystem.initialize()

local buffers, sounds = {}, {}
for k = 1, 4 do
	buffers[k] = KOVAOrvoSampleBuffer.new()
	buffers[k]:load("tone" .. k .. ".wav")
end
for i = 1, N do
	local sound = KOVAOrvoSound.new()
	sound:load(buffers[(i - 1) % 4 + 1])
	sound:setLooping(true)
	sound:setVolume(0.1)
	sound:play()
	sounds[i] = sound
end

local WARM = tonumber(os.getenv("PB_WARM") or "120")
local FRAMES = tonumber(os.getenv("PB_FRAMES") or "600")
local function cpu()
	local f = io.open("/proc/self/stat")
	local s = f:read("*a")
	f:close()
	local fields = {}
	for w in s:match("%) (.*)"):gmatch("%S+") do fields[#fields + 1] = w end
	return (tonumber(fields[12]) + tonumber(fields[13])) / 100
end

local frame, sin, clock, c0, t0 = 0, math.sin, KOVASim.getDeviceTime, nil, nil
function PB.update(dt)
	frame = frame + 1
	if frame == WARM + 1 then
		c0, t0 = cpu(), clock()
	elseif frame == WARM + FRAMES + 1 then
		local c1, t1 = cpu(), clock()
		print(string.format("CPU scene=sound seconds=%.3f cpu=%.3f cpu_per_s=%.4f fps=%.1f",
			t1 - t0, c1 - c0, (c1 - c0) / (t1 - t0), FRAMES / (t1 - t0)))
		io.stdout:flush()
	end
	for i = 1, N do sounds[i]:setVolume(0.05 + 0.05 * sin(frame * 0.05 + i)) end
end
PB.run("sound")
