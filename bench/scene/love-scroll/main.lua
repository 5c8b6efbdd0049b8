-- The sprite benchmark's scrolling motions in LOVE 11.4, beside the reference bunnymark (same
-- sprite, window, clear colour, options and RESULT line): N 32 x 32 sprites, each scrolling at
-- a speed of its own and wrapped around, across the window's edges (motion=cross: from wholly
-- past one edge to wholly past the other, as a game's sprites scroll in and out) or within the
-- window (motion=inside); the same loop either way. The engine's bench/scene/BunnyBench.cpp
-- moves its props by the same rule. motion=turns keeps both, N sprites each, and moves and
-- draws one of them a frame, in turn: median= is the crossing frames' median, inside= the
-- inside frames', measured side by side in one process whatever the machine's load does.
-- Usage: love DIR [n=1000] [frames=300] [warm=30] [motion=cross|inside|turns] [mode=draw|batch]
--        [w=320] [h=240] [clip=0|1] [seed=42]
local opts = { n = "1000", frames = "300", warm = "30", motion = "cross", mode = "draw", w = "320", h = "240",
               clip = "0", seed = "42" }
for _, v in ipairs(arg or {}) do
  local k, val = tostring(v):match("^(%w+)=(.*)$")
  if k then opts[k] = val end
end

local S = 32
local N, FRAMES, WARM = tonumber(opts.n), tonumber(opts.frames), tonumber(opts.warm)
local MODE, CLIP = opts.mode, opts.clip == "1"
local sets = {}   -- one set of sprites a motion: cross, inside, or both in turn
local img, batch

function love.errorhandler(msg)
  io.stderr:write("ERROR: ", tostring(msg), "\n", debug.traceback("", 2), "\n")
  io.stderr:flush()
  return function() return 1 end
end

local function make_sprite()
  local d = love.image.newImageData(S, S)
  d:mapPixel(function(x, y)
    local cx, cy = x + 0.5 - S / 2, y + 0.5 - S / 2
    local a = math.max(0, math.min(1, (S / 2 - math.sqrt(cx * cx + cy * cy))))
    if (x - 20) ^ 2 + (y - 12) ^ 2 < 9 then return 0.1, 0.1, 0.1, a end
    return 1, 0.8 + 0.2 * (y / S), 0.9, a
  end)
  local im = love.graphics.newImage(d)
  im:setFilter("nearest", "nearest")
  return im
end

local function new_set(motion, W, H)
  local set = { X = {}, Y = {}, VX = {}, VY = {} }
  if motion == "cross" then set.lo, set.hiX, set.hiY = -S, W, H else set.lo, set.hiX, set.hiY = 0, W - S, H - S end
  set.spanX, set.spanY = set.hiX - set.lo, set.hiY - set.lo
  math.randomseed(tonumber(opts.seed))
  local random = math.random
  for i = 1, N do
    set.X[i], set.Y[i] = set.lo + random() * set.spanX, set.lo + random() * set.spanY
    set.VX[i], set.VY[i] = random() * 8 - 4, random() * 8 - 4
  end
  return set
end

local function load()
  assert(opts.motion == "cross" or opts.motion == "inside" or opts.motion == "turns",
         "motion must be cross, inside or turns")
  assert(MODE == "draw" or MODE == "batch", "mode must be draw or batch")
  local W, H = love.graphics.getDimensions()
  if opts.motion == "turns" then
    sets = { new_set("cross", W, H), new_set("inside", W, H) }
  else
    sets = { new_set(opts.motion, W, H) }
  end
  img = make_sprite()
  if MODE == "batch" then batch = love.graphics.newSpriteBatch(img, math.max(N, 1), "stream") end
end

local function update(set)
  local X, Y, VX, VY = set.X, set.Y, set.VX, set.VY
  local lo, hiX, hiY, spanX, spanY = set.lo, set.hiX, set.hiY, set.spanX, set.spanY
  for i = 1, N do
    local x, y = X[i] + VX[i], Y[i] + VY[i]
    if x > hiX then x = x - spanX elseif x < lo then x = x + spanX end
    if y > hiY then y = y - spanY elseif y < lo then y = y + spanY end
    X[i], Y[i] = x, y
  end
end

local function draw_sprites(set)
  local X, Y = set.X, set.Y
  if MODE == "draw" then
    local draw, im = love.graphics.draw, img
    for i = 1, N do draw(im, X[i], Y[i]) end
  else
    local sb = batch
    sb:clear()
    local add = sb.add
    for i = 1, N do add(sb, X[i], Y[i]) end
    love.graphics.draw(sb)
  end
end

local function median(t)
  local c = {}
  for i = 1, #t do c[i] = t[i] end
  table.sort(c)
  local m = #c
  local pos = 1 + (m - 1) * 0.5
  local a = math.floor(pos)
  local b = math.min(a + 1, m)
  return c[a] + (c[b] - c[a]) * (pos - a)
end

function love.run()
  load()
  local getTime, gfx = love.timer.getTime, love.graphics
  local T, frame = { {}, {} }, 0
  local turns = #sets
  return function()
    frame = frame + 1
    local set = 1 + frame % turns
    local t0 = getTime()
    love.event.pump()
    for name, a in love.event.poll() do
      if name == "quit" then return a or 0 end
    end
    update(sets[set])
    gfx.origin()
    gfx.clear(0.2, 0.3, 0.4, 1)
    if CLIP then gfx.setScissor(0, 0, 1, 1) end
    draw_sprites(sets[set])
    if CLIP then gfx.setScissor() end
    gfx.present()
    if frame > WARM then local t = T[set]; t[#t + 1] = (getTime() - t0) * 1000 end
    if frame >= WARM + FRAMES * turns then
      io.write(string.format("RESULT motion=%s mode=%s n=%d clip=%d frames=%d warm=%d median=%.3f%s\n",
        opts.motion, MODE, N, CLIP and 1 or 0, FRAMES, WARM, median(T[1]),
        turns > 1 and string.format(" inside=%.3f", median(T[2])) or ""))
      io.flush()
      return 0
    end
  end
end
