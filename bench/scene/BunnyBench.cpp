// BunnyBench.cpp: the engine's sprite benchmark. N 32 x 32 alpha-blended sprites, props of
// one quad deck in a layer, drawn into a headless OpenGL ES 2 frame buffer and moved three
// ways: a Lua loop calling setLoc on each (the bouncing rule of the reference programs), one
// ease driver each, or not at all. One iteration is one frame (simulation step and render);
// the counters give the median frame time and the mean update and render split in ms.
// "clip" runs cut every sprite to a 1 x 1 scissor rectangle, so the rasteriser costs almost
// nothing and what remains is the engine's own work.
#include <benchmark/benchmark.h>
#include <core/aku/AKU.h>
#include <core/log/KOVALogMgr.h>
#include <core/registry/KOVAGlobals.h>
#include <core/tasks/USTimeSource.h>
#include <gfx/device/KOVAEGLHeadlessContext.h>
#include <gfx/device/KOVAGLBackend.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/textures/KOVATextureBase.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

/// A clock that moves one 60 Hz frame per call, so each frame runs one simulation step.
class FrameClock : public USTimeSource {
	double mNow = 0.0;

public:
	double GetSeconds() override { return mNow; }
	void Sleep(double) override {}
	void NextFrame() { mNow += 1.0 / 60.0; }
};

/// The reference programs' sprite: a soft white disc with an eye, 32 x 32 RGBA8.
class BunnyTexture : public KOVATextureBase {
public:
	BunnyTexture() {
		RTTI_BEGIN(BunnyTexture)
			RTTI_EXTEND(KOVATextureBase)
		RTTI_END
		Reload();
	}
	~BunnyTexture() override { Destroy(); }
	const char* GetClassName() const override { return "BunnyTexture"; }
	void LoadData() override {}
	void CreateGpuObject() override {
		const int size = 32;
		std::vector<uint32_t> pixels(size * size);
		for (int y = 0; y < size; ++y) {
			for (int x = 0; x < size; ++x) {
				float cx = x + 0.5f - size / 2, cy = y + 0.5f - size / 2;
				float a = std::max(0.0f, std::min(1.0f, size / 2 - std::sqrt(cx * cx + cy * cy)));
				uint32_t alpha = (uint32_t)(a * 255.0f);
				bool eye = (x - 20) * (x - 20) + (y - 12) * (y - 12) < 9;
				uint32_t rgb = eye ? 0x1a1a1au : (0xe600ffu | ((uint32_t)((0.8f + 0.2f * y / size) * 255.0f) << 8));
				pixels[y * size + x] = rgb | (alpha << 24);
			}
		}
		KOVAGLBackend& gl = KOVAGLBackend::Get();
		GLuint name = 0;
		gl.GenTextures(1, &name);
		gl.BindTexture(GL_TEXTURE_2D, name);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
		SetGLTexture(name, size, size, size * size * 4);
	}
};

enum Motion { SET_LOC = 0, EASE = 1, STATIC = 2 };

const char* kScene = R"(
local n, w, h, motion, clip = ...
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)
local viewport = KOVAViewport.new()
viewport:setSize(w, h)
viewport:setScale(w, -h)       -- window pixels, y down
viewport:setOffset(-1, 1)      -- the origin at the top left
local layer = KOVALayer.new()
layer:setViewport(viewport)
layer:setSortMode(KOVALayer.SORT_NONE)
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer })
local deck = KOVAGfxQuad2D.new()
deck:setRect(0, 0, 32, 32)
local scissor
if clip then
	scissor = KOVAScissorRect.new()
	scissor:setRect(0, 0, 1, 1)
end
math.randomseed(42)
local maxX, maxY = w - 32, h - 32
local props, X, Y, VX, VY = {}, {}, {}, {}, {}
for i = 1, n do
	local prop = KOVAProp.new()
	prop:setDeck(deck)
	if scissor then prop:setScissorRect(scissor) end
	X[i], Y[i] = math.random() * maxX, math.random() * maxY
	VX[i], VY[i] = math.random() * 10, math.random() * 10 - 5
	prop:setLoc(X[i], Y[i])
	layer:insertProp(prop)
	props[i] = prop
	if motion == 1 then
		prop:moveLoc(VX[i] * 1000, VY[i] * 1000, 0, 1000, KOVAEaseType.LINEAR)
	end
