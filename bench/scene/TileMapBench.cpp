// TileMapBench.cpp: a 1,000 x 1,000 tile map scrolled. One prop shows a grid through a tile
// deck (8 x 8 tiles cut from one texture) in a layer whose camera moves every frame, drawn
// into a headless OpenGL ES 2 frame buffer. One iteration is one frame (simulation step and
// render); the counters give the median frame time, the draw calls of the last frame and
// the cells in view. Tiles of 32 pixels fill a 320 x 240 window with about 90 cells, tiles
// of 4 pixels with about 4,900.
#include <benchmark/benchmark.h>
#include <aku/AKU.h>
#include <core/log/KOVALogMgr.h>
#include <core/registry/KOVAGlobals.h>
#include <core/tasks/USTimeSource.h>
#include <gfx/device/KOVAEGLHeadlessContext.h>
#include <gfx/device/KOVAGfxDevice.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

/// A clock that moves one 60 Hz frame per call, so each frame runs one simulation step.
class StepClock : public USTimeSource {
	double mNow = 0.0;

public:
	double GetSeconds() override { return mNow; }
	void Sleep(double) override {}
	void NextFrame() { mNow += 1.0 / 60.0; }
};

const char* kScene = R"(
local tileSize, w, h = ...
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)
local viewport = KOVAViewport.new()
viewport:setSize(w, h)
viewport:setScale(w, h)
local camera = KOVACamera.new()
camera:setOrtho(true)
camera:setNearPlane(-1)
camera:setFarPlane(1)
local layer = KOVALayer.new()
layer:setViewport(viewport)
layer:setCamera(camera)
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer })

-- 8 x 8 tiles of 16 texels, each its own grey.
local texture = KOVAImageTexture.new()
texture:init(128, 128)
for ty = 0, 7 do
	for tx = 0, 7 do
		local v = (ty * 8 + tx) / 64
		texture:fillRect(tx * 16, ty * 16, tx * 16 + 16, ty * 16 + 16, v, 1 - v, 0.5, 1)
	end
end
texture:invalidate()
local deck = KOVATileDeck2D.new()
deck:setTexture(texture)
deck:setSize(8, 8)

local size = 1000
local grid = KOVAGrid.new()
grid:setSize(size, size, tileSize, tileSize)
local row = {}
for y = 1, size do
	for x = 1, size do row[x] = (x * 7 + y * 13) % 64 + 1 end
	grid:setRow(y, unpack(row))
end
local map = KOVAProp.new()
map:setDeck(deck)
map:setGrid(grid)
layer:insertProp(map)

-- Scroll diagonally across the whole map and back.
local span = size * tileSize
local x, y, dx, dy = w / 2, h / 2, 3, 2
local thread = KOVACoroutine.new()
thread:run(function()
	while true do
		x, y = x + dx, y + dy
		if x < w / 2 or x > span - w / 2 then dx = -dx end
		if y < h / 2 or y > span - h / 2 then dy = -dy end
		camera:setLoc(x, y)
		coroutine.yield()
	end
end)
)";

/// Args: tile size in pixels, window width, window height.
void BM_TileMapScroll(benchmark::State& state) {
	const int tileSize = (int)state.range(0);
	const int width = (int)state.range(1);
	const int height = (int)state.range(2);

	KOVAEGLHeadlessContext gl;
	if (!gl.Create((uint32_t)width, (uint32_t)height)) {
		state.SkipWithError(gl.GetError().c_str());
		return;
	}
	StepClock clock;
	USTimeSource::Install(&clock);
	AKUNewContext();
	KOVAGlobals::GetGlobal<KOVALogMgr>()->SetLogLevel(KOVALogMgr::LOG_ERROR);
	AKUResizeView(width, height);
	AKUSetFrameBuffer(gl.GetFrameBuffer());
	AKUProbeGfxContext();
	std::string chunk = std::string("local f = loadstring(") + "[==[" + kScene + "]==]) f(" + std::to_string(tileSize) +
	                    ", " + std::to_string(width) + ", " + std::to_string(height) + ")";
	if (AKURunMemoryChunk(chunk.data(), (int)chunk.size()) != 0) {
		state.SkipWithError("scene script failed");
	} else {
		KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
		for (int i = 0; i < 3; ++i) {  // warm-up: filing the prop, uploading the texture
			clock.NextFrame();
			AKUUpdate();
			AKURender();
		}
		glFinish();
		using Clock = std::chrono::steady_clock;
		std::vector<double> frames;
		uint32_t draws = 0;
		for (auto _ : state) {
			clock.NextFrame();
			Clock::time_point t0 = Clock::now();
			AKUUpdate();
			AKURender();
			glFinish();
			frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
			draws = device->GetDrawCount();
		}
		std::sort(frames.begin(), frames.end());
		state.counters["median_ms"] = frames.empty() ? 0.0 : frames[frames.size() / 2];
		state.counters["draws"] = draws;
		state.counters["cells"] = (double)(((width + tileSize - 1) / tileSize + 1) * ((height + tileSize - 1) / tileSize + 1));
	}
	AKUShutdown();
	USTimeSource::Install(nullptr);
	gl.Destroy();
}

} // namespace

BENCHMARK(BM_TileMapScroll)->Args({32, 320, 240})->Args({4, 320, 240})->Unit(benchmark::kMillisecond)->UseRealTime();
