// RefileTest.cpp: props follow every change of what they cover. A random scene is built in
// one state, its props inserted and drawn; then setters bring it to a second state and it is
// drawn again. The same scene built fresh in the second state must draw the same pixels and
// answer point, rectangle and ray queries with the same props, and every prop must keep the
// same bounds. The setters cover every deck class, bounds decks, index words, remappers,
// grids and grid decks, deck transforms, props' own transforms and parents; only the setters
// whose values changed are called, so a change that reaches no prop shows.
#include "SceneCompare.h"
#include <core/registry/KOVAShortCuts.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <support/FakeTimeSource.h>
#include <string>

namespace {

constexpr uint32_t REFILE_WIDTH = 96;
constexpr uint32_t REFILE_HEIGHT = 64;

/// The scene in Lua. `build()` makes the objects; `apply(state, before)` calls, in a fixed
/// order, the setter of every key of state whose value differs from before's (all of them
/// without before); `insert()` puts the props in the layer; `dump()` prints every prop's
/// bounds and the answers to a fixed set of queries. `makeState(seed)` draws a state;
/// `vary(state, seed)` redraws half the keys of decks, grids, remapper and parents and a
/// sixth of the props' own, so that many props see only their deck, grid or parent change.
const char* kRefileScene = R"LUA(
local function lcg(seed)
  local s = seed % 2147483647
  if s <= 0 then s = s + 2147483646 end
  return function(lo, hi) s = (s * 48271) % 2147483647 return lo + (hi - lo) * (s / 2147483647) end
end
local function pick(r, n) return math.min(n, 1 + math.floor(r(0, n))) end
local function rect(r, w) local x, y = -r(0, w), -r(0, w) return {x, y, x + r(2, w), y + r(2, w)} end
local function quad(r, w) local t = {} for i = 1, 8 do t[i] = r(-w, w) end return t end
local function xf(r) if pick(r, 2) == 1 then return nil end
  return {r(-6, 6), r(-6, 6), r(-90, 90), r(0.5, 1.5), r(0.5, 1.5)} end
local function geo(r, w) local g = {form = pick(r, 2), xf = xf(r)}
  g.c = g.form == 1 and rect(r, w) or quad(r, w) return g end

viewport = KOVAViewport.new() viewport:setSize(96, 64) viewport:setScale(96, 64)
camera = KOVACamera.new() camera:setOrtho(true) camera:setNearPlane(-1)
layer = KOVALayer.new() layer:setViewport(viewport) layer:setCamera(camera)
layer:setSortMode(KOVALayer.SORT_PRIORITY_ASCENDING)
partition = KOVAPartition.new() partition:reserveLevels(2)
partition:setLevel(1, 6, 24, 16) partition:setLevel(2, 24, 6, 4)
layer:setPartition(partition)
KOVAGfxDevice.getFrameBuffer():setRenderTable({layer})

local PLAIN, GRIDDED = 14, 3
local DECKS = {'quad', 'quads', 'list', 'listEx', 'tiles', 'patch', 'script', 'gdeck', 'mesh', 'surface'}
decks, props, parents, ids = {}, {}, {}, {}

-- The setters by key, in the order apply calls them: decks, then what props read from them,
-- then parents and props.
ORDER, SET, GEN = {}, {}, {}
local function key(name, gen, set) ORDER[#ORDER + 1] = name GEN[name] = gen SET[name] = set end
local bake = KOVATransform.new()
local function shape(deck, g, index)
  local c = g.c
  if index then
    if g.form == 1 then deck:setRect(index, unpack(c)) else deck:setQuad(index, unpack(c)) end
  elseif g.form == 1 then deck:setRect(unpack(c)) else deck:setQuad(unpack(c)) end
end
local function transform(deck, t)
  if not t then return end
  bake:setLoc(t[1], t[2]) bake:setRot(0, 0, t[3]) bake:setScl(t[4], t[5]) deck:transform(bake)
end

function build()
  local image = KOVAImage.new() image:init(8, 8)
  for y = 0, 7 do for x = 0, 7 do image:setRGBA(x, y, x / 7, y / 7, (x + y) % 3 / 2, 1) end end
  local texture = KOVATexture.new() texture:load(image)
  decks.quad = KOVAGfxQuad2D.new()
  decks.quads = KOVAGfxQuadDeck2D.new() decks.quads:reserve(3)
  decks.list, decks.listEx = KOVAGfxQuadListDeck2D.new(), KOVAGfxQuadListExDeck2D.new()
  for _, list in ipairs({decks.list, decks.listEx}) do
    list:reserveQuads(4) list:reserveUVQuads(1) list:setUVRect(1, 0, 1, 1, 0) list:reservePairs(4)
    for i = 1, 4 do list:setPair(i, 1, i) end
    list:reserveLists(3)
  end
  decks.surface = KOVASurfaceDeck2D.new() decks.surface:reserveSurfaceLists(2)
  for l = 1, 2 do decks.surface:reserveSurfaces(l, 2) end
  decks.tiles = KOVATileDeck2D.new() decks.tiles:setSize(2, 2)
  decks.patch = KOVAStretchPatch2D.new()
  decks.patch:reserveRows(3) decks.patch:setRow(1, 0.25, false) decks.patch:setRow(2, 0.5, true)
  decks.patch:setRow(3, 0.25, false) decks.patch:reserveColumns(3) decks.patch:setColumn(1, 0.25, false)
  decks.patch:setColumn(2, 0.5, true) decks.patch:setColumn(3, 0.25, false)
  decks.script = KOVAScriptDeck.new()
  decks.script:setDrawCallback(function() KOVADraw.fillRect(unpack(scriptRect)) end)
  grid, grid2 = KOVAGrid.new(), KOVAGrid.new()
  decks.gdeck = KOVAGridDeck2D.new() decks.gdeck:reserveBrushes(2)
  decks.gdeck:setDeck(decks.tiles) decks.gdeck:setGrid(grid2)
  local fmt = KOVAVertexFormat.new()
  fmt:declareCoord(1, KOVAVertexFormat.GL_FLOAT, 4) fmt:declareUV(2, KOVAVertexFormat.GL_FLOAT, 2)
  fmt:declareColor(3, KOVAVertexFormat.GL_UNSIGNED_BYTE)
  local ib = KOVAIndexBuffer.new() ib:reserve(3) for i = 1, 3 do ib:setIndex(i, i) end
  vbs = {}
  for b = 1, 2 do
    local vb = KOVAVertexBuffer.new() vb:setFormat(fmt) vb:reserveVerts(3)
    local corners = b == 1 and {-8, -6, 9, -4, 0, 7} or {-20, -12, 14, -16, 2, 18}
    for v = 0, 2 do vb:writeFloat(corners[2 * v + 1], corners[2 * v + 2], 0, 1) vb:writeFloat(0, 0)
      vb:writeColor32(1, v / 2, 0.5, 1) end
    vb:bless() vbs[b] = vb
  end
  decks.mesh = KOVAMesh.new() decks.mesh:setIndexBuffer(ib) decks.mesh:setPrimType(KOVAMesh.GL_TRIANGLES)
  for _, name in ipairs({'quad', 'quads', 'list', 'listEx', 'tiles', 'patch', 'gdeck', 'mesh'}) do
    decks[name]:setTexture(texture)
  end
  boxes = KOVABoundsDeck.new() boxes:reserveBounds(2) boxes:reserveIndices(2)
  remapper = KOVADeckRemapper.new() remapper:reserve(4)
  for i = 1, 2 do parents[i] = KOVAProp.new() end
  for i = 1, PLAIN + GRIDDED do
    local p = KOVAProp.new() p:setPriority(i) props[i] = p ids[p] = i
    if i > PLAIN then p:setGrid(grid) p:setDeck(decks.tiles) end
  end
end

key('quad', function(r) return geo(r, 14) end, function(g) shape(decks.quad, g) transform(decks.quad, g.xf) end)
key('quads', function(r) return {geo(r, 12), geo(r, 12), geo(r, 12), xf = xf(r)} end,
  function(g) for i = 1, 3 do shape(decks.quads, g[i], i) end transform(decks.quads, g.xf) end)
for _, name in ipairs({'list', 'listEx'}) do
  key(name .. '.quads', function(r) return {rect(r, 10), rect(r, 10), quad(r, 10), rect(r, 10), xf = xf(r)} end,
    function(g) for i = 1, 4 do shape(decks[name], {form = #g[i] == 4 and 1 or 2, c = g[i]}, i) end
      transform(decks[name], g.xf) end)
  key(name .. '.lists', function(r) local t = {} for j = 1, 3 do t[j] = {pick(r, 4), pick(r, 3)} end return t end,
    function(t) for j = 1, 3 do decks[name]:setList(j, unpack(t[j])) end end)
end
key('surface', function(r) local t = {} for k = 1, 4 do t[k] = quad(r, 12) end return t end,
  function(t) for k = 1, 4 do decks.surface:setSurface(1 + (k - 1) % 2, 1 + math.floor((k - 1) / 2), unpack(t[k], 1, 4)) end end)
key('tiles', function(r) return geo(r, 8) end, function(g) shape(decks.tiles, g) transform(decks.tiles, g.xf) end)
key('patch', function(r) return rect(r, 16) end, function(c) decks.patch:setRect(unpack(c)) end)
key('script', function(r) return rect(r, 12) end, function(c) scriptRect = c decks.script:setRect(unpack(c)) end)
key('mesh', function(r) return pick(r, 2) end, function(b) decks.mesh:setVertexBuffer(vbs[b]) end)
for i = 1, 2 do
  key('boxes.' .. i, function(r) local c = rect(r, 16) return {c[1], c[2], 0, c[3], c[4], 0} end,
    function(b) boxes:setBounds(i, unpack(b)) end)
end
key('boxes.index', function(r) return {pick(r, 2), pick(r, 2)} end,
  function(t) boxes:setIndex(1, t[1]) boxes:setIndex(2, t[2]) end)
for _, name in ipairs({'quad', 'quads', 'list', 'listEx', 'patch', 'script', 'surface'}) do
  key(name .. '.boundsDeck', function(r) return pick(r, 3) == 1 end,
    function(on) decks[name]:setBoundsDeck(on and boxes or nil) end)
end
-- A grid's tiles are set again after every resize, which clears them.
local function gridGeo(r, big)
  return {form = pick(r, 2), w = pick(r, big and 6 or 3), h = pick(r, big and 4 or 3), cw = r(2, 8), ch = r(2, 8),
    rep = pick(r, 6) == 1, seed = pick(r, 5)}
end
local function setGrid(g, t)
  if t.form == 1 then g:initRectGrid(t.w, t.h, t.cw, t.ch) else g:setSize(t.w, t.h, t.cw, t.ch) end
  g:setRepeat(t.rep)
  for y = 1, t.h do for x = 1, t.w do g:setTile(x, y, (x + 2 * y + t.seed) % 5) end end
end
key('grid', function(r) return gridGeo(r, true) end, function(t) setGrid(grid, t) end)
key('grid2', function(r) local t = gridGeo(r, false) t.rep = false return t end, function(t) setGrid(grid2, t) end)
key('gdeck', function(r) local t = {} for i = 1, 2 do t[i] = {pick(r, 3), pick(r, 3), pick(r, 3), pick(r, 3), r(-8, 8), r(-8, 8)} end
  return t end, function(t) for i = 1, 2 do decks.gdeck:setBrush(i, unpack(t[i])) end end)
key('remapper', function(r) local t = {} for i = 1, 4 do t[i] = pick(r, 3) + ({0, 0x20000000, 0x40000000, 0x60000000})[pick(r, 4)] end
  t.base = pick(r, 3) - 1 return t end,
  function(t) for i = 1, 4 do remapper:setRemap(i, t[i]) end remapper:setBase(t.base) end)
local function place(p, t) p:setLoc(t[1], t[2]) p:setRot(0, 0, t[3]) p:setScl(t[4], t[5]) end
local function where(r, w) return {r(-w, w), r(-w * 0.7, w * 0.7), r(-180, 180), r(0.5, 1.5), r(0.5, 1.5)} end
for i = 1, 2 do key('parent.' .. i, function(r) return where(r, 16) end, function(t) place(parents[i], t) end) end
key('parent.link', function(r) return pick(r, 2) == 1 end, function(on) parents[2]:setParent(on and parents[1] or nil) end)
for i = 1, PLAIN + GRIDDED do
  if i <= PLAIN then
    key('p.deck.' .. i, function(r) return DECKS[pick(r, #DECKS)] end, function(name) props[i]:setDeck(decks[name]) end)
    key('p.index.' .. i, function(r) return pick(r, 3) + ({0, 0x20000000, 0x40000000, 0x60000000})[pick(r, 4)] end,
      function(v) props[i]:setIndex(v) end)
    key('p.remapper.' .. i, function(r) return pick(r, 3) == 1 end,
      function(on) props[i]:setRemapper(on and remapper or nil) end)
  end
  key('p.where.' .. i, function(r) return where(r, 44) end, function(t) place(props[i], t) end)
  key('p.parent.' .. i, function(r) return pick(r, 4) - 1 end, function(k) props[i]:setParent(parents[k]) end)
end

local function same(a, b)
  if type(a) ~= 'table' or type(b) ~= 'table' then return a == b end
  for k, v in pairs(a) do if not same(v, b[k]) then return false end end
  for k in pairs(b) do if a[k] == nil then return false end end
  return true
end
function makeState(seed)
  local r, state = lcg(seed), {}
  for _, k in ipairs(ORDER) do state[k] = GEN[k](r) end
  return state
end
function vary(state, seed)
  local r, out = lcg(seed), {}
  for _, k in ipairs(ORDER) do out[k] = pick(r, k:sub(1, 2) == 'p.' and 6 or 2) == 1 and GEN[k](r) or state[k] end
  return out
end
function apply(state, before)
  for _, k in ipairs(ORDER) do
    if not before or not same(state[k], before[k]) then SET[k](state[k]) end
  end
end
function insert() for _, p in ipairs(props) do layer:insertProp(p) end end

local function hex(...) local t = {...} for i = 1, #t do t[i] = string.format('%a', t[i]) end return table.concat(t, ' ') end
local function names(...) local t = {...} for i = 1, #t do t[i] = ids[t[i]] or '?' end return table.concat(t, ',') end
function dump()
  local lines = {}
  for i, p in ipairs(props) do lines[#lines + 1] = 'prop ' .. i .. ': ' .. hex(p:getBounds()) end
  local sort = KOVALayer.SORT_PRIORITY_ASCENDING
  for y = -30, 30, 5 do for x = -46, 46, 4 do
    lines[#lines + 1] = 'point ' .. x .. ' ' .. y .. ': ' .. names(partition:propListForPoint(x, y, 0, sort))
  end end
  local r = lcg(99)
  for k = 1, 24 do
    local x, y = r(-48, 40), r(-32, 26)
    lines[#lines + 1] = 'rect ' .. k .. ': ' .. names(partition:propListForRect(x, y, x + r(1, 30), y + r(1, 20), sort))
    local ox, oy, dx, dy = r(-48, 48), r(-32, 32), r(-1, 1), r(-1, 1)
    lines[#lines + 1] = 'ray ' .. k .. ': ' .. names(partition:propListForRay(ox, oy, 0, dx, dy, 0, sort))
      .. ' / ' .. names(partition:propListForRay(ox, oy, 5, 0, 0, -1, sort))
  end
  return table.concat(lines, '\n')
end
)LUA";

struct Capture {
	std::vector<uint32_t> mPixels;
	std::string mAnswers;
};

/// Runs a frame: the simulation step (the node queue with it), then the drawing.
void RunFrame(FakeTimeSource& clock) {
	KOVASim* sim = KOVASim::GetPtr();
	clock.Advance(sim->GetStep());
	sim->RunFrame();
	KOVANodeMgr::Get().RunQueue();
	AKURender();
}

/// The scene of seed in its second state: built in its first state and brought to the second
/// by setters after its props were inserted and drawn, or built fresh in the second.
Capture RunScene(int seed, bool fresh) {
	Capture capture;
	FakeTimeSource clock;
	HeadlessEngine engine;
	if (!OpenFixedStepEngine(engine, REFILE_WIDTH, REFILE_HEIGHT)) return capture;
	EXPECT_EQ(RunLua(kRefileScene), 0);
	EXPECT_EQ(RunLua("first = makeState(" + std::to_string(seed) + ") second = vary(first, " +
	                 std::to_string(seed + 1000) + ")"),
	          0);
	if (!fresh) {
		EXPECT_EQ(RunLua("build() apply(first) insert()"), 0);
		RunFrame(clock);
		EXPECT_EQ(RunLua("apply(second, first)"), 0);
	} else {
		EXPECT_EQ(RunLua("build() apply(second) insert()"), 0);
		RunFrame(clock);
	}
	RunFrame(clock);
	capture.mPixels = HeadlessEngine::ReadFrame(REFILE_WIDTH, REFILE_HEIGHT);
	// What the last update stored, read without updating anything, then what scripts see.
	capture.mAnswers = StoredPropBits("props");
	capture.mAnswers += RunLuaCapture("print(dump())");
	engine.Close();
	return capture;
}

} // namespace

// From the deck-change fault: a deck's setRect, setQuad or transform, a bounds deck's
// setBounds or setBoundsDeck(nil) left every prop showing the deck filed by its old box, so
// an item moved into view was neither drawn nor found until the prop itself moved. Grids
// resized under their props, remappers changed and props given another deck did the same.
TEST(Refile, SceneChangedBySettersDrawsAndAnswersAsOneBuiltFresh) {
	for (int seed = 1; seed <= 8; ++seed) {
		// A third of the scenes run the general paths: the short cuts must not be what refiles.
		KOVAShortCuts::Scope scope(seed % 3 != 0);
		SCOPED_TRACE("seed " + std::to_string(seed) + (seed % 3 ? "" : ", short cuts off"));
		const Capture changed = RunScene(seed, false);
		const Capture fresh = RunScene(seed, true);
		ASSERT_EQ(changed.mPixels.size(), fresh.mPixels.size());
		uint32_t differ = 0, drawn = 0;
		for (size_t i = 0; i < fresh.mPixels.size(); ++i) {
			differ += changed.mPixels[i] != fresh.mPixels[i];
			drawn += fresh.mPixels[i] != 0;
		}
		EXPECT_EQ(differ, 0u);
		EXPECT_GT(drawn, 0u);
		EXPECT_NE(fresh.mAnswers.find("point"), std::string::npos);
		EXPECT_EQ(FirstDifference(changed.mAnswers, fresh.mAnswers, "changed", "fresh"), "");
	}
}