end
if motion == 0 then
	local random = math.random
	local thread = KOVACoroutine.new()
	thread:run(function()
		while true do
			for i = 1, n do
				local vx, vy = VX[i], VY[i]
				local x, y = X[i] + vx, Y[i] + vy
				vy = vy + 0.5
				if x > maxX then vx = -vx; x = maxX elseif x < 0 then vx = -vx; x = 0 end
				if y > maxY then
					vy = vy * -0.85; y = maxY
					if random() > 0.5 then vy = vy - random() * 6 end
				elseif y < 0 then vy = 0; y = 0 end
				X[i], Y[i], VX[i], VY[i] = x, y, vx, vy
				props[i]:setLoc(x, y)
			end
			coroutine.yield()
		end
	end)
end
)";

/// Args: sprites, motion, window width, window height, clip (0 or 1).
void BM_Bunnymark(benchmark::State& state) {
	const int n = (int)state.range(0);
	const int motion = (int)state.range(1);
	const int width = (int)state.range(2);
	const int height = (int)state.range(3);
	const bool clip = state.range(4) != 0;

	KOVAEGLHeadlessContext gl;
	if (!gl.Create((uint32_t)width, (uint32_t)height)) {
		state.SkipWithError(gl.GetError().c_str());
		return;
	}
	FrameClock clock;
	USTimeSource::Install(&clock);
	AKUNewContext();
	KOVAGlobals::GetGlobal<KOVALogMgr>()->SetLogLevel(KOVALogMgr::LOG_ERROR);
	AKUResizeView(width, height);
	AKUSetFrameBuffer(gl.GetFrameBuffer());
	AKUProbeGfxContext();
	{
		// Reference counted: the device retains its default texture.
		BunnyTexture* texture = new BunnyTexture();
		texture->AddRef();
		texture->Affirm();
		KOVAGlobals::GetGlobal<KOVAGfxDevice>()->SetDefaultTexture(texture);

		std::string chunk = std::string("local f = loadstring(") + "[==[" + kScene + "]==]) f(" + std::to_string(n) + ", " +
		                    std::to_string(width) + ", " + std::to_string(height) + ", " + std::to_string(motion) + ", " +
		                    (clip ? "true" : "false") + ")";
		if (AKURunMemoryChunk(chunk.data(), (int)chunk.size()) != 0) {
			state.SkipWithError("scene script failed");
		} else {
			using Clock = std::chrono::steady_clock;
			for (int i = 0; i < 3; ++i) {  // warm-up: the first frames file every prop
				clock.NextFrame();
				AKUUpdate();
				AKURender();
			}
			glFinish();
			std::vector<double> frames;
			double update = 0.0, render = 0.0;
			for (auto _ : state) {
				clock.NextFrame();
				Clock::time_point t0 = Clock::now();
				AKUUpdate();
				Clock::time_point t1 = Clock::now();
				AKURender();
				glFinish();
				Clock::time_point t2 = Clock::now();
				update += std::chrono::duration<double, std::milli>(t1 - t0).count();
				render += std::chrono::duration<double, std::milli>(t2 - t1).count();
				frames.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
			}
			std::sort(frames.begin(), frames.end());
			double count = (double)frames.size();
			state.counters["median_ms"] = frames.empty() ? 0.0 : frames[frames.size() / 2];
			state.counters["update_ms"] = count ? update / count : 0.0;
			state.counters["render_ms"] = count ? render / count : 0.0;
		}
		KOVAGlobals::GetGlobal<KOVAGfxDevice>()->SetDefaultTexture(nullptr);
		texture->DropRef();
		AKUShutdown();
	}
	USTimeSource::Install(nullptr);
	gl.Destroy();
	static const char* kMotion[] = {"setLoc", "ease", "static"};
	state.SetLabel(std::string(kMotion[motion]) + (clip ? " clip" : ""));
}

void Args(benchmark::internal::Benchmark* b) {
	for (int motion : {SET_LOC, EASE, STATIC}) {
		for (int n : {1000, 5000, 20000, 50000}) {
			b->Args({n, motion, 320, 240, 0});
			b->Args({n, motion, 320, 240, 1});
		}
		b->Args({5000, motion, 800, 600, 0});
	}
}

} // namespace

BENCHMARK(BM_Bunnymark)->Apply(Args)->Unit(benchmark::kMillisecond)->UseRealTime();
