// QuadBatchBench.cpp: the device's quad batch on the GPU-less backend. Per emitted quad, with
// and without the processor transform, beside a plain loop that writes the same vertices
// into an array in the same run (the batcher should stay within 1.5x of it); and the draw
// calls and flushes 10,000 sprites cost with 1, 4 and 16 textures interleaved.
#include "SpriteBatchHarness.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>

namespace {

constexpr uint32_t kQuads = 1000;

struct QuadVertex {
	float mPos[4];
	float mUV[2];
	uint32_t mColor;
};

/// The same six vertices per quad, through the same matrix when one is given.
void PlainQuads(QuadVertex* out, const USMetaVec2D<float>* corners, const USMetaVec2D<float>* uvs, const float* m,
                uint32_t color) {
	static const int kOrder[6] = {0, 3, 2, 0, 2, 1};
	for (uint32_t q = 0; q < kQuads; ++q) {
		float p[4][4];
		for (int i = 0; i < 4; ++i) {
			float x = corners[i].mX, y = corners[i].mY;
			if (m) {
				p[i][0] = x * m[0] + y * m[4] + m[12];
				p[i][1] = x * m[1] + y * m[5] + m[13];
				p[i][2] = x * m[2] + y * m[6] + m[14];
				p[i][3] = x * m[3] + y * m[7] + m[15];
			} else {
				p[i][0] = x;
				p[i][1] = y;
				p[i][2] = 0.0f;
				p[i][3] = 1.0f;
			}
		}
		for (int v = 0; v < 6; ++v) {
			int c = kOrder[v];
			memcpy(out->mPos, p[c], sizeof(p[c]));
			out->mUV[0] = uvs[c].mX;
			out->mUV[1] = uvs[c].mY;
			out->mColor = color;
			++out;
		}
	}
}

} // namespace

// Argument: 0 without, 1 with the processor transform.
static void BM_QuadBatchVsPlainLoop(benchmark::State& state) {
	NullGfxContext context;
	KOVAGfxDevice& device = context.Device();
	bool transform = state.range(0) != 0;
	BeginSprites(device);
	if (!transform) device.SetVertexTransformMode(0, 0);
	const USMetaVec2D<float> corners[4] = {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}};
	const USMetaVec2D<float> uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
	std::vector<QuadVertex> plain(kQuads * 6);
	const float* m = transform ? device.GetCpuVertexTransform().m : nullptr;

	using Clock = std::chrono::steady_clock;
	Clock::duration batchTime{}, plainTime{};
	for (auto _ : state) {
		Clock::time_point t0 = Clock::now();
		for (uint32_t q = 0; q < kQuads; ++q) device.EmitQuad2D(corners, uvs);
		device.Flush();
		Clock::time_point t1 = Clock::now();
		PlainQuads(plain.data(), corners, uvs, m, device.GetFinalColor32());
		benchmark::DoNotOptimize(plain.data());
		benchmark::ClobberMemory();
		Clock::time_point t2 = Clock::now();
		batchTime += t1 - t0;
		plainTime += t2 - t1;
	}
	double quads = (double)state.iterations() * kQuads;
	double batchNs = std::chrono::duration<double, std::nano>(batchTime).count() / quads;
	double plainNs = std::chrono::duration<double, std::nano>(plainTime).count() / quads;
	state.counters["batch_ns_per_quad"] = batchNs;
	state.counters["plain_ns_per_quad"] = plainNs;
	state.counters["batch_over_plain"] = plainNs > 0 ? batchNs / plainNs : 0.0;
}
BENCHMARK(BM_QuadBatchVsPlainLoop)->Arg(0)->Arg(1);

// Argument: textures interleaved (sprite i uses texture i mod n).
static void BM_SpriteDrawCalls(benchmark::State& state) {
	NullGfxContext context;
	KOVAGfxDevice& device = context.Device();
	std::vector<KOVATextureBase*> textures = context.Textures((uint32_t)state.range(0));
	constexpr uint32_t kSprites = 10000;
	uint64_t draws = 0, flushes = 0;
	for (auto _ : state) {
		BeginSprites(device);
		device.ResetDrawCount();
		uint32_t flushes0 = device.GetFlushCount();
		DrawSprites(device, kSprites, textures);
		draws += device.GetDrawCount();
		flushes += device.GetFlushCount() - flushes0;
	}
	state.counters["draw_calls_per_10k"] = (double)draws / (double)state.iterations();
	state.counters["flushes_per_10k"] = (double)flushes / (double)state.iterations();
	state.counters["ns_per_sprite"] = benchmark::Counter((double)kSprites, benchmark::Counter::kIsIterationInvariantRate |
	                                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpriteDrawCalls)->Arg(1)->Arg(4)->Arg(16);
